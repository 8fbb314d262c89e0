#include "device/device_config.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return ToLower(x) == ToLower(y); });
}

std::string_view TrimLeft(std::string_view v) {
  while (!v.empty() && IsSpace(v.front())) v.remove_prefix(1);
  return v;
}

std::string_view Trim(std::string_view v) {
  v = TrimLeft(v);
  while (!v.empty() && IsSpace(v.back())) v.remove_suffix(1);
  return v;
}

// atoi's reading (white space, sign, digits up to the first non-digit, none
// gives 0), but saturating at the int range instead of overflowing.
int ToInt(std::string_view v) {
  v = TrimLeft(v);
  bool negative = false;
  if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
    negative = v.front() == '-';
    v.remove_prefix(1);
  }
  long long value = 0;
  for (char c : v) {
    if (!IsDigit(c)) break;
    value = value * 10 + (c - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) {
      value = static_cast<long long>(INT_MAX) + 1;
    }
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

int ToFlag(std::string_view v) { return EqualsIgnoringCase(v, "Enable") ? 1 : 0; }

int ToWpaType(std::string_view v) {
  if (EqualsIgnoringCase(v, "WPA-PSK")) return 1;
  if (EqualsIgnoringCase(v, "WPA")) return 2;
  return 0;
}

// Stores one decoded value; keys the record does not carry are ignored.
void Store(DeviceConfig& c, std::string_view key, std::string_view raw) {
  // 7014 and 7021 keep their trailing white space: the survey list ends its
  // records with vertical tabs.
  const bool keepTrailing = key == "7014" || key == "7021";
  const std::string_view v = keepTrailing ? TrimLeft(raw) : Trim(raw);

  if (key == "0001") c.serverName.assign(v);
  else if (key == "4000") c.ipAddress.assign(v);
  else if (key == "4001") c.value4001.assign(v);
  else if (key == "4002") c.subnetMask.assign(v);
  else if (key == "4020") c.dhcpEnabled = ToFlag(v);
  else if (key == "4021") c.dhcpServerFound = ToFlag(v);
  else if (key == "7000") c.ssid.assign(v);
  else if (key == "7001") c.regionText.assign(v);
  else if (key == "7002") c.value7002 = ToInt(v);
  else if (key == "7003") c.securityMode = ToInt(v);
  else if (key == "7004") c.keyLength = ToInt(v);
  else if (key == "7005") c.defaultKeyIndex = ToInt(v);
  else if (key == "7006") SetWepKey(c.wepKeys[0], v);
  else if (key == "7007") SetWepKey(c.wepKeys[1], v);
  else if (key == "7008") SetWepKey(c.wepKeys[2], v);
  else if (key == "7009") SetWepKey(c.wepKeys[3], v);
  else if (key == "7012") c.authType = ToInt(v);
  else if (key == "7014") c.value7014.assign(v);
  else if (key == "7017") c.wpaType = ToWpaType(v);
  else if (key == "7018") c.value7018 = ToInt(v);
  else if (key == "7019") c.wpaPassphrase.assign(v);
  else if (key == "7020") c.value7020.assign(v);
  else if (key == "7021") c.surveyText.assign(v);
  else if (key == "7022") c.value7022 = ToInt(v);
}

}  // namespace

void ResetDeviceConfig(DeviceConfig& config) { config = DeviceConfig{}; }

int ParseDeviceConfig(const char* reply, int replyLength, DeviceConfig* config) {
  if (reply == nullptr || config == nullptr || replyLength <= 0) return -2;
  const std::string_view text(reply, static_cast<std::size_t>(replyLength));
  const std::size_t end = text.size();
  std::size_t pos = 0;

  while (pos < end) {
    // A line that does not start with a digit (a lone line end included) is
    // skipped through its first line end.
    if (!IsDigit(text[pos])) {
      while (pos < end && !IsLineEnd(text[pos])) ++pos;
      if (pos < end) ++pos;
      continue;
    }

    if (end - pos < 4) return -1;
    const std::string_view key = text.substr(pos, 4);
    if (!std::all_of(key.begin(), key.end(), IsDigit)) return -1;
    pos += 4;

    // Anything may stand between the key and its colon, line ends included.
    const std::size_t colon = text.find(':', pos);
    if (colon == std::string_view::npos) return -1;
    pos = colon + 1;

    const std::size_t valueStart = pos;
    while (pos < end && !IsLineEnd(text[pos])) ++pos;
    Store(*config, key, text.substr(valueStart, pos - valueStart));

    // A line feed ends the line here; a carriage return is left to the skip
    // above, which then also takes a following line feed as an empty line.
    if (pos < end && text[pos] == '\n') ++pos;
  }
  return 0;
}

std::string WepKeyText(const WepKeyBuffer& key) {
  const auto zero = std::find(key.begin(), key.end(), '\0');
  return std::string(key.begin(), zero);
}

void SetWepKey(WepKeyBuffer& key, std::string_view text) {
  key.fill('\0');
  const std::size_t n = std::min(text.size(), kWepKeyMaxLength);
  std::copy_n(text.begin(), n, key.begin());
}

std::string RegionCodeToName(int code) {
  for (const RegionEntry& row : kRegionTable) {
    if (row.code == code) return std::string(row.name);
  }
  return std::string(kFallbackRegionName);
}

int RegionNameToCode(std::string_view name) {
  for (const RegionEntry& row : kRegionTable) {
    if (row.name == name) return row.code;
  }
  return kFallbackRegionCode;
}

bool IsHexText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}
