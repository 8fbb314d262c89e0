#include "wizard/summary_file.h"

#include "wizard/profile_file.h"

namespace summary {

std::string SecurityModeText(int securityMode, int keyLength) {
  switch (securityMode) {
    case kSecurityNone:
      return "Disable";
    case kSecurityWep:
      return keyLength == kWepKeyLength64 ? "WEP 64 Bit" : "WEP 128 Bit";
    case kSecurityWpaPsk:
      return "WPA-PSK";
    default:
      return {};
  }
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

SummaryWrite WriteSummaryFile(const std::string& path, const DeviceConfig& config,
                              const std::string& selectedAddress) {
  const std::pair<const char*, std::string> keys[] = {
      {"PrintServerName", config.serverName},
      {"IPAddress", selectedAddress},
      {"SubnetAddress", config.subnetMask},
      {"SSID", config.ssid},
      {"SecurityMode", SecurityModeText(config.securityMode, config.keyLength)},
  };
  // Refused before the first key, so no part of the record goes through it.
  if (profile::IsForeignLink(path)) return SummaryWrite::kForeignLink;
  bool ok = true;
  for (const auto& [key, value] : keys) {
    ok = profile::WritePrivateProfileString(kSection, key, Quoted(value), path) && ok;
  }
  return ok ? SummaryWrite::kWritten : SummaryWrite::kFailed;
}

}  // namespace summary
