// Waits and limits of the host network layer, and the timing scale that
// multiplies them (tests run the two-minute limits in about a second).
#pragma once

#include <chrono>

namespace hostnet {

// The parallel netsh/nmcli processes and the lease renewals, each group as a whole.
inline constexpr std::chrono::milliseconds kProcessGroupLimit{120000};
// One short query of the system's network manager (nmcli listing, etc.).
inline constexpr std::chrono::milliseconds kQueryLimit{10000};
// One ICMP echo attempt waits this long for its reply.
inline constexpr std::chrono::milliseconds kPingAttemptTimeout{500};
inline constexpr int kPingAttempts = 3;

// `nominal` multiplied by `timingScale` (a scale of 0 or less counts as 1.0),
// never below one millisecond.
std::chrono::milliseconds Scaled(std::chrono::milliseconds nominal, double timingScale);

// SKYVALE_TIMING_SCALE when it is set to a positive number, else 1.0. (The
// programs usually pass the protocol library's scale instead; both read the
// same variable.)
double TimingScaleFromEnvironment();

}  // namespace hostnet
