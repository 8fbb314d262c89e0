// The configuration summary: the texts the summary page shows and the profile
// file its Save button writes (section "Setting", five quoted values).
#pragma once

#include <string>

#include "device/device_config.h"

namespace summary {

inline constexpr const char* kSection = "Setting";

// "Disable", "WEP 64 Bit" (WEP with key length 5), "WEP 128 Bit" (WEP with any
// other key length), "WPA-PSK", or an empty text for an unknown mode.
std::string SecurityModeText(int securityMode, int keyLength);

// A value as the file holds it: the text between double quotes, unchanged.
std::string Quoted(const std::string& text);

enum class SummaryWrite {
  kWritten,
  kFailed,       // a write failed (the page does not report it)
  kForeignLink,  // the path is someone else's symbolic link: nothing written
};

// Writes the five keys in their order (PrintServerName, IPAddress,
// SubnetAddress, SSID, SecurityMode) with the profile rules of profile_file.h.
// The address is the one the wizard selected, not the settings record's.
// CR, LF and NUL in a value (a name or SSID from the air) are written as
// blanks, so each key keeps its one line.
SummaryWrite WriteSummaryFile(const std::string& path, const DeviceConfig& config,
                              const std::string& selectedAddress);

}  // namespace summary
