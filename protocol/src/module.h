// State shared by the library's source files.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "psi/psi.h"

namespace psi {

// Guards the discovery results list and count while discovery workers append.
extern std::mutex resultsLock;
// Guards the caller's reply area and reply length while exchange workers write.
extern std::mutex replyLock;

// Bumped by PSIStopPending; an exchange or discovery that sees it change
// after it started ends at once as a failure.
extern std::atomic<std::uint64_t> stopGeneration;

// PSIUdpDiscover that, when `wanted` is given, ends as soon as a print
// server for which it holds is listed; *wantedHeard (when given) then says
// whether one was.
int UdpDiscover(DeviceEntry* results, int* count, const PsiDeviceWanted* wanted,
                bool* wantedHeard);

// Nominal timings of the protocol; PSIScaled applies the timing scale.
inline constexpr std::chrono::milliseconds kWorkerDeadline{40000};
inline constexpr std::chrono::milliseconds kWaitStep{500};
inline constexpr int kFirstWaitBudget = 18;      // half-second steps in the first attempt
inline constexpr int kWaitBudgetIncrease = 10;   // more half-second steps per attempt
inline constexpr int kLastWaitedAttempt = 2;     // the attempt after it is sent, not waited for
inline constexpr std::chrono::milliseconds kReplyDatagramPause{200};
inline constexpr std::chrono::milliseconds kDiscoveryRepeatInterval{1000};
inline constexpr int kDiscoveryRepeats = 2;
inline constexpr std::chrono::milliseconds kDiscoveryIdleEnd{12000};
// Room for a whole reply of full-sized datagrams. Linux counts each
// datagram's buffer overhead against this limit as well, and a 3072-byte
// datagram that arrives in three Ethernet fragments costs several times its
// payload, so 16 KiB would hold only part of a 20 KiB reply while the worker
// pauses between datagrams.
inline constexpr int kExchangeReceiveBuffer = 256 * 1024;
// The discovery socket holds the answers of every print server at once: they
// all answer within moments of each request, and a 10 KiB buffer was seen to
// drop four in five of 384 answers before the worker could read them.
inline constexpr int kDiscoveryReceiveBuffer = 1 << 20;

}  // namespace psi
