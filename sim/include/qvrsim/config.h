// Reading simulated print servers from a JSON document, for qvr4210-sim
// --config and for tests that keep their devices in a file.
//
// {
//   "bind": "127.0.0.1", "port": 34444, "timingScale": 1.0,      (all optional)
//   "devices": [
//     { "identifier": "GP1A2B3C", "name": "PS-1A2B3C",
//       "settings": { "4000": "192.168.1.37", "7000": "HomeNet" },
//       "survey": [ { "ssid": "HomeNet", "mac": "0013F7A1B2C4", "channel": "6",
//                     "extra": "0", "security": "2", "signal": "82",
//                     "key": "skyvale-demo" } ],
//       "printers": [ { "present": true, "model": "HP LaserJet 1020",
//                       "statusDigit": "0", "statusText": "Ready",
//                       "manufacturer": "HP", "commandSet": "PJL,PCL" },
//                     { "present": false } ],
//       "dhcp": { "serverAnswers": true, "offeredAddress": "192.168.1.120",
//                 "offeredMask": "255.255.255.0", "delayMs": 2000 },
//       "surveyTimeMs": 3000, "joinTimeMs": 4000,
//       "replyDatagramPayload": 1400, "datagramGapMs": 0,
//       "faults": { "silent": false, "status": 0, "loseDatagram": 0,
//                   "duplicateDatagram": 0, "delayMs": 0, "oversizeReplyBytes": 0,
//                   "commands": ["9100"], "faultyReplies": -1,
//                   "silentDiscovery": false, "discoveryAnswers": 1,
//                   "discoveryFault": "none" | "wrong-prefix" | "truncated",
//                   "linkNeverUp": false, "noDhcpServer": false,
//                   "addressTaken": false, "takenAddress": "127.0.0.1",
//                   "refuseWrites": false },
//       "address": "127.0.0.5",
//       "print": { "rawTcp": true, "lpd": true, "rawPortBase": 9100, "lpdPort": 515 } } ] }
//
// Every member but "identifier" ("GP" and 6 to 18 hex digits) may be left
// out (defaults of DeviceSetup; the name defaults to "PS-" and the six digits
// after "GP"; the print side is off). "address" is the device's own address
// (DeviceSetup::ownAddress), "print" its PrintSide. Two devices whose
// identifiers begin with the same eight bytes are refused: requests could not
// tell them apart. A "takenAddress" (a dotted IPv4 address) switches
// "addressTaken" on unless that is given as false.
// Unknown members are errors, so a misspelt name is not silently ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qvrsim/qvrsim.h"

namespace qvrsim {

struct SimConfig {
  std::optional<std::string> bind;
  std::optional<std::uint16_t> port;
  std::optional<double> timingScale;
  std::vector<DeviceSetup> devices;
};

// Parses the document. On failure returns false and says why in *error
// (which member, what was wrong).
bool ParseConfig(const std::string& json, SimConfig* out, std::string* error);

// Parses one device object (the members of a "devices" entry).
bool ParseDeviceSpec(const std::string& json, DeviceSetup* out, std::string* error);

}  // namespace qvrsim
