// The address page's work below its widgets, which skyvale-cli shares:
// reading and writing address texts, the checks Next makes, and Retry's talk
// with the print server. Plain code over the device library; Retry's part
// runs away from the window thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "device/device_config.h"
#include "hostnet/adapter.h"

// The four fields of an address control, the first the most significant.
using AddressFields = std::array<int, 4>;

// The host-order value of a dotted address text, read as inet_addr reads it
// ("10.1" and "0x0a.0.0.1" included); nullopt when the text is no address.
// "255.255.255.255" is an address here, not inet_addr's error value.
std::optional<std::uint32_t> AddressValue(const std::string& text);

// The four fields of a host-order value.
AddressFields FieldsOf(std::uint32_t hostOrder);

// The fields as "%d.%d.%d.%d".
std::string DottedText(const AddressFields& fields);

// The fields of a text typed as an address control shows one: exactly four
// decimal numbers of 0 to 255 joined by dots ("192.168.1.20"); nullopt for
// anything else ("10.1", "0x0a.0.0.1", blanks, a fifth field). A script's
// typo must not become another address, as inet_addr's short forms would.
std::optional<AddressFields> ControlFieldsOf(const std::string& text);

// Next refuses exactly "0.0.0.0" (a blank control) and "255.255.255.255";
// any other address, loopback and multicast included, passes the page.
bool IsUsableAddressText(const std::string& text);

// A subnet mask passes when its first field is 224 or more, its last field
// has the two low bits clear and its 32 bits are ones followed only by zeros:
// the contiguous masks with a prefix of 3 to 30 bits.
bool IsAcceptedMask(const AddressFields& mask);

// Retry waits this long after asking for an address before it reads it back;
// on a PC with more than one adapter it waits only the short pause.
inline constexpr std::chrono::milliseconds kRetryPause{7000};
inline constexpr std::chrono::milliseconds kRetryPauseSeveralAdapters{10};
// Retry's site survey is given this long before the address is asked for.
inline constexpr int kRetrySurveyWaitMs = 1000;

// The pause for the adapters just read.
std::chrono::milliseconds RetryPause(const hostnet::AdapterList& adapters);

// What RetryWorker ends with besides a failing command's CommandResult.
inline constexpr int kRetryGotAddress = 0;
inline constexpr int kRetryNoAddress = 1;

// Retry's device work for `deviceId`: a site survey with its wait of
// kRetrySurveyWaitMs, the address request, `pause` (nominal, scaled) and the
// settings read. `config` is replaced by what was read only when the read
// succeeded, so a failed read leaves the settings the wizard had. Returns the
// failing command's (negative) result, kRetryNoAddress when the print server
// still reports "0.0.0.0", else kRetryGotAddress. A stop request ends the
// pause early and counts as a failure.
int RetryWorker(const std::string& deviceId, std::chrono::milliseconds pause, DeviceConfig& config,
                std::stop_token stop);
