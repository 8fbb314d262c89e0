#include "device.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace qvrsim {

namespace {

constexpr const char* kOk = "OK\r\n";
constexpr const char* kError = "ERROR\r\n";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::chrono::nanoseconds Scaled(std::chrono::milliseconds nominal, double scale) {
  return std::chrono::nanoseconds(
      static_cast<long long>(static_cast<double>(nominal.count()) * scale * 1e6));
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Settings the device reports but never takes from a write.
bool IsReadOnly(const std::string& key) { return key == "7021" || key == "4021"; }

bool IsWirelessKey(const std::string& key) { return !key.empty() && key[0] == '7'; }

}  // namespace

std::string CommandOf(const std::string& payload) {
  if (payload.size() < 5 || payload[4] != ':') return {};
  for (int i = 0; i < 4; ++i) {
    if (!IsDigit(payload[static_cast<std::size_t>(i)])) return {};
  }
  return payload.substr(0, 4);
}

std::string LogValue(const std::string& key, const std::string& value) {
  if (IsSecretKey(key)) return value.empty() ? "" : "********";
  constexpr std::size_t kMax = 32;
  std::string out;
  for (char c : value.substr(0, kMax)) {
    out += std::isprint(static_cast<unsigned char>(c)) ? c : '.';
  }
  if (value.size() > kMax) out += "...";
  return out;
}

namespace {

// A decimal number of at most nine digits, nothing else; -1 when it is not.
long long DecimalValue(const std::string& text) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), IsDigit)) {
    return -1;
  }
  return std::stoll(text);
}

}  // namespace

bool IsDottedAddress(const std::string& text) {
  int parts = 0;
  std::size_t pos = 0;
  while (true) {
    const std::size_t dot = std::min(text.find('.', pos), text.size());
    const std::string part = text.substr(pos, dot - pos);
    if (part.size() > 3) return false;
    const long long n = DecimalValue(part);
    if (n < 0 || n > 255) return false;
    ++parts;
    if (dot == text.size()) break;
    pos = dot + 1;
  }
  return parts == 4;
}

namespace {

// Why the value cannot be taken for the key ("" when it can).
std::string ValueRefusal(const std::string& key, const std::string& value) {
  if (value.find_first_of(std::string("\r\0", 2)) != std::string::npos) {
    return "a carriage return or zero byte in the value";
  }
  const auto oneOf = [&](std::initializer_list<long long> allowed, const char* what) {
    const long long n = DecimalValue(value);
    return std::find(allowed.begin(), allowed.end(), n) == allowed.end() ? std::string(what)
                                                                         : std::string();
  };
  if (key == "7003") return oneOf({0, 1, 2}, "security must be 0, 1 or 2");
  if (key == "7004") return oneOf({0, 5, 13, 32}, "key length must be 0, 5, 13 or 32");
  if (key == "7005") return oneOf({0, 1, 2, 3}, "default key must be 0 to 3");
  if (key == "7012") return oneOf({1, 2}, "authentication must be 1 or 2");
  if (key == "7022") {
    const long long n = DecimalValue(value);
    return n < 0 || n > 255 ? "7022 must be 0 to 255" : "";
  }
  if ((key == "4000" || key == "4001") && !IsDottedAddress(value)) {
    return "not a dotted IPv4 address";
  }
  return {};
}

}  // namespace

std::string WriteRefusal(const std::string& payload, const Settings& known) {
  if (payload.size() <= 5) return "no setting lines";
  if (payload.back() != '\n') return "the last line has no line feed";
  int number = 0;
  for (std::size_t pos = 5; pos < payload.size();) {
    const std::size_t end = payload.find('\n', pos);
    const std::string line = payload.substr(pos, end - pos);
    pos = end + 1;
    const std::string where = "line " + std::to_string(++number);
    const bool shapeOk = line.size() >= 6 && std::all_of(line.begin(), line.begin() + 4, IsDigit) &&
                         line[4] == ' ' && line[5] == ':';
    if (!shapeOk) return where + ": not \"KKKK :value\"";
    const std::string key = line.substr(0, 4);
    if (known.find(key) == known.end()) return where + ": unknown key " + key;
    const std::string why = ValueRefusal(key, line.substr(6));
    if (!why.empty()) return where + " (" + key + "): " + why;
  }
  return {};
}

std::string SurveyText(const std::vector<SurveyNetwork>& networks) {
  std::string text;
  for (const auto& n : networks) {
    text += n.ssid + '\f' + n.mac + '\f' + n.channel + '\f' + n.extra + '\f' + n.security +
            '\f' + n.signal + '\v';
  }
  return text;
}

DeviceState::DeviceState(DeviceSetup setup, Clock::time_point now)
    : setup_(std::move(setup)), linkReadyAt_(now) {
  for (const auto& [key, value] : DefaultSettings()) setup_.settings.emplace(key, value);
  if (!setup_.name.empty()) setup_.settings["0001"] = setup_.name;
  setup_.name = setup_.settings["0001"];
  faultsLeft = setup_.faults.faultyReplies;
}

std::string DeviceState::name() const { return setting("0001"); }

std::string DeviceState::setting(const std::string& key) const {
  const auto it = setup_.settings.find(key);
  return it == setup_.settings.end() ? std::string() : it->second;
}

void DeviceState::advance(Clock::time_point now) {
  if (surveyDoneAt_ && now >= *surveyDoneAt_) {
    setup_.settings["7021"] = SurveyText(setup_.survey);
    surveyDoneAt_.reset();
  }
  if (dhcpDoneAt_ && now >= *dhcpDoneAt_) {
    // The DHCP client asks until its time is over; a server can only answer
    // if the wireless link is up by then.
    const Faults& f = setup_.faults;
    if (linkUp(*dhcpDoneAt_) && setup_.dhcp.serverAnswers && !f.noDhcpServer) {
      setup_.settings["4000"] = f.addressTaken ? f.takenAddress : setup_.dhcp.offeredAddress;
      setup_.settings["4002"] = setup_.dhcp.offeredMask;
      setup_.settings["4021"] = "Enable";
    } else {
      setup_.settings["4021"] = "Disable";
    }
    dhcpDoneAt_.reset();
  }
}

bool DeviceState::settingsMatchNetwork() const {
  const std::string ssid = setting("7000");
  if (ssid.empty()) return false;
  const int security = std::atoi(setting("7003").c_str());
  for (const auto& n : setup_.survey) {
    if (n.ssid != ssid) continue;
    const int needed = (n.security == "1" || n.security == "2") ? std::atoi(n.security.c_str()) : 0;
    if (needed != security) continue;
    if (needed == 0) return true;
    if (needed == 2) {
      if (setting("7019") == n.key) return true;
      continue;
    }
    // WEP: the default key must be the network's key, with the length that
    // 7004 announces (5 bytes = 10 digits, 13 bytes = 26 digits).
    const int index = std::atoi(setting("7005").c_str());
    if (index < 0 || index > 3) continue;
    const std::string key = setting(std::to_string(7006 + index));
    const int length = std::atoi(setting("7004").c_str());
    const bool lengthFits = (length == 5 && key.size() == 10) || (length != 5 && key.size() == 26);
    if (lengthFits && EqualsIgnoringCase(key, n.key)) return true;
  }
  return false;
}

bool DeviceState::linkUp(Clock::time_point now) const {
  return !setup_.faults.linkNeverUp && now >= linkReadyAt_ && settingsMatchNetwork();
}

std::string DeviceState::readSettings() const {
  std::string text;
  for (const auto& [key, value] : setup_.settings) text += key + " : " + value + "\r\n";
  return text;
}

DeviceState::Answer DeviceState::write(const std::string& payload) {
  if (setup_.faults.refuseWrites) {
    return {kError, "refused [fault: writes refused]", kRefusedStatus};
  }
  const std::string refusal = WriteRefusal(payload, setup_.settings);
  if (!refusal.empty()) return {kError, "refused: " + refusal, kRefusedStatus};
  // Every line is "KKKK :value\n"; the first follows the colon of "9204:".
  std::string note = "kept";
  for (std::size_t pos = 5; pos < payload.size();) {
    const std::size_t end = payload.find('\n', pos);
    const std::string key = payload.substr(pos, 4);
    const std::string value = payload.substr(pos + 6, end - pos - 6);
    pos = end + 1;
    if (IsReadOnly(key)) {
      note += " " + key + "(ignored)";
      continue;
    }
    pending_[key] = value;
    note += " " + key + "=" + LogValue(key, value);
  }
  return {kOk, note};
}

DeviceState::Answer DeviceState::apply(Clock::time_point now, double scale) {
  bool wireless = false;
  std::string note = "applied";
  for (const auto& [key, value] : pending_) {
    setup_.settings[key] = value;
    wireless = wireless || IsWirelessKey(key);
    note += " " + key;
  }
  pending_.clear();
  setup_.name = setting("0001");
  if (wireless) {
    setup_.settings["7017"] = setting("7003") == "2" ? "WPA-PSK" : "";
    // The radio rejoins with the new settings, which drops the link and
    // abandons an address request in progress; with DHCP on, the old address
    // is given up until the next address request succeeds.
    linkReadyAt_ = now + Scaled(setup_.joinTime, scale);
    dhcpDoneAt_.reset();
    if (EqualsIgnoringCase(setting("4020"), "Enable")) {
      setup_.settings["4000"] = "0.0.0.0";
      note += "; rejoining, address 0.0.0.0";
    } else {
      note += "; rejoining";
    }
  }
  return {kOk, note};
}

std::string DeviceState::statusReport() const {
  // One "STATE" block per port; "PRINTER STATUS" and the status text are
  // separated by one character. Every line ends with a carriage return and a
  // line feed, so a status read up to the line feed keeps the carriage return.
  std::string text = "QVR4210 PRINT SERVER\r\n";
  for (int p = 0; p < 2; ++p) {
    const auto& port = setup_.printers[p];
    text += "PORT P" + std::to_string(p + 1) + " STATE:\r\n";
    const std::string status =
        !port.statusText.empty() ? port.statusText : port.present ? "Ready" : "No Printer";
    text += "PRINTER STATUS:" + status + "\r\n";
    text += std::string("PRINTER:") + (port.present ? "Connected" : "None") + "\r\n\r\n";
  }
  return text;
}

std::string DeviceState::printerAnswer(const std::string& payload) const {
  // "9500: P10000<question>": the port name stands at bytes 6 and 7.
  if (payload.size() < 8 || payload[5] != ' ') return kError;
  const std::string portName = payload.substr(6, 2);
  const PrinterPort* port = nullptr;
  if (portName == "P1") port = &setup_.printers[0];
  if (portName == "P2") port = &setup_.printers[1];
  if (port == nullptr || !port->present) return "0MODEL:(null)\r\n";
  if (port->statusDigit != '0') return std::string(1, port->statusDigit) + "NO RESPONSE\r\n";
  // The printer's IEEE 1284 device ID as the print server relays it.
  std::string answer = "0MODEL:" + port->model + "\r\n";
  if (!port->manufacturer.empty()) answer += "MANUFACTURER:" + port->manufacturer + "\r\n";
  if (!port->commandSet.empty()) answer += "COMMAND SET:" + port->commandSet + "\r\n";
  return answer + "CLASS:PRINTER\r\n";
}

DeviceState::Answer DeviceState::handle(const std::string& command, const std::string& payload,
                                        Clock::time_point now, double scale) {
  advance(now);
  if (command == "9100") return {readSettings(), ""};
  if (command == "9204") return write(payload);
  if (command == "9201") {
    return apply(now, scale);
  }
  if (command == "9107") {
    surveyDoneAt_ = now + Scaled(setup_.surveyTime, scale);
    return {kOk, "survey started"};
  }
  if (command == "9206") {
    dhcpDoneAt_ = now + Scaled(setup_.dhcp.delay, scale);
    const Faults& f = setup_.faults;
    std::string note = "address requested";
    if (!setup_.dhcp.serverAnswers) note += " (no server)";
    if (!linkUp(now)) note += " (link down)";
    if (f.linkNeverUp) note += " [fault: link never up]";
    if (f.noDhcpServer) note += " [fault: no DHCP server]";
    if (f.addressTaken) note += " [fault: offers taken address " + f.takenAddress + "]";
    return {kOk, note};
  }
  if (command == "9202") {
    if (linkUp(now)) return {"connect ready\r\n", "connect ready"};
    return {"not connected\r\n",
            setup_.faults.linkNeverUp ? "not connected [fault: link never up]" : "not connected"};
  }
  if (command == "9020") return {statusReport(), ""};
  if (command == "9500") {
    return {printerAnswer(payload), payload.size() >= 8 ? "port " + payload.substr(6, 2) : ""};
  }
  return {kError, "unknown command"};
}

}  // namespace qvrsim
