#include "cli/setup_config.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace cli {

namespace {

using nlohmann::json;

const std::set<std::string> kMembers = {
    "server", "region", "ssid", "security", "auth", "defaultKey", "generateKeys",
    "secretFile", "address", "mask", "name", "dhcp"};

// Thrown inside this file only, for a member that cannot be used.
struct ConfigError {
  std::string text;
};

const json* Member(const json& server, const json& shared, const char* name) {
  if (server.contains(name)) return &server.at(name);
  if (shared.contains(name)) return &shared.at(name);
  return nullptr;
}

std::string Text(const json* value, const char* name) {
  if (!value->is_string()) throw ConfigError{std::string("\"") + name + "\" must be a text"};
  return value->get<std::string>();
}

bool Flag(const json* value, const char* name) {
  if (!value->is_boolean()) throw ConfigError{std::string("\"") + name + "\" must be true or false"};
  return value->get<bool>();
}

void CheckMembers(const json& object, const std::string& where) {
  if (!object.is_object()) throw ConfigError{where + " must be an object"};
  for (const auto& [name, value] : object.items()) {
    if (where == "the file" && name == "servers") continue;
    if (!kMembers.count(name)) throw ConfigError{where + ": unknown member \"" + name + "\""};
  }
}

ServerRequest RequestFor(const json& server, const json& shared, const std::string& folder) {
  ServerRequest request;
  const json* value = Member(server, shared, "server");
  if (!value) throw ConfigError{"a print server without \"server\""};
  request.server = Text(value, "server");

  if ((value = Member(server, shared, "region"))) {
    const std::string region = value->is_number_integer() ? std::to_string(value->get<int>())
                                                          : Text(value, "region");
    request.regionCode = RegionFromText(region);
    if (!request.regionCode) throw ConfigError{"unknown region \"" + region + "\""};
  } else {
    throw ConfigError{request.server + ": no \"region\""};
  }

  WirelessChoice wireless;
  if (!(value = Member(server, shared, "ssid"))) throw ConfigError{request.server + ": no \"ssid\""};
  wireless.ssid = Text(value, "ssid");
  if (!(value = Member(server, shared, "security")))
    throw ConfigError{request.server + ": no \"security\""};
  const auto kind = SecurityKindFromName(Text(value, "security"));
  if (!kind) throw ConfigError{"unknown security \"" + Text(value, "security") + "\""};
  wireless.security = *kind;
  if ((value = Member(server, shared, "auth"))) {
    const std::string auth = Text(value, "auth");
    if (auth != "open" && auth != "shared") throw ConfigError{"\"auth\" must be open or shared"};
    wireless.authType = auth == "shared" ? kAuthSharedKey : kAuthOpenSystem;
  }
  if ((value = Member(server, shared, "defaultKey"))) {
    if (!value->is_number_integer() || value->get<int>() < 1 || value->get<int>() > 4)
      throw ConfigError{"\"defaultKey\" must be 1 to 4"};
    wireless.defaultKeyIndex = value->get<int>() - 1;
  }
  if ((value = Member(server, shared, "generateKeys")))
    wireless.generateKeys = Flag(value, "generateKeys");
  request.wireless = wireless;
  if ((value = Member(server, shared, "secretFile"))) {
    const std::filesystem::path file = Text(value, "secretFile");
    request.secretFile = (file.is_absolute() ? file : std::filesystem::path(folder) / file).string();
  }

  AddressChoice address;
  if ((value = Member(server, shared, "dhcp"))) address.dhcp = Flag(value, "dhcp");
  // One address cannot serve several print servers: only an entry gives it.
  if (server.contains("address")) address.address = Text(&server.at("address"), "address");
  if (shared.contains("address")) throw ConfigError{"\"address\" belongs to a print server's entry"};
  if ((value = Member(server, shared, "mask"))) address.mask = Text(value, "mask");
  if ((value = Member(server, shared, "name"))) address.name = Text(value, "name");
  if (address.dhcp && (address.address || address.mask))
    throw ConfigError{request.server + ": \"dhcp\": true takes no address or mask"};
  request.address = address;
  return request;
}

}  // namespace

bool ParseSetupConfig(const std::string& text, const std::string& folder,
                      std::vector<ServerRequest>& requests, std::string& error) {
  requests.clear();
  try {
    const json root = json::parse(text);
    CheckMembers(root, "the file");
    const json noServer = json::object();
    if (root.contains("servers")) {
      const json& servers = root.at("servers");
      if (!servers.is_array() || servers.empty())
        throw ConfigError{"\"servers\" must be a list of print servers"};
      for (const json& server : servers) {
        CheckMembers(server, "a print server");
        requests.push_back(RequestFor(server, root, folder));
      }
    } else {
      requests.push_back(RequestFor(noServer, root, folder));
    }
    return true;
  } catch (const ConfigError& e) {
    error = e.text;
  } catch (const json::exception& e) {
    error = std::string("not valid JSON: ") + e.what();
  }
  requests.clear();
  return false;
}

bool LoadSetupConfig(const std::string& path, std::vector<ServerRequest>& requests,
                     std::string& error) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (!file || !(text << file.rdbuf())) {
    error = "cannot read the config file " + path;
    return false;
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (!ParseSetupConfig(text.str(), folder, requests, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace cli
