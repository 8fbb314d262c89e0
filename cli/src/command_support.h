// What the commands of skyvale-cli share: the parsed command line, where they
// write, and the search that finds the print server they address.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run.h"
#include "cli/setup_input.h"
#include "cli/views.h"

namespace cli {

inline constexpr const char* kProgram = "skyvale-cli";

// The flags of the setting commands, as given (checked later).
struct SetupFlags {
  std::vector<std::string> servers;
  std::string server;  // set-region's one SERVER
  std::string config;  // setup: the config file
  std::string ssid;
  std::string security;
  std::string auth = "open";
  int defaultKey = 1;
  bool generateKeys = false;
  std::string region;
  std::string address;
  std::string mask;
  std::optional<std::string> name;
  std::string dhcp;  // "on", "off" or empty
  std::string secretFile;
  bool dryRun = false;
  bool renewLeases = false;
};

struct Options {
  bool json = false;
  std::optional<int> port;
  std::optional<std::string> broadcast;
  std::vector<std::string> localAddresses;
  std::optional<double> timingScale;
  std::string server;
  bool showSecrets = false;
  bool wep128 = false;
  SetupFlags setup;
  bool openFirewall = false;  // --open-firewall
};

class FirewallForRun;

struct Context {
  CliIo& io;
  const Options& options;
  FirewallForRun* firewall = nullptr;  // told about each search (cli/firewall_run.h)
};

// Writes "skyvale-cli: <message>" to stderr and returns `code`.
int Fail(Context& ctx, int code, const std::string& message);

// "GP1A2B3C (Office)".
std::string Describe(const ServerInfo& server);

// Maps a device command's result to an exit code and prints why it failed.
// `decodes`: the command decodes the reply, so -2 means the reply could not
// be understood (ReadDeviceConfig); elsewhere -2 is a bad argument.
int CommandFailure(Context& ctx, int result, const ServerInfo& server, std::string_view what,
                   bool decodes);

// Every print server that answers, as the wizard lists them. False when the
// search failed.
bool SearchAll(std::vector<ServerInfo>& servers);

// Searches for print servers: all of them, or, with a `query`, until the one
// it names by identifier or MAC address has answered. Returns 0 with
// `servers` filled, or the exit code (message printed).
int Discover(Context& ctx, std::vector<ServerInfo>& servers, std::string_view query = {});

// Searches and picks the print server named by options.server. The search
// runs first and alone: it puts the print servers into the device table that
// every later request goes through. A server named by identifier or MAC
// address is unique, so the search ends at its answer; a name or an IP
// address may fit several, and only the full search can tell.
int Resolve(Context& ctx, ServerInfo& server);

// Picks the print server `query` names among `servers` (message printed when
// none or several fit).
int Pick(Context& ctx, const std::vector<ServerInfo>& servers, const std::string& query,
         ServerInfo& server);

// The setting commands (setup_commands.cpp), run after the protocol library
// has started.
int RunSetWireless(Context& ctx);
int RunSetAddress(Context& ctx);
int RunSetRegion(Context& ctx);
int RunSetup(Context& ctx);

}  // namespace cli
