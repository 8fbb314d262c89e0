#include "qvrsim/config.h"

#include "device.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace qvrsim {

namespace {

using nlohmann::json;

// Errors carry the path of the member ("devices[0].faults.status").
struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Fail(const std::string& path, const std::string& why) { throw ConfigError(path + ": " + why); }

void RequireObject(const json& j, const std::string& path, const std::set<std::string>& known) {
  if (!j.is_object()) Fail(path, "must be an object");
  for (const auto& [key, value] : j.items()) {
    if (known.count(key) == 0) Fail(path + "." + key, "unknown member");
  }
}

std::string Text(const json& j, const std::string& path) {
  if (j.is_string()) return j.get<std::string>();
  if (j.is_number_integer()) return std::to_string(j.get<long long>());
  Fail(path, "must be a text");
  return {};
}

bool Flag(const json& j, const std::string& path) {
  if (!j.is_boolean()) Fail(path, "must be true or false");
  return j.get<bool>();
}

long long Integer(const json& j, const std::string& path, long long min, long long max) {
  if (!j.is_number_integer()) Fail(path, "must be an integer");
  const long long v = j.get<long long>();
  if (v < min || v > max) {
    Fail(path, "must be between " + std::to_string(min) + " and " + std::to_string(max));
  }
  return v;
}

std::chrono::milliseconds Millis(const json& j, const std::string& path) {
  return std::chrono::milliseconds(Integer(j, path, 0, 3600 * 1000));
}

SurveyNetwork ParseNetwork(const json& j, const std::string& path) {
  RequireObject(j, path, {"ssid", "mac", "channel", "extra", "security", "signal", "key"});
  SurveyNetwork n;
  if (j.contains("ssid")) n.ssid = Text(j["ssid"], path + ".ssid");
  if (j.contains("mac")) n.mac = Text(j["mac"], path + ".mac");
  if (j.contains("channel")) n.channel = Text(j["channel"], path + ".channel");
  if (j.contains("extra")) n.extra = Text(j["extra"], path + ".extra");
  if (j.contains("security")) n.security = Text(j["security"], path + ".security");
  if (j.contains("signal")) n.signal = Text(j["signal"], path + ".signal");
  if (j.contains("key")) n.key = Text(j["key"], path + ".key");
  return n;
}

PrinterPort ParsePrinter(const json& j, const std::string& path) {
  RequireObject(j, path,
                {"present", "model", "statusDigit", "statusText", "manufacturer", "commandSet"});
  PrinterPort p;
  if (j.contains("present")) p.present = Flag(j["present"], path + ".present");
  if (j.contains("model")) p.model = Text(j["model"], path + ".model");
  if (j.contains("statusDigit")) {
    const std::string digit = Text(j["statusDigit"], path + ".statusDigit");
    if (digit.size() != 1 || digit[0] < '0' || digit[0] > '3') {
      Fail(path + ".statusDigit", "must be \"0\" to \"3\"");
    }
    p.statusDigit = digit[0];
  }
  if (j.contains("statusText")) p.statusText = Text(j["statusText"], path + ".statusText");
  if (j.contains("manufacturer")) p.manufacturer = Text(j["manufacturer"], path + ".manufacturer");
  if (j.contains("commandSet")) p.commandSet = Text(j["commandSet"], path + ".commandSet");
  return p;
}

Faults ParseFaults(const json& j, const std::string& path) {
  RequireObject(j, path,
                {"silent", "status", "loseDatagram", "duplicateDatagram", "delayMs",
                 "oversizeReplyBytes", "commands", "faultyReplies", "silentDiscovery",
                 "discoveryAnswers", "discoveryFault", "linkNeverUp", "noDhcpServer",
                 "addressTaken", "takenAddress", "refuseWrites"});
  Faults f;
  if (j.contains("silent")) f.silent = Flag(j["silent"], path + ".silent");
  if (j.contains("status")) {
    f.status = static_cast<std::uint8_t>(Integer(j["status"], path + ".status", 0, 255));
  }
  if (j.contains("loseDatagram")) {
    f.loseDatagram = static_cast<int>(Integer(j["loseDatagram"], path + ".loseDatagram", 0, 256));
  }
  if (j.contains("duplicateDatagram")) {
    f.duplicateDatagram =
        static_cast<int>(Integer(j["duplicateDatagram"], path + ".duplicateDatagram", 0, 256));
  }
  if (j.contains("delayMs")) f.delay = Millis(j["delayMs"], path + ".delayMs");
  if (j.contains("oversizeReplyBytes")) {
    f.oversizeReplyBytes = static_cast<std::size_t>(
        Integer(j["oversizeReplyBytes"], path + ".oversizeReplyBytes", 0, 65535));
  }
  if (j.contains("commands")) {
    if (!j["commands"].is_array()) Fail(path + ".commands", "must be a list of texts");
    for (const auto& c : j["commands"]) f.commands.insert(Text(c, path + ".commands"));
  }
  if (j.contains("faultyReplies")) {
    f.faultyReplies =
        static_cast<int>(Integer(j["faultyReplies"], path + ".faultyReplies", -1, 1000000));
  }
  if (j.contains("silentDiscovery")) {
    f.silentDiscovery = Flag(j["silentDiscovery"], path + ".silentDiscovery");
  }
  if (j.contains("discoveryAnswers")) {
    f.discoveryAnswers =
        static_cast<int>(Integer(j["discoveryAnswers"], path + ".discoveryAnswers", 0, 16));
  }
  if (j.contains("discoveryFault")) {
    const std::string v = Text(j["discoveryFault"], path + ".discoveryFault");
    if (v == "none") {
      f.discoveryFault = DiscoveryFault::None;
    } else if (v == "wrong-prefix") {
      f.discoveryFault = DiscoveryFault::WrongPrefix;
    } else if (v == "truncated") {
      f.discoveryFault = DiscoveryFault::Truncated;
    } else {
      Fail(path + ".discoveryFault", "must be \"none\", \"wrong-prefix\" or \"truncated\"");
    }
  }
  if (j.contains("linkNeverUp")) f.linkNeverUp = Flag(j["linkNeverUp"], path + ".linkNeverUp");
  if (j.contains("noDhcpServer")) f.noDhcpServer = Flag(j["noDhcpServer"], path + ".noDhcpServer");
  if (j.contains("takenAddress")) {
    f.takenAddress = Text(j["takenAddress"], path + ".takenAddress");
    if (!IsDottedAddress(f.takenAddress)) {
      Fail(path + ".takenAddress", "must be a dotted IPv4 address");
    }
    f.addressTaken = true;
  }
  if (j.contains("addressTaken")) f.addressTaken = Flag(j["addressTaken"], path + ".addressTaken");
  if (j.contains("refuseWrites")) f.refuseWrites = Flag(j["refuseWrites"], path + ".refuseWrites");
  return f;
}

PrintSide ParsePrint(const json& j, const std::string& path) {
  RequireObject(j, path, {"rawTcp", "lpd", "rawPortBase", "lpdPort"});
  PrintSide p;
  if (j.contains("rawTcp")) p.rawTcp = Flag(j["rawTcp"], path + ".rawTcp");
  if (j.contains("lpd")) p.lpd = Flag(j["lpd"], path + ".lpd");
  // Port 2 listens at the base + 1.
  if (j.contains("rawPortBase")) {
    p.rawPortBase =
        static_cast<std::uint16_t>(Integer(j["rawPortBase"], path + ".rawPortBase", 0, 65534));
  }
  if (j.contains("lpdPort")) {
    p.lpdPort = static_cast<std::uint16_t>(Integer(j["lpdPort"], path + ".lpdPort", 0, 65535));
  }
  return p;
}

DeviceSetup ParseDevice(const json& j, const std::string& path) {
  RequireObject(j, path,
                {"identifier", "name", "settings", "survey", "printers", "dhcp", "surveyTimeMs",
                 "joinTimeMs", "replyDatagramPayload", "datagramGapMs", "faults", "address",
                 "print"});
  if (!j.contains("identifier")) Fail(path + ".identifier", "missing");
  const std::string id = Text(j["identifier"], path + ".identifier");
  if (!IsValidIdentifier(id)) {
    Fail(path + ".identifier", "must be \"GP\" and 6 to 18 hex digits");
  }
  DeviceSetup d = DeviceSetup::make(id, "PS-" + id.substr(2, 6));
  if (j.contains("name")) d.name = Text(j["name"], path + ".name");
  if (j.contains("settings")) {
    const json& s = j["settings"];
    if (!s.is_object()) Fail(path + ".settings", "must be an object of key: value");
    for (const auto& [key, value] : s.items()) {
      const bool keyOk = key.size() == 4 && std::all_of(key.begin(), key.end(), [](char c) {
                           return c >= '0' && c <= '9';
                         });
      if (!keyOk) Fail(path + ".settings." + key, "keys are four digits");
      d.settings[key] = Text(value, path + ".settings." + key);
    }
    if (s.contains("0001") && !j.contains("name")) d.name = d.settings["0001"];
  }
  if (j.contains("survey")) {
    if (!j["survey"].is_array()) Fail(path + ".survey", "must be a list");
    int i = 0;
    for (const auto& n : j["survey"]) {
      d.survey.push_back(ParseNetwork(n, path + ".survey[" + std::to_string(i++) + "]"));
    }
  }
  if (j.contains("printers")) {
    const json& p = j["printers"];
    if (!p.is_array() || p.size() > 2) Fail(path + ".printers", "must be a list of at most two");
    for (std::size_t i = 0; i < p.size(); ++i) {
      d.printers[i] = ParsePrinter(p[i], path + ".printers[" + std::to_string(i) + "]");
    }
  }
  if (j.contains("dhcp")) {
    const json& h = j["dhcp"];
    const std::string hp = path + ".dhcp";
    RequireObject(h, hp, {"serverAnswers", "offeredAddress", "offeredMask", "delayMs"});
    if (h.contains("serverAnswers")) d.dhcp.serverAnswers = Flag(h["serverAnswers"], hp);
    if (h.contains("offeredAddress")) d.dhcp.offeredAddress = Text(h["offeredAddress"], hp);
    if (h.contains("offeredMask")) d.dhcp.offeredMask = Text(h["offeredMask"], hp);
    if (h.contains("delayMs")) d.dhcp.delay = Millis(h["delayMs"], hp + ".delayMs");
  }
  if (j.contains("surveyTimeMs")) d.surveyTime = Millis(j["surveyTimeMs"], path + ".surveyTimeMs");
  if (j.contains("joinTimeMs")) d.joinTime = Millis(j["joinTimeMs"], path + ".joinTimeMs");
  if (j.contains("replyDatagramPayload")) {
    d.replyDatagramPayload = static_cast<std::size_t>(
        Integer(j["replyDatagramPayload"], path + ".replyDatagramPayload", 1, 65000));
  }
  if (j.contains("datagramGapMs")) {
    d.datagramGap = Millis(j["datagramGapMs"], path + ".datagramGapMs");
  }
  if (j.contains("faults")) d.faults = ParseFaults(j["faults"], path + ".faults");
  if (j.contains("address")) {
    d.ownAddress = Text(j["address"], path + ".address");
    if (!IsDottedAddress(d.ownAddress)) Fail(path + ".address", "must be a dotted IPv4 address");
  }
  if (j.contains("print")) d.print = ParsePrint(j["print"], path + ".print");
  return d;
}

template <typename Body>
bool Guard(std::string* error, Body body) {
  try {
    body();
    return true;
  } catch (const json::exception& e) {
    if (error) *error = std::string("not valid JSON: ") + e.what();
  } catch (const ConfigError& e) {
    if (error) *error = e.what();
  }
  return false;
}

}  // namespace

bool ParseConfig(const std::string& text, SimConfig* out, std::string* error) {
  SimConfig config;
  const bool ok = Guard(error, [&] {
    const json j = json::parse(text);
    RequireObject(j, "config", {"bind", "port", "timingScale", "devices"});
    if (j.contains("bind")) config.bind = Text(j["bind"], "config.bind");
    if (j.contains("port")) {
      config.port = static_cast<std::uint16_t>(Integer(j["port"], "config.port", 0, 65535));
    }
    if (j.contains("timingScale")) {
      if (!j["timingScale"].is_number() || j["timingScale"].get<double>() <= 0) {
        Fail("config.timingScale", "must be a number above 0");
      }
      config.timingScale = j["timingScale"].get<double>();
    }
    if (j.contains("devices")) {
      if (!j["devices"].is_array()) Fail("config.devices", "must be a list");
      std::set<std::string> seen;  // first eight bytes: what a request addresses
      int i = 0;
      for (const auto& d : j["devices"]) {
        const std::string path = "config.devices[" + std::to_string(i++) + "]";
        DeviceSetup setup = ParseDevice(d, path);
        if (!seen.insert(setup.identifier.substr(0, kAddressSize)).second) {
          Fail(path + ".identifier", "its first eight bytes are those of an earlier device");
        }
        config.devices.push_back(std::move(setup));
      }
    }
  });
  if (ok && out) *out = std::move(config);
  return ok;
}

bool ParseDeviceSpec(const std::string& text, DeviceSetup* out, std::string* error) {
  DeviceSetup setup;
  const bool ok = Guard(error, [&] { setup = ParseDevice(json::parse(text), "device"); });
  if (ok && out) *out = std::move(setup);
  return ok;
}

}  // namespace qvrsim
