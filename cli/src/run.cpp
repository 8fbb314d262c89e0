#include "cli/run.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/add_queue.h"
#include "cli/exit_codes.h"
#include "cli/firewall_run.h"
#include "cli/output.h"
#include "cli/passphrase.h"
#include "cli/progress.h"
#include "cli/views.h"
#include "command_support.h"
#include "device/device_commands.h"
#include "device/survey.h"
#include "device/svpjlut.h"
#include "device/wep_keys.h"
#include "psi/psi.h"
#include "setup/survey_work.h"

namespace cli {

namespace {

constexpr int kPrinterPorts[] = {1, 2};

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Starts the protocol library for the commands that talk to print servers and
// shuts it down again however the command ends.
class PsiSession {
 public:
  PsiSession() : failed_(PSIInit(TRANSPORT_IP, 20) != 0) {}
  ~PsiSession() { PSICleanup(); }
  PsiSession(const PsiSession&) = delete;
  PsiSession& operator=(const PsiSession&) = delete;
  bool failed() const { return failed_; }

 private:
  bool failed_;
};

// The protocol settings: defaults, then the SKYVALE_* environment, then the
// command line. Returns 0 or the usage exit code (message printed).
int ApplySettings(Context& ctx) {
  PSISetSettings(PsiSettings{});
  if (!PSILoadSettingsFromEnvironment()) {
    return Fail(ctx, kExitUsage,
                "cannot use the environment: one of SKYVALE_PSI_PORT, SKYVALE_PSI_BROADCAST, "
                "SKYVALE_PSI_LOCAL_ADDRESSES, SKYVALE_TIMING_SCALE is not valid");
  }
  PsiSettings settings = PSIGetSettings();
  const Options& o = ctx.options;
  if (o.port) settings.udpPort = static_cast<std::uint16_t>(*o.port);
  if (o.broadcast) settings.broadcastAddress = *o.broadcast;
  if (!o.localAddresses.empty()) settings.localAddresses = o.localAddresses;
  if (o.timingScale) settings.timingScale = *o.timingScale;
  PSISetSettings(settings);
  return kExitOk;
}

}  // namespace

int Fail(Context& ctx, int code, const std::string& message) {
  ctx.io.err << kProgram << ": " << SanitizeForTerminal(message) << '\n' << std::flush;
  return code;
}

std::string Describe(const ServerInfo& server) {
  return server.identifier + (server.name.empty() ? "" : " (" + server.name + ")");
}

int CommandFailure(Context& ctx, int result, const ServerInfo& server, std::string_view what,
                   bool decodes) {
  const std::string who = "print server " + Describe(server);
  switch (result) {
    case COMMAND_DEVICE_NOT_FOUND:
      return Fail(ctx, kExitNotFound, who + " is no longer known; search again");
    case COMMAND_FAILED:
    case COMMAND_NETWORK_ERROR:
      return Fail(ctx, kExitNoAnswer, who + " did not answer " + std::string(what));
    case COMMAND_BAD_ARGUMENT:
      if (decodes) {
        return Fail(ctx, kExitBadReply,
                    who + " sent a reply to " + std::string(what) + " that cannot be decoded");
      }
      [[fallthrough]];
    default:
      return Fail(ctx, kExitFailure,
                  std::string(what) + " failed (code " + std::to_string(result) + ")");
  }
}

namespace {

// Text of a 20-byte field of the protocol library: up to its first zero byte.
std::string FieldText(const char* field) {
  return std::string(field, strnlen(field, kPsiTextSize));
}

// The search that ends as soon as the print server that `query` names by its
// identifier or MAC address has answered; for any other query (or when that
// server stays silent) it runs its full course. False when it failed.
bool SearchFor(std::string_view query, std::vector<ServerInfo>& servers) {
  try {
    constexpr std::size_t kArrayBytes = std::size_t{kPsiMaxDevices} * kPsiTextSize;
    std::vector<char> ids(kArrayBytes), names(kArrayBytes), addresses(kArrayBytes),
        localAddresses(kArrayBytes);
    int count = 0;
    const auto named = [query](const DeviceEntry& heard) {
      return NamesByHardwareAddress(ServerInfo{FieldText(heard.deviceId), {}, {}}, query);
    };
    PSIFindDevicesUntil(named, ids.data(), names.data(), addresses.data(), localAddresses.data(),
                        &count);
    servers.clear();
    for (int i = 0; i < std::clamp(count, 0, kPsiMaxDevices); ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * kPsiTextSize;
      servers.push_back({FieldText(ids.data() + at), FieldText(names.data() + at),
                         FieldText(addresses.data() + at)});
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool SearchAll(std::vector<ServerInfo>& servers) {
  std::vector<std::string> ids, names, addresses, models;
  if (!ListPrintServers(ids, names, addresses, models)) return false;
  servers.clear();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    servers.push_back({ids[i], i < names.size() ? names[i] : std::string(),
                       i < addresses.size() ? addresses[i] : std::string()});
  }
  return true;
}

int Discover(Context& ctx, std::vector<ServerInfo>& servers, std::string_view query) {
  if (ctx.firewall) ctx.firewall->BeforeSearch();
  bool ok = false;
  {
    ProgressIndicator progress(ctx.io.err, ctx.io.errIsTerminal, "Searching for print servers...");
    ok = query.empty() ? SearchAll(servers) : SearchFor(query, servers);
  }
  if (!ok) return Fail(ctx, kExitFailure, "the search for print servers failed");
  if (servers.empty() && ctx.firewall) ctx.firewall->AfterSilentSearch();
  return kExitOk;
}

int Resolve(Context& ctx, ServerInfo& server) {
  std::vector<ServerInfo> servers;
  if (const int code = Discover(ctx, servers, ctx.options.server); code != kExitOk) return code;
  return Pick(ctx, servers, ctx.options.server, server);
}

int Pick(Context& ctx, const std::vector<ServerInfo>& servers, const std::string& query,
         ServerInfo& server) {
  const Resolution resolution = ResolveServer(servers, query);
  switch (resolution.outcome) {
    case Resolution::kFound:
      server = servers[resolution.matches.front()];
      return kExitOk;
    case Resolution::kAmbiguous: {
      std::string ids;
      for (std::size_t index : resolution.matches) {
        ids += (ids.empty() ? "" : ", ") + servers[index].identifier;
      }
      return Fail(ctx, kExitAmbiguous,
                  Quoted(query) + " matches " +
                      std::to_string(resolution.matches.size()) + " print servers (" + ids +
                      "); name one by its identifier");
    }
    case Resolution::kNotFound:
      break;
  }
  const std::size_t count = servers.size();
  return Fail(ctx, kExitNotFound,
              "no print server " + Quoted(query) + " answered the search (" +
                  (count == 0 ? std::string("none answered")
                              : std::to_string(count) + (count == 1 ? " other answered"
                                                                    : " others answered")) +
                  ")");
}

namespace {

// A listing as a table, or as a JSON array with --json.
template <typename Item>
void PrintList(Context& ctx, const std::vector<Item>& items,
               const std::vector<std::string>& headers,
               std::vector<std::string> (*row)(const Item&), Json (*toJson)(const Item&)) {
  if (ctx.options.json) {
    Json list = Json::array();
    for (const auto& item : items) list.push_back(toJson(item));
    ctx.io.out << DumpJson(list);
    return;
  }
  std::vector<std::vector<std::string>> rows;
  for (const auto& item : items) rows.push_back(row(item));
  ctx.io.out << FormatTable(headers, rows);
}

int RunDiscover(Context& ctx) {
  std::vector<ServerInfo> servers;
  if (const int code = Discover(ctx, servers); code != kExitOk) return code;
  PrintList(ctx, servers, ServerHeaders(), ServerRow, ServerJson);
  if (servers.empty() && !ctx.options.json) {
    ctx.io.err << "No print server answered the search.\n";
  }
  return kExitOk;
}

int RunShow(Context& ctx) {
  ServerInfo server;
  if (const int code = Resolve(ctx, server); code != kExitOk) return code;
  DeviceConfig config;
  int result = 0;
  {
    ProgressIndicator progress(ctx.io.err, ctx.io.errIsTerminal, "Reading the settings...");
    result = ReadDeviceConfig(server.identifier, config);
  }
  if (result != COMMAND_OK) {
    return CommandFailure(ctx, result, server, "the request for its settings", true);
  }
  const std::vector<SettingItem> items = DescribeSettings(config, ctx.options.showSecrets);
  if (ctx.options.json) {
    Json settings = Json::object();
    for (const auto& item : items) {
      settings[item.field] = Json{{"key", item.key}, {"label", item.label}, {"value", item.value}};
    }
    ctx.io.out << DumpJson(Json{{"server", ServerJson(server)}, {"settings", settings}});
    return kExitOk;
  }
  std::vector<std::vector<std::string>> rows;
  for (const auto& item : items) rows.push_back({item.key, item.label, item.text});
  ctx.io.out << FormatTable({"Key", "Setting", "Value"}, rows);
  return kExitOk;
}

int RunSurvey(Context& ctx) {
  ServerInfo server;
  if (const int code = Resolve(ctx, server); code != kExitOk) return code;
  std::vector<SurveyEntry> entries;
  int result = 0;
  {
    ProgressIndicator progress(ctx.io.err, ctx.io.errIsTerminal, "Running the site survey...");
    // The wireless network page's survey: the print server is given time to
    // scan, and a scan that saw nothing is repeated before the list is taken
    // as empty.
    SetupState state;
    state.selectedDeviceId = server.identifier;
    result = SurveyWorker(state, entries, std::stop_token{});
  }
  if (result != COMMAND_OK) {
    return CommandFailure(ctx, result, server, "the site survey or the request for its list",
                          true);
  }
  entries = SortBySignal(std::move(entries));
  PrintList(ctx, entries, SurveyHeaders(), SurveyRow, SurveyJson);
  if (entries.empty() && !ctx.options.json) {
    ctx.io.err << "The print server found no wireless network.\n";
  }
  return kExitOk;
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                           text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

// The model query's failure as a short note for the port's row, and the exit
// code it stands for.
std::pair<std::string, int> ModelFailure(int result) {
  switch (result) {
    case kProbeStatus1:
    case kProbeStatus2:
    case kProbeStatus3:
      return {"printer error " + std::to_string(kProbeStatus1 - result + 1), kExitPrinterError};
    case COMMAND_DEVICE_NOT_FOUND:
      return {"print server no longer known", kExitNotFound};
    case COMMAND_FAILED:
    case COMMAND_NETWORK_ERROR:
      return {"no answer with a model", kExitNoAnswer};
    default:
      return {"model query failed, code " + std::to_string(result), kExitFailure};
  }
}

int RunPrinters(Context& ctx) {
  ServerInfo server;
  if (const int code = Resolve(ctx, server); code != kExitOk) return code;
  // Keep the library running after the query object goes: the session owns it.
  PrinterQuery query(false);
  std::vector<PortReport> reports;
  int firstFailure = kExitOk;
  std::string firstFailureText;
  {
    ProgressIndicator progress(ctx.io.err, ctx.io.errIsTerminal, "Asking the printers...");
    std::string statusReport;
    if (const int result = query.QueryStatusText(server.identifier, statusReport);
        result != COMMAND_OK) {
      progress.finish();
      return CommandFailure(ctx, result, server, "the printer status request", false);
    }
    for (const int port : kPrinterPorts) {
      PortReport report;
      report.port = port;
      report.status = WithoutTrailingBlanks(ParsePrinterStatus(port, statusReport));
      PrinterInfo info;
      const int result = query.GetPrinterModel(server.identifier, port, info);
      if (result == COMMAND_OK) {
        report.model = ReportedModel(info.model);
      } else {
        auto [note, code] = ModelFailure(result);
        report.error = note;
        if (firstFailure == kExitOk) {
          firstFailure = code;
          firstFailureText = "LPT" + std::to_string(port) + " of print server " +
                             Describe(server) + ": " + note;
        }
      }
      reports.push_back(std::move(report));
    }
  }
  PrintList(ctx, reports, PortHeaders(), PortRow, PortJson);
  if (firstFailure != kExitOk) return Fail(ctx, firstFailure, firstFailureText);
  return kExitOk;
}

int RunWepKeys(Context& ctx) {
  std::optional<std::string> passphrase =
      ctx.io.inIsTerminal ? ReadPassphraseFromTerminal(ctx.io.inFd, ctx.io.err, "Passphrase: ")
                          : ReadPassphraseLine(ctx.io.in);
  if (!passphrase) {
    return Fail(ctx, kExitBadInput,
                "no passphrase: give it on standard input (it is never taken from the command "
                "line)");
  }
  if (const std::string problem = CheckPassphrase(*passphrase); !problem.empty()) {
    WipeSecret(*passphrase);
    return Fail(ctx, kExitBadInput, problem);
  }
  // Keys made elsewhere for this passphrase come from its Windows-1252 bytes.
  std::string bytes;
  const bool convertible = PassphraseBytesForKeys(*passphrase, bytes);
  WipeSecret(*passphrase);
  if (!convertible) {
    return Fail(ctx, kExitBadInput,
                "the passphrase holds a character outside the Western European (Windows-1252) "
                "set, from which WEP keys are made; use other characters");
  }
  std::vector<std::string> keys;
  if (ctx.options.wep128) {
    std::string key;
    const bool derived = DeriveWep128Key(bytes, key);
    WipeSecret(bytes);
    if (!derived) {
      return Fail(ctx, kExitFailure,
                  "the 128-bit key cannot be made here: this system's crypto library refuses "
                  "MD5 (a FIPS-only setting?)");
    }
    keys.push_back(std::move(key));
  } else {
    for (auto& key : DeriveWep64Keys(bytes)) keys.push_back(std::move(key));
    WipeSecret(bytes);
  }

  if (ctx.options.json) {
    Json list = Json::array();
    for (const auto& key : keys) list.push_back(key);
    ctx.io.out << DumpJson(Json{{"bits", ctx.options.wep128 ? 128 : 64}, {"keys", list}});
  } else {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      rows.push_back({ctx.options.wep128 ? "1-4" : std::to_string(i + 1), keys[i]});
    }
    ctx.io.out << FormatTable({"Key", ctx.options.wep128 ? "WEP 128 bit" : "WEP 64 bit"}, rows);
  }
  for (auto& key : keys) WipeSecret(key);
  return kExitOk;
}

std::string ExitCodeHelp() {
  std::string text = "Exit codes:\n";
  for (int code = kExitOk; code <= kLastExitCode; ++code) {
    text += "  " + std::to_string(code) + "  " + ExitCodeMeaning(static_cast<ExitCode>(code)) +
            "\n";
  }
  text +=
      "\nEnvironment: SKYVALE_PSI_PORT, SKYVALE_PSI_BROADCAST, SKYVALE_PSI_LOCAL_ADDRESSES "
      "(comma separated), SKYVALE_TIMING_SCALE; for add-queue SKYVALE_PRINT_PORTS and CUPS_SERVER.\n"
      "The network options --port, --broadcast, --local-address and --timing-scale\n"
      "(see skyvale-cli --help) may stand before or after the command and take\n"
      "precedence over the environment; after add-queue, --port is the printer's USB port.";
  return text;
}

// CLI11's messages, made one line.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The flags of the commands that change a print server's settings.
void AddWirelessFlags(CLI::App* command, SetupFlags& f, bool required) {
  command->add_option("--ssid", f.ssid, "Wireless network name (1 to 32 bytes)")
      ->required(required);
  command
      ->add_option("--security", f.security,
                   "none, wep64, wep128 or wpa-psk; keys or passphrase come from standard input, "
                   "--secret-file or a prompt")
      ->check(CLI::IsMember({"none", "wep64", "wep128", "wpa-psk"}, CLI::ignore_case))
      ->required(required);
  command->add_option("--auth", f.auth, "WEP authentication: open (default) or shared")
      ->check(CLI::IsMember({"open", "shared"}));
  command->add_option("--default-key", f.defaultKey, "WEP default key, 1 (default) to 4")
      ->check(CLI::Range(1, 4));
  command->add_flag("--generate-keys", f.generateKeys,
                    "WEP: derive the keys from a passphrase instead of reading keys");
  command->add_option("--secret-file", f.secretFile,
                      "Read the keys or passphrase from this file (never from the command line)");
}

void AddAddressFlags(CLI::App* command, SetupFlags& f) {
  command->add_option("--address", f.address, "Fixed IPv4 address of the print server");
  command->add_option("--mask", f.mask, "Subnet mask (default: the print server's)");
  command->add_option("--name", f.name, "Print server name (at most 15 bytes)");
  command->add_option("--dhcp", f.dhcp, "on: the print server takes its address by DHCP")
      ->check(CLI::IsMember({"on", "off"}));
}

void AddCommonSettingFlags(CLI::App* command, SetupFlags& f) {
  command->add_flag("--dry-run", f.dryRun,
                    "Only search and read: print the requests that would be sent, secrets masked");
  command->add_flag("--renew-leases", f.renewLeases,
                    "After the print server joins, renew this PC's DHCP leases as the wizard does "
                    "(takes each connection down and up)");
}

void AddSettingCommands(CLI::App& app, Options& options,
                        const std::function<void(CLI::App*)>& addJson, const char* serverHelp) {
  SetupFlags& f = options.setup;
  CLI::App* wireless = app.add_subcommand(
      "set-wireless", "Write the wireless settings, then wait for the link and an address");
  addJson(wireless);
  wireless->add_option("SERVER", f.servers, serverHelp)->required();
  AddWirelessFlags(wireless, f, true);
  wireless->add_option("--region", f.region, "Region name or code (default: the print server's)");
  AddCommonSettingFlags(wireless, f);

  CLI::App* address = app.add_subcommand(
      "set-address",
      "Check an address against this PC's networks and other hosts, then write it");
  addJson(address);
  address->add_option("SERVER", f.servers, serverHelp)->required();
  AddAddressFlags(address, f);
  AddCommonSettingFlags(address, f);

  CLI::App* region = app.add_subcommand(
      "set-region", "Write the region (with the wireless settings it travels with)");
  addJson(region);
  region->add_option("SERVER", f.server, serverHelp)->required();
  region->add_option("REGION", f.region, "Region name (Japan, \"United States\", ...) or code")
      ->required();
  AddCommonSettingFlags(region, f);

  CLI::App* setup = app.add_subcommand(
      "setup", "First-time setup of one or several print servers: region, wireless, address");
  addJson(setup);
  setup->add_option("SERVER", f.servers, serverHelp);
  setup->add_option("--config", f.config, "JSON file naming the print servers and their settings");
  AddWirelessFlags(setup, f, false);
  setup->add_option("--region", f.region, "Region name or code");
  AddAddressFlags(setup, f);
  AddCommonSettingFlags(setup, f);
}

// Runs the setting command given, or returns -1 when none was.
int RunSettingCommand(CLI::App& app, Context& ctx) {
  if (app.got_subcommand("set-wireless")) return RunSetWireless(ctx);
  if (app.got_subcommand("set-address")) return RunSetAddress(ctx);
  if (app.got_subcommand("set-region")) return RunSetRegion(ctx);
  if (app.got_subcommand("setup")) return RunSetup(ctx);
  return -1;
}

}  // namespace

const char* ExitCodeMeaning(ExitCode code) {
  switch (code) {
    case kExitOk: return "success";
    case kExitFailure: return "internal failure";
    case kExitUsage: return "bad command line or SKYVALE_* environment variable";
    case kExitNotFound: return "print server not found by the search";
    case kExitNoAnswer: return "print server did not answer (or answered with an error status)";
    case kExitBadReply: return "print server's reply cannot be decoded";
    case kExitAmbiguous: return "the name or address matches several print servers";
    case kExitBadInput: return "passphrase missing, empty or longer than 32 bytes";
    case kExitPrinterError: return "a printer port reported an error";
    case kExitBadKey: return "a WEP key was refused";
    case kExitBadWpaPassphrase: return "the WPA-PSK passphrase was refused";
    case kExitBadAddress: return "the address or subnet mask was refused";
    case kExitOtherNetwork: return "the address lies outside this PC's networks; nothing written";
    case kExitAddressInUse: return "another host answers at the address; nothing written";
    case kExitNoLink: return "settings written, but the print server never reported a wireless link";
    case kExitNoAddress: return "the print server joined the wireless network but has no address";
    case kExitBadConfig: return "the config file cannot be read or holds a wrong value";
    case kExitBadQueueValue: return "the queue name or device URI was refused; nothing done";
    case kExitNoPrinterOnPort: return "no printer answers on that USB port";
    case kExitNoPrintPort: return "no print port of the print server answered";
    case kExitNoDriver: return "no driver fits the printer (give one with --driver)";
    case kExitQueueExists: return "a queue of that name exists (give --replace)";
    case kExitCupsNotRunning: return "CUPS does not answer";
    case kExitCupsNotAuthorized: return "CUPS wanted a password that was not given or refused";
    case kExitCupsRefused: return "CUPS refused a request";
    case kExitTestPageFailed: return "the queue was made, but its test page failed";
  }
  return "unknown";
}

int RunCli(int argc, const char* const argv[], CliIo& io) {
  Options options;
  CLI::App app{
      "Finds QVR4210 print servers and shows their settings, the wireless networks they see and "
      "their printers; derives WEP keys from a passphrase; sets print servers up; sets this PC "
      "up to print through them.",
      kProgram};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string(kProgram) + " " SKYVALE_VERSION);
  app.fallthrough();
  app.footer(ExitCodeHelp());

  const auto addJson = [&options](CLI::App* command) {
    command->add_flag("--json", options.json, "Print the result as JSON");
  };
  addJson(&app);
  app.add_option("--port", options.port, "UDP port of the print servers (default 34444)")
      ->check(CLI::Range(1, 65535));
  app.add_option("--broadcast", options.broadcast,
                 "Address the requests are sent to (default 255.255.255.255)")
      ->check(CLI::ValidIPV4);
  app.add_option("--local-address", options.localAddresses,
                 "Local IPv4 address to send from (repeat or separate by commas; default: every "
                 "interface that is up)")
      ->check(CLI::ValidIPV4)
      ->delimiter(',');
  app.add_option("--timing-scale", options.timingScale,
                 "Multiply every wait and time-out by this factor (default 1)")
      ->check(CLI::PositiveNumber);
  app.add_flag("--open-firewall", options.openFirewall,
               "When a firewall on this PC drops the print servers' replies, let them in until "
               "skyvale-cli ends (asks for administrator rights through pkexec)");

  const char* serverHelp = "The print server: its identifier, MAC address, IP address or name";
  CLI::App* discover = app.add_subcommand("discover", "List the print servers that answer");
  addJson(discover);
  CLI::App* show = app.add_subcommand("show", "Show every setting of a print server");
  addJson(show);
  show->add_option("SERVER", options.server, serverHelp)->required();
  show->add_flag("--show-secrets", options.showSecrets,
                 "Show the WEP keys and the WPA passphrase instead of ***");
  CLI::App* survey = app.add_subcommand(
      "survey", "Have a print server scan for wireless networks; strongest first");
  addJson(survey);
  survey->add_option("SERVER", options.server, serverHelp)->required();
  CLI::App* printers =
      app.add_subcommand("printers", "Show the model and status of the printers on both ports");
  addJson(printers);
  printers->add_option("SERVER", options.server, serverHelp)->required();
  CLI::App* wepKeys = app.add_subcommand(
      "wep-keys",
      "Derive WEP keys from a passphrase read from standard input (prompted for without echo "
      "on a terminal)");
  addJson(wepKeys);
  wepKeys->add_flag("--128", options.wep128, "Derive the 128-bit key instead of four 64-bit keys");

  AddSettingCommands(app, options, addJson, serverHelp);
  AddQueueFlags addQueueFlags;
  CLI::App* addQueue = AddAddQueueCommand(app, addQueueFlags, options.server);
  addJson(addQueue);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return app.exit(e, io.out, io.err);
    }
    io.err << kProgram << ": " << OneLine(e.what()) << " (see " << kProgram << " --help)\n";
    return kExitUsage;
  }

  Context ctx{io, options};
  try {
    if (wepKeys->parsed()) return RunWepKeys(ctx);
    if (const int code = ApplySettings(ctx); code != kExitOk) return code;
    FirewallForRun firewall(options.openFirewall, io.err,
                            FirewallForRun::SystemTools(PSIGetSettings().localAddresses));
    ctx.firewall = &firewall;
    PsiSession session;
    if (session.failed()) return Fail(ctx, kExitFailure, "the network layer could not be started");
    if (discover->parsed()) return RunDiscover(ctx);
    if (show->parsed()) return RunShow(ctx);
    if (survey->parsed()) return RunSurvey(ctx);
    if (printers->parsed()) return RunPrinters(ctx);
    if (const int code = RunSettingCommand(app, ctx); code >= 0) return code;
    if (addQueue->parsed()) return RunAddQueue(ctx, addQueueFlags);
  } catch (const std::exception& e) {
    return Fail(ctx, kExitFailure, std::string("unexpected failure: ") + e.what());
  }
  return Fail(ctx, kExitUsage, "no command given");
}

}  // namespace cli
