#include "cli/views.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace cli {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && Upper(a) == Upper(b);
}

// The MAC text without the separators people type between pairs.
std::string WithoutSeparators(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '-' && c != ':') out += c;
  }
  return out;
}

std::string Trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string Described(int value, std::string_view meaning) {
  std::string text = std::to_string(value);
  if (!meaning.empty()) {
    text += " (";
    text += meaning;
    text += ")";
  }
  return text;
}

std::string_view SecurityModeMeaning(int mode) {
  switch (mode) {
    case kSecurityNone: return "none";
    case kSecurityWep: return "WEP";
    case kSecurityWpaPsk: return "WPA-PSK";
    default: return "";
  }
}

std::string_view KeyLengthMeaning(int length) {
  switch (length) {
    case kWepKeyLength64: return "WEP 64 bit";
    case kWepKeyLength128: return "WEP 128 bit";
    case 32: return "WPA-PSK";
    case 0: return "no key";
    default: return "";
  }
}

std::string_view AuthMeaning(int auth) {
  switch (auth) {
    case kAuthOpenSystem: return "Open System";
    case kAuthSharedKey: return "Shared Key";
    default: return "";
  }
}

std::string_view WpaTypeMeaning(int type) {
  switch (type) {
    case 1: return "WPA-PSK";
    case 2: return "WPA";
    default: return "";
  }
}

std::string RegionText(const std::string& regionText) {
  int code = 0;
  const char* end = regionText.data() + regionText.size();
  const auto [ptr, ec] = std::from_chars(regionText.data(), end, code);
  if (ec != std::errc() || ptr != end) return regionText;
  for (const auto& region : kRegionTable) {
    if (region.code == code) return regionText + " (" + std::string(region.name) + ")";
  }
  return regionText;
}

std::string SurveySummary(const std::string& surveyText) {
  const std::size_t count = ParseSurveyList(surveyText).size();
  return count == 1 ? "1 network" : std::to_string(count) + " networks";
}

}  // namespace

std::string MacFromIdentifier(std::string_view identifier) {
  return Upper("0A4D71" + std::string(identifier.size() > 2 ? identifier.substr(2) : ""));
}

std::vector<std::string> ServerHeaders() {
  return {"Name", "MAC Address", "IP Address", "Identifier"};
}

std::vector<std::string> ServerRow(const ServerInfo& server) {
  return {server.name, MacFromIdentifier(server.identifier), server.address, server.identifier};
}

Json ServerJson(const ServerInfo& server) {
  return Json{{"name", server.name},
              {"mac", MacFromIdentifier(server.identifier)},
              {"address", server.address},
              {"identifier", server.identifier}};
}

bool NamesByHardwareAddress(const ServerInfo& server, std::string_view query) {
  return !query.empty() &&
         (EqualIgnoringCase(server.identifier, query) ||
          EqualIgnoringCase(MacFromIdentifier(server.identifier), WithoutSeparators(query)));
}

Resolution ResolveServer(const std::vector<ServerInfo>& servers, std::string_view query) {
  using Matcher = bool (*)(const ServerInfo&, std::string_view);
  // Identifier and MAC address first: a query cannot be both, since every
  // identifier begins with "GP" and every MAC address with "0A4D71".
  static constexpr Matcher kMatchers[] = {
      NamesByHardwareAddress,
      [](const ServerInfo& s, std::string_view q) { return s.address == q; },
      [](const ServerInfo& s, std::string_view q) { return s.name == q; },
      [](const ServerInfo& s, std::string_view q) { return EqualIgnoringCase(s.name, q); },
  };
  Resolution resolution;
  if (query.empty()) return resolution;
  for (Matcher matches : kMatchers) {
    for (std::size_t i = 0; i < servers.size(); ++i) {
      if (matches(servers[i], query)) resolution.matches.push_back(i);
    }
    if (!resolution.matches.empty()) {
      resolution.outcome =
          resolution.matches.size() == 1 ? Resolution::kFound : Resolution::kAmbiguous;
      return resolution;
    }
  }
  return resolution;
}

std::vector<SettingItem> DescribeSettings(const DeviceConfig& config, bool showSecrets) {
  const auto secret = [showSecrets](const std::string& value) {
    return showSecrets || value.empty() ? value : std::string(kMaskedSecret);
  };
  const auto text = [](std::string key, std::string field, std::string label,
                       const std::string& value) {
    return SettingItem{std::move(key), std::move(field), std::move(label), value, value};
  };
  const auto number = [](std::string key, std::string field, std::string label, int value,
                         std::string_view meaning = {}) {
    return SettingItem{std::move(key), std::move(field), std::move(label),
                       Described(value, meaning), value};
  };
  const auto flag = [](std::string key, std::string field, std::string label, int value) {
    return SettingItem{std::move(key), std::move(field), std::move(label),
                       value != 0 ? "Enable" : "Disable", value != 0};
  };

  std::vector<SettingItem> items;
  items.push_back(text("0001", "serverName", "Print server name", config.serverName));
  items.push_back(text("4000", "ipAddress", "IP address", config.ipAddress));
  items.push_back(text("4001", "value4001", "Second address", config.value4001));
  items.push_back(text("4002", "subnetMask", "Subnet mask", config.subnetMask));
  items.push_back(flag("4020", "dhcpEnabled", "DHCP", config.dhcpEnabled));
  items.push_back(flag("4021", "dhcpServerFound", "DHCP server found", config.dhcpServerFound));
  items.push_back(text("7000", "ssid", "Wireless network (SSID)", config.ssid));
  SettingItem region = text("7001", "regionText", "Region", config.regionText);
  region.text = RegionText(config.regionText);
  items.push_back(std::move(region));
  items.push_back(number("7002", "value7002", "Setting 7002", config.value7002));
  items.push_back(number("7003", "securityMode", "Security", config.securityMode,
                         SecurityModeMeaning(config.securityMode)));
  items.push_back(number("7004", "keyLength", "Key length", config.keyLength,
                         KeyLengthMeaning(config.keyLength)));
  const std::string defaultKey =
      config.defaultKeyIndex >= 0 && config.defaultKeyIndex <= 3
          ? "key " + std::to_string(config.defaultKeyIndex + 1)
          : std::string();
  items.push_back(number("7005", "defaultKeyIndex", "Default WEP key", config.defaultKeyIndex,
                         defaultKey));
  for (int k = 0; k < 4; ++k) {
    const std::string n = std::to_string(k + 1);
    items.push_back(text(std::to_string(7006 + k), "wepKey" + n, "WEP key " + n,
                         secret(WepKeyText(config.wepKeys[static_cast<std::size_t>(k)]))));
  }
  items.push_back(number("7012", "authType", "Authentication", config.authType,
                         AuthMeaning(config.authType)));
  items.push_back(text("7014", "value7014", "Setting 7014", config.value7014));
  items.push_back(number("7017", "wpaType", "WPA type", config.wpaType,
                         WpaTypeMeaning(config.wpaType)));
  items.push_back(number("7018", "value7018", "Setting 7018", config.value7018));
  items.push_back(
      text("7019", "wpaPassphrase", "WPA passphrase", secret(config.wpaPassphrase)));
  items.push_back(text("7020", "value7020", "Setting 7020", config.value7020));
  SettingItem survey = text("7021", "surveyText", "Site survey list", config.surveyText);
  survey.text = SurveySummary(config.surveyText);
  items.push_back(std::move(survey));
  items.push_back(number("7022", "value7022", "Setting 7022", config.value7022));
  return items;
}

std::string SecurityName(std::string_view securityCode) {
  if (securityCode == "1") return "WEP";
  if (securityCode == "2") return "WPA-PSK";
  return "None";
}

std::optional<int> SignalPercent(std::string_view signal) {
  const std::string trimmed = Trimmed(signal);
  if (trimmed.empty()) return std::nullopt;
  int value = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 0) return std::nullopt;
  return value;
}

std::vector<SurveyEntry> SortBySignal(std::vector<SurveyEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const SurveyEntry& a, const SurveyEntry& b) {
                     const auto sa = SignalPercent(a.signal);
                     const auto sb = SignalPercent(b.signal);
                     if (sa && sb) return *sa > *sb;
                     return sa.has_value() && !sb.has_value();
                   });
  return entries;
}

std::vector<std::string> SurveyHeaders() {
  return {"SSID", "Mac Address", "Channel", "Signal", "Security"};
}

std::vector<std::string> SurveyRow(const SurveyEntry& entry) {
  return {entry.ssid, FormatMacAddress(entry.macAddress), entry.channel, entry.signal + "%",
          SecurityName(entry.securityCode)};
}

Json SurveyJson(const SurveyEntry& entry) {
  const auto signal = SignalPercent(entry.signal);
  return Json{{"ssid", entry.ssid},
              {"mac", FormatMacAddress(entry.macAddress)},
              {"channel", entry.channel},
              {"signal", signal ? Json(*signal) : Json(nullptr)},
              {"security", SecurityName(entry.securityCode)}};
}

std::string ReportedModel(std::string_view model) {
  return model == kNoModelName ? std::string() : std::string(model);
}

std::vector<std::string> PortHeaders() { return {"Port", "Model", "Status"}; }

std::vector<std::string> PortRow(const PortReport& report) {
  std::string model = report.error.empty() ? report.model : "(" + report.error + ")";
  return {"LPT" + std::to_string(report.port), model.empty() ? "-" : model,
          report.status.empty() ? "-" : report.status};
}

Json PortJson(const PortReport& report) {
  return Json{{"port", report.port},
              {"name", "LPT" + std::to_string(report.port)},
              {"model", report.model},
              {"status", report.status},
              {"error", report.error.empty() ? Json(nullptr) : Json(report.error)}};
}

}  // namespace cli
