// The config file of `skyvale-cli setup`: one or several print servers and
// what each is to be given, in JSON.
//
//   { "region": "Japan", "ssid": "HomeNet", "security": "wpa-psk",
//     "secretFile": "homenet.secret",
//     "servers": [ { "server": "GP1A2B3C", "address": "192.168.1.50", "name": "Kitchen" },
//                  { "server": "GP00FFEE", "name": "Den" } ] }
//
// Members beside "servers" hold for every print server; one of its entries
// may give any of them again for itself. Members: server, region, ssid,
// security (none, wep64, wep128, wpa-psk), auth (open, shared), defaultKey
// (1-4), generateKeys (true/false), secretFile (relative to the file's own
// folder), address, mask, name, dhcp (true/false). Secrets themselves never
// stand in it.
#pragma once

#include <string>
#include <vector>

#include "cli/setup_input.h"

namespace cli {

// Reads `path` into one request per print server. False with a one-line
// reason in `error` when the file cannot be read, is not such JSON, names an
// unknown member or a value of the wrong kind.
bool LoadSetupConfig(const std::string& path, std::vector<ServerRequest>& requests,
                     std::string& error);

// The same from the text of a file whose folder is `folder`.
bool ParseSetupConfig(const std::string& text, const std::string& folder,
                      std::vector<ServerRequest>& requests, std::string& error);

}  // namespace cli
