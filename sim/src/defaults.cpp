// Defaults of a fresh print server and the built-in demonstration devices.
#include <cctype>

#include "device.h"
#include "qvrsim/qvrsim.h"

namespace qvrsim {

Settings DefaultSettings() {
  return {
      {"0001", "PS-000001"},
      {"4000", "192.168.0.1"},
      {"4001", "192.168.0.1"},
      {"4002", "255.255.255.0"},
      {"4020", "Enable"},
      {"4021", "Enable"},
      {"7000", ""},
      {"7001", "10"},
      {"7002", "0"},
      {"7003", "0"},
      {"7004", "5"},
      {"7005", "0"},
      {"7006", ""},
      {"7007", ""},
      {"7008", ""},
      {"7009", ""},
      {"7012", "1"},
      {"7014", "Infrastructure"},
      {"7017", ""},
      {"7018", "0"},
      {"7019", ""},
      {"7020", ""},
      {"7021", ""},
      {"7022", "0"},
  };
}

bool IsValidIdentifier(const std::string& identifier) {
  if (identifier.size() < kMinIdentifierSize || identifier.size() > kMaxIdentifierSize ||
      identifier.compare(0, 2, "GP") != 0) {
    return false;
  }
  for (std::size_t i = 2; i < identifier.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(identifier[i]))) return false;
  }
  return true;
}

bool IsSecretKey(const std::string& key) {
  return key == "7006" || key == "7007" || key == "7008" || key == "7009" || key == "7019";
}

DeviceSetup DeviceSetup::make(std::string identifier, std::string name) {
  DeviceSetup setup;
  setup.identifier = std::move(identifier);
  setup.name = std::move(name);
  setup.settings = DefaultSettings();
  return setup;
}

std::vector<DeviceSetup> DemoDevices() {
  // The networks around both demo print servers. The secrets are those of a
  // make-believe neighbourhood: WPA-PSK "skyvale-demo", and the WEP 64-bit
  // key 1 that the passphrase "secret" generates.
  // Networks without a key entry are out of reach: their secret is unknown.
  const std::vector<SurveyNetwork> air = {
      {"HomeNet", "0013F7A1B2C4", "6", "0", "2", "82", "skyvale-demo"},
      {"CafeGuest", "00904C5E6F70", "11", "0", "0", "47", ""},
      {"OldLink", "000FB5123456", "1", "0", "1", "35", "c93ca31eca"},
      {"Neighbour-5G", "001A2B3C4D5E", "36", "0", "2", "21", "not-known-to-you"},
      {"PrinterLab", "0024A5B6C7D8", "3", "0", "2", "18", "not-known-either"},
  };

  DeviceSetup office = DeviceSetup::make("GP1A2B3C", "PS-1A2B3C");
  office.settings["4000"] = "192.168.1.37";
  office.settings["4001"] = "192.168.1.37";
  office.survey = air;
  office.printers[0] = {true, "HP LaserJet 1020", '0', "Ready", "HP", "PJL,PCL"};
  office.printers[1] = {false, "", '0', "No Printer"};
  office.dhcp.offeredAddress = "192.168.1.120";

  DeviceSetup den = DeviceSetup::make("GP00FFEE", "PS-00FFEE");
  den.settings["4000"] = "192.168.1.38";
  den.settings["4001"] = "192.168.1.38";
  den.survey = air;
  den.survey[0].signal = "64";
  den.printers[0] = {true, "EPSON Stylus C88+", '0', "Ready", "EPSON", "ESCPL2,BDC,D4"};
  den.printers[1] = {true, "Canon PIXMA iP4200", '0', "Paper Out", "Canon",
                    "BJL,BJRaster3,BSCCe"};
  den.dhcp.offeredAddress = "192.168.1.121";

  // Ten bytes of identifier: clients must not take the eight that address a
  // request for all of it.
  DeviceSetup lab = DeviceSetup::make("GP5A6B7C01", "PS-5A6B7C");
  lab.settings["4000"] = "192.168.1.39";
  lab.settings["4001"] = "192.168.1.39";
  lab.survey = air;
  lab.survey[1].signal = "71";
  lab.printers[0] = {false, "", '0', "No Printer"};
  lab.printers[1] = {true, "Brother HL-2140", '0', "Ready", "Brother", "PJL,PCL,PCLXL"};
  lab.dhcp.offeredAddress = "192.168.1.122";

  // All surveyed the air when they started, as a print server does at boot.
  std::vector<DeviceSetup> all = {office, den, lab};
  for (auto& d : all) d.settings["7021"] = SurveyText(d.survey);
  return all;
}

}  // namespace qvrsim
