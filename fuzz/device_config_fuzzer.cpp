// The settings record: a reply to "9100:" decoded by ParseDeviceConfig, and
// what the write requests make of the decoded record. Whatever a print server
// sent, a write request never carries a carriage return, line feed or zero
// byte inside a value: either the value travels on a line of its own, or the
// request is not built at all.
//
// Input: the reply's bytes as they stand in the reply area.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_commands.h"
#include "device/device_config.h"
#include "fuzz_input.h"

namespace {

// Checks a built request line by line: "9204:" then lines "KKKK :value\n",
// keys in `keys`' order (a key may be missing only where `optional` says so).
// Returns the values.
std::vector<std::string_view> CheckRequest(std::string_view request,
                                           const std::vector<std::string_view>& keys) {
  fuzz::Check(request.starts_with("9204:"), "a write request starts with 9204:");
  std::string_view rest = request.substr(5);
  std::vector<std::string_view> values;
  std::size_t k = 0;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    fuzz::Check(end != std::string_view::npos, "every line ends with a line feed");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    fuzz::Check(line.size() >= 6 && line.substr(4, 2) == " :", "a line is KKKK :value");
    const std::string_view key = line.substr(0, 4);
    while (k < keys.size() && keys[k] != key) ++k;
    fuzz::Check(k < keys.size(), "keys in the order of the request");
    ++k;
    const std::string_view value = line.substr(6);
    fuzz::Check(value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos,
                "no line end or zero byte inside a value");
    values.push_back(value);
  }
  return values;
}

bool CanTravel(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(kReplyBufferSize)) return 0;  // never longer than the area
  // A copy of exactly the reply's length, so that a read past it is caught.
  std::vector<char> reply(data, data + size);
  DeviceConfig config;
  const int result = ParseDeviceConfig(reply.data(), static_cast<int>(reply.size()), &config);
  fuzz::Check(result == 0 || result == -1 || (result == -2 && size == 0), "result is 0, -1 or -2");

  for (const WepKeyBuffer& key : config.wepKeys) {
    fuzz::Check(key.back() == '\0', "a WEP key buffer stays terminated");
  }
  // Parsed text values never hold a line end: the line ends there.
  for (const std::string* text : {&config.ssid, &config.regionText, &config.wpaPassphrase,
                                  &config.serverName, &config.ipAddress, &config.value4001,
                                  &config.subnetMask, &config.value7014, &config.value7020,
                                  &config.surveyText}) {
    fuzz::Check(text->find_first_of("\r\n") == std::string::npos, "no line end inside a value");
  }

  const std::string wireless = BuildWirelessRequest(config);
  const bool wirelessTravels = CanTravel(config.ssid) && CanTravel(config.regionText) &&
                               CanTravel(config.wpaPassphrase);
  fuzz::Check(wireless.empty() != wirelessTravels,
              "the wireless request is refused exactly when a text value cannot travel");
  if (!wireless.empty()) {
    const auto values = CheckRequest(wireless, {"7000", "7001", "7003", "7004", "7005", "7006",
                                                "7007", "7008", "7009", "7012", "7018", "7019",
                                                "7022"});
    fuzz::Check(values.size() == 13, "thirteen wireless lines");
    fuzz::Check(values[0] == config.ssid && values[11] == config.wpaPassphrase,
                "the network name and passphrase travel as decoded");
    fuzz::Check(values[3] == std::to_string(config.keyLength), "numbers travel in decimal");

    // What the print server would read back from the request's lines.
    const std::string lines = wireless.substr(5);
    DeviceConfig back;
    fuzz::Check(ParseDeviceConfig(lines.data(), static_cast<int>(lines.size()), &back) == 0,
                "the request's lines read back as a settings reply");
    fuzz::Check(back.ssid == config.ssid && back.regionText == config.regionText &&
                    back.wpaPassphrase == config.wpaPassphrase &&
                    back.securityMode == config.securityMode &&
                    back.keyLength == config.keyLength &&
                    back.defaultKeyIndex == config.defaultKeyIndex &&
                    back.authType == config.authType && back.value7018 == config.value7018 &&
                    back.value7022 == config.value7022,
                "the wireless settings read back unchanged");
  }

  const std::string address = BuildAddressRequest(config);
  const bool addressTravels = CanTravel(config.serverName) && CanTravel(config.ipAddress) &&
                              CanTravel(config.value4001) && CanTravel(config.subnetMask);
  fuzz::Check(address.empty() != addressTravels,
              "the address request is refused exactly when a value cannot travel");
  if (!address.empty()) {
    const auto values = CheckRequest(address, {"0001", "4000", "4001", "4002", "4020"});
    fuzz::Check(values.front() == config.serverName, "the name travels as decoded");
    fuzz::Check(values.back() == (config.dhcpEnabled != 0 ? "Enable" : "Disable"),
                "DHCP travels as Enable or Disable");
    const std::string lines = address.substr(5);
    DeviceConfig back;
    fuzz::Check(ParseDeviceConfig(lines.data(), static_cast<int>(lines.size()), &back) == 0,
                "the request's lines read back as a settings reply");
    fuzz::Check(back.serverName == config.serverName &&
                    (config.ipAddress.empty() || back.ipAddress == config.ipAddress) &&
                    (config.subnetMask.empty() || back.subnetMask == config.subnetMask) &&
                    back.dhcpEnabled == (config.dhcpEnabled != 0 ? 1 : 0),
                "the address settings read back unchanged");
  }
  return 0;
}
