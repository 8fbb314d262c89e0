// The print server's settings record and the key/value text it travels in.
//
// The print server keeps its configuration as numbered settings: a four-digit
// key and a text value ("7000 :MyNetwork"). DeviceConfig holds one print
// server's settings, one field per key; ParseDeviceConfig fills it from the
// reply to "9100:". The write requests are built in device_commands.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A WEP key as hexadecimal text: at most 26 characters and a terminating zero.
inline constexpr std::size_t kWepKeyBufferSize = 27;
inline constexpr std::size_t kWepKeyMaxLength = kWepKeyBufferSize - 1;
using WepKeyBuffer = std::array<char, kWepKeyBufferSize>;

// Values of DeviceConfig::securityMode (setting 7003).
inline constexpr int kSecurityNone = 0;
inline constexpr int kSecurityWep = 1;
inline constexpr int kSecurityWpaPsk = 2;

// Values of DeviceConfig::keyLength (setting 7004), in key bytes.
inline constexpr int kWepKeyLength64 = 5;
inline constexpr int kWepKeyLength128 = 13;

// Values of DeviceConfig::authType (setting 7012).
inline constexpr int kAuthOpenSystem = 1;
inline constexpr int kAuthSharedKey = 2;

// Value of ipAddress while the print server has no address.
inline constexpr std::string_view kNoAddress = "0.0.0.0";

// One print server's settings. A plain value; the comment names each key.
// Every field starts at the default that ResetDeviceConfig restores.
struct DeviceConfig {
  std::string ssid;                 // 7000 wireless network name
  std::string regionText;           // 7001 region code as decimal text ("10")
  int value7002 = 0;                // 7002 read only, never written
  int securityMode = kSecurityNone; // 7003 0 none, 1 WEP, 2 WPA-PSK
  int keyLength = kWepKeyLength64;  // 7004 5 (64-bit) or 13 (128-bit); 32 / 0 set by the wizard
  int defaultKeyIndex = 0;          // 7005 0..3 for key 1..4
  std::array<WepKeyBuffer, 4> wepKeys{};  // 7006..7009 hex text, always terminated
  int authType = kAuthOpenSystem;   // 7012 1 open system, 2 shared key
  std::string value7014;            // 7014 read only, never written
  int wpaType = 0;                  // 7017 "WPA-PSK" 1, "WPA" 2, else 0; never written
  int value7018 = 0;                // 7018 written back unchanged
  std::string wpaPassphrase;        // 7019 WPA-PSK passphrase
  std::string value7020;            // 7020 read only, never written
  std::string surveyText;           // 7021 site survey result (see survey.h); read only
  int value7022 = 0;                // 7022 written back unchanged
  std::string serverName;           // 0001 print server name
  std::string ipAddress = "192.168.0.1";    // 4000 "0.0.0.0" = no address yet
  std::string value4001 = "192.168.0.1";    // 4001 written back unchanged
  std::string subnetMask = "255.255.255.0"; // 4002
  int dhcpEnabled = 1;              // 4020 travels as "Enable" / "Disable"
  int dhcpServerFound = 1;          // 4021 "Enable" / "Disable"; read only
};

// Sets every field of `config` to its default (and wipes the WEP keys).
void ResetDeviceConfig(DeviceConfig& config);

// Decodes `replyLength` bytes of a settings reply into `config`, over what it
// already holds (no reset first; later keys win). Never reads a byte at or
// beyond `replyLength`. Returns 0 on success, -1 for a malformed reply (fields
// decoded before the fault keep their new values), -2 when `reply` or `config`
// is null or `replyLength` is 0 or less.
int ParseDeviceConfig(const char* reply, int replyLength, DeviceConfig* config);

// The text of a WEP key buffer: its bytes up to the first zero byte (at most 27).
std::string WepKeyText(const WepKeyBuffer& key);
// Zero-fills `key` and copies at most 26 characters of `text` into it.
void SetWepKey(WepKeyBuffer& key, std::string_view text);

// The region table of setting 7001: eleven names with their codes, searched in
// this order. Names compare exactly (case-sensitive).
struct RegionEntry {
  std::string_view name;
  int code;
};
inline constexpr std::array<RegionEntry, 11> kRegionTable{{
    {"Africa", 80},
    {"Asia", 60},
    {"Australia", 70},
    {"Canada", 20},
    {"Europe", 30},
    {"France", 31},
    {"Israel", 62},
    {"Japan", 61},
    {"Mexico", 21},
    {"South America", 22},
    {"United States", 10},
}};
// United States is the fallback in both directions.
inline constexpr std::string_view kFallbackRegionName = "United States";
inline constexpr int kFallbackRegionCode = 10;

// The name of the first row whose code is `code`; "United States" when none is.
std::string RegionCodeToName(int code);
// The code of the first row whose name equals `name` exactly; 10 when none does.
int RegionNameToCode(std::string_view name);

// True when every character is 0-9, A-F or a-f. An empty text gives true.
bool IsHexText(std::string_view text);
