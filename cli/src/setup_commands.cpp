// The setting commands: set-wireless, set-address, set-region and setup. Each
// runs the wizard's own steps (setup/) against one print server after
// another: the input is checked before anything is sent, the settings are
// read, changed as the pages change them, written, and waited for as the
// wizard waits. What a print server was already given when a step fails is
// reported with the failure.
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stop_token>

#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "cli/passphrase.h"
#include "cli/progress.h"
#include "command_support.h"
#include "device/device_commands.h"
#include "hostnet/host_network.h"
#include "hostnet/icmp_echo.h"
#include "hostnet/linux_host_network.h"
#include "psi/psi.h"
#include "resources/message_texts.h"
#include "setup/save_work.h"
#include "setup/setup_state.h"
#include "setup/verify_work.h"
#include "cli/setup_config.h"

namespace cli {

namespace {

// What happened at one print server.
struct ServerReport {
  std::string query;
  ServerInfo server;
  bool found = false;
  int code = kExitOk;
  std::vector<std::string> written;  // "wireless", "address", in order
  std::optional<bool> link;
  std::string address;  // the print server's address at the end, when known
  bool addressPending = false;
  std::string error;    // one line; empty on success
  int messageId = 0;    // the wizard's message for the failure, 0 for none
  std::string message;  // its text as the wizard shows it
  std::vector<std::string> warnings;
  std::vector<std::string> requests;  // --dry-run: what would be sent, secrets masked
  std::vector<std::string> then;      // --dry-run: the waits that would follow
};

void SetMessage(ServerReport& report, int id) {
  const char* text = texts::WizardString(id);
  report.messageId = id;
  report.message = text ? text : "";
}

int Failed(ServerReport& report, int code, std::string error, int messageId = 0) {
  report.code = code;
  report.error = std::move(error);
  if (messageId != 0) {
    SetMessage(report, messageId);
    report.error += ": " + OneLineMessage(report.message);
  }
  return code;
}

// The exit code and a short reason for a device command's failure;
// `failure` says what the print server did not do ("did not take the
// address settings").
int CommandFailed(ServerReport& report, int result, const std::string& failure, bool decodes) {
  switch (result) {
    case COMMAND_DEVICE_NOT_FOUND:
      return Failed(report, kExitNotFound, "the print server is no longer known; search again");
    case COMMAND_FAILED:
    case COMMAND_NETWORK_ERROR:
      return Failed(report, kExitNoAnswer, "the print server " + failure);
    case COMMAND_BAD_ARGUMENT:
      if (decodes) return Failed(report, kExitBadReply, "its settings reply cannot be decoded");
      [[fallthrough]];
    default:
      return Failed(report, kExitFailure,
                    "the print server " + failure + " (code " + std::to_string(result) + ")");
  }
}

std::string SaveLabel(SaveStep step, int attempt) {
  switch (step) {
    case SaveStep::Writing:
      return "Writing the wireless settings...";
    case SaveStep::Applying:
      return "Applying the wireless settings...";
    case SaveStep::WaitingForLink:
      return "Waiting for the wireless link (" + std::to_string(attempt) + " of " +
             std::to_string(kLinkQuestions) + ")...";
    case SaveStep::RenewingLeases:
      return "Renewing this PC's DHCP leases...";
    case SaveStep::WaitingForAddress:
      return "Waiting for an address (" + std::to_string(attempt) + " of " +
             std::to_string(kAddressPasses) + ")...";
  }
  return "Saving...";
}

// This PC's network side: the stand-in the caller gave, or the real one.
class Host {
 public:
  explicit Host(CliIo& io) : given_(io.host) {}
  hostnet::HostNetwork& get() {
    if (given_) return *given_;
    if (!own_) {
      hostnet::LinuxHostNetworkOptions options;
      options.timingScale = PSIGetSettings().timingScale;
      own_ = std::make_unique<hostnet::LinuxHostNetwork>(options);
    }
    return *own_;
  }

 private:
  hostnet::HostNetwork* given_;
  std::unique_ptr<hostnet::LinuxHostNetwork> own_;
};

struct Runner {
  Context& ctx;
  Host host;
  const SetupFlags& flags;

  bool dryRun() const { return flags.dryRun; }

  // The wireless group (with the region) written as the security page's save
  // step writes it, and waited for as it waits. 0 when the link came up.
  int Save(SetupState& state, ServerReport& report) {
    if (dryRun()) {
      report.requests.push_back(BuildWirelessRequest(MaskedSecrets(state.deviceConfig)));
      report.requests.emplace_back(kApplySettingsRequest);
      report.then.push_back("9202:\\r\\n until \"connect ready\", at most " +
                            std::to_string(kLinkQuestions) + " times");
      if (flags.renewLeases) report.then.push_back("this PC's DHCP leases renewed");
      report.then.push_back("up to " + std::to_string(kAddressPasses) +
                            " passes of 9107:\\r\\n, 9206:\\r\\n and 9100:\\r\\n until the print "
                            "server has an address");
      return kExitOk;
    }
    SaveStep reached = SaveStep::Writing;
    int result = 0;
    {
      ProgressIndicator progress(ctx.io.err, ctx.io.errIsTerminal, SaveLabel(reached, 1));
      const SaveObserver observer = [&](SaveStep step, int attempt) {
        reached = step;
        progress.setLabel(SaveLabel(step, attempt));
      };
      result = SaveWorker(state, flags.renewLeases ? &host.get() : nullptr, std::stop_token{},
                          observer);
    }
    if (reached != SaveStep::Writing) report.written.push_back("wireless");
    if (result == kSaveNoLink) {
      report.link = false;
      SetMessage(report, texts::IDS_NO_LINK);
      // The question that ends the wizard's text has no answer here.
      const auto question = report.message.rfind("\r\n\r\n\r\n");
      if (question != std::string::npos) report.message.resize(question);
      return Failed(report, kExitNoLink,
                    "the print server never reported a wireless link: " +
                        OneLineMessage(report.message));
    }
    if (result != COMMAND_OK) {
      const std::string failure =
          reached == SaveStep::Writing    ? "did not take the wireless settings"
          : reached == SaveStep::Applying ? "took the wireless settings but did not apply them"
                                          : "stopped answering while its link and address were "
                                            "waited for";
      CommandFailed(report, result, failure, reached == SaveStep::WaitingForAddress);
      SetMessage(report, texts::IDS_NO_ANSWER);
      return report.code;
    }
    report.link = true;
    state.wirelessSaved = true;
    report.address = state.deviceConfig.ipAddress;
    report.addressPending = state.addressPending;
    return kExitOk;
  }

  // The address group written after the verification page's checks; with
  // DHCP on there is no fixed address to check, as after a save whose link
  // never came up.
  int WriteAddress(SetupState& state, const AddressChoice& choice, ServerReport& report) {
    ApplyAddress(state.deviceConfig, choice);
    state.wirelessSaved = !choice.dhcp;
    std::optional<VerifyCheck> refused;
    VerifyNotices notices;
    notices.adapterError = [&report](const std::string& text) {
      report.warnings.push_back("this PC's adapters cannot be read: " + text);
    };
    notices.pingUnavailable = [&report] {
      report.warnings.push_back(std::string(hostnet::kIcmpOpenFailureText) +
                                " (no host was asked whether it uses the address)");
    };
    notices.checkFailed = [&refused](VerifyCheck check) { refused = check; };
    bool taken = false;
    notices.settingsTaken = [&taken] { taken = true; };

    int result = 0;
    {
      ProgressIndicator progress(ctx.io.err, ctx.io.errIsTerminal,
                                 dryRun() ? "Checking the address..."
                                          : "Checking and writing the address...");
      if (dryRun()) {
        result = state.wirelessSaved ? VerifyAddress(state, host.get(), notices, {}) : 0;
      } else {
        result = VerifyWorker(state, host.get(), notices, std::stop_token{});
      }
    }
    for (const auto& warning : report.warnings)
      ctx.io.err << kProgram << ": warning: " << SanitizeForTerminal(warning) << '\n';
    if (result == kVerifyOutsidePcNetworks)
      return Failed(report, kExitOtherNetwork,
                    state.deviceConfig.ipAddress + " is outside this PC's networks; not written",
                    texts::IDS_OTHER_SUBNET);
    if (result == kVerifyAddressUnusable) {
      const bool taken = refused == VerifyCheck::AddressFree;
      return Failed(report, taken ? kExitAddressInUse : kExitOtherNetwork,
                    taken ? "another host answers at " + state.deviceConfig.ipAddress +
                                "; not written"
                          : state.deviceConfig.ipAddress +
                                " is outside this PC's networks; not written",
                    texts::IDS_ADDRESS_INVALID);
    }
    if (dryRun()) {
      report.requests.push_back(BuildAddressRequest(state.deviceConfig));
      report.requests.emplace_back(kApplySettingsRequest);
      return kExitOk;
    }
    if (taken) report.written.push_back("address");
    if (result != COMMAND_OK) {
      CommandFailed(report, result,
                    taken ? "took the address settings but did not apply them"
                          : "did not take the address settings",
                    false);
      SetMessage(report, texts::IDS_NO_ANSWER);
      return report.code;
    }
    report.address = state.deviceConfig.ipAddress;
    return kExitOk;
  }

  // Everything asked of one print server, in the wizard's order: region and
  // wireless settings, then the address.
  void RunOne(const ServerRequest& request, const Secrets& secrets, ServerReport& report) {
    DeviceConfig config;
    int read = 0;
    {
      ProgressIndicator progress(ctx.io.err, ctx.io.errIsTerminal, "Reading the settings...");
      read = ReadDeviceConfig(report.server.identifier, config);
    }
    if (read != COMMAND_OK) {
      CommandFailed(report, read, "did not answer the request for its settings", true);
      return;
    }
    SetupState state;
    state.selectedDeviceId = report.server.identifier;
    state.selectedAddress = report.server.address;
    state.deviceConfig = std::move(config);
    report.address = state.deviceConfig.ipAddress;

    if (request.wireless || request.regionCode) {
      if (request.wireless) ApplyWireless(state.deviceConfig, *request.wireless, secrets);
      if (request.regionCode) {
        state.regionCode = *request.regionCode;
        ApplyRegion(state.deviceConfig, *request.regionCode);
      }
      if (Save(state, report) != kExitOk) return;
    }
    if (!request.address) {
      if (!dryRun() && state.deviceConfig.ipAddress == kNoAddress) {
        report.addressPending = state.addressPending;
        Failed(report, kExitNoAddress, "the print server has no address yet",
               state.addressPending ? texts::IDS_ADDRESS_PENDING : texts::IDS_NO_DHCP_SERVER);
      }
      return;
    }
    const AddressChoice& choice = *request.address;
    if (dryRun() && (request.wireless || request.regionCode) && !choice.address && !choice.dhcp) {
      // The address is the one the print server obtains on its new network,
      // which only the save can tell.
      DeviceConfig shown = state.deviceConfig;
      ApplyAddress(shown, choice);
      shown.ipAddress = "<obtained by DHCP>";
      if (!choice.mask) shown.subnetMask = "<obtained by DHCP>";
      report.requests.push_back(BuildAddressRequest(shown));
      report.requests.emplace_back(kApplySettingsRequest);
      report.then.push_back("the address obtained checked as set-address checks it");
      return;
    }
    // Joined but still without an address: only an address given can go on;
    // keeping DHCP would leave a print server nobody can reach, reported as set up.
    if (!dryRun() && (request.wireless || request.regionCode) && !choice.address &&
        state.deviceConfig.ipAddress == kNoAddress) {
      report.addressPending = state.addressPending;
      Failed(report, kExitNoAddress, "the print server has no address yet; give --address",
             state.addressPending ? texts::IDS_ADDRESS_PENDING : texts::IDS_NO_DHCP_SERVER);
      return;
    }
    WriteAddress(state, choice, report);
  }
};

Json ReportJson(const ServerReport& report, bool dryRun) {
  Json out = Json::object();
  out["server"] = report.found ? ServerJson(report.server) : Json(report.query);
  out["result"] = report.code == kExitOk ? "ok" : "failed";
  out["exitCode"] = report.code;
  if (dryRun) {
    out["dryRun"] = true;
    out["requests"] = report.requests;
    out["then"] = report.then;
  } else {
    out["written"] = report.written;
    out["link"] = report.link ? Json(*report.link) : Json(nullptr);
    out["address"] = report.address.empty() ? Json(nullptr) : Json(report.address);
    out["addressPending"] = report.addressPending;
  }
  out["warnings"] = report.warnings;
  out["error"] = report.error.empty() ? Json(nullptr) : Json(report.error);
  out["messageId"] = report.messageId == 0 ? Json(nullptr) : Json(report.messageId);
  out["message"] = report.message.empty() ? Json(nullptr) : Json(report.message);
  return out;
}

std::string WrittenText(const ServerReport& report) {
  std::string text;
  for (const auto& group : report.written)
    text += (text.empty() ? "" : ", ") + group + " settings";
  return text.empty() ? "nothing" : text;
}

void PrintReport(Context& ctx, const ServerReport& report, bool dryRun) {
  const std::string who = report.found ? Describe(report.server) : "'" + report.query + "'";
  if (report.code != kExitOk) {
    std::string line = who + ": " + report.error;
    if (!dryRun && report.found) line += " (already written: " + WrittenText(report) + ")";
    Fail(ctx, report.code, line);
  }
  if (ctx.options.json) return;
  if (dryRun) {
    if (report.requests.empty()) return;
    ctx.io.out << SanitizeForTerminal(who) << ": dry run, nothing written; would send:\n";
    for (const auto& request : report.requests) ctx.io.out << "  " << RequestText(request) << '\n';
    for (const auto& step : report.then) ctx.io.out << "  then " << step << '\n';
    return;
  }
  if (report.code != kExitOk) return;
  std::string line = who + ": " + WrittenText(report) + " written";
  if (report.link) line += *report.link ? ", wireless link up" : ", no wireless link";
  if (!report.address.empty()) line += ", address " + report.address;
  ctx.io.out << SanitizeForTerminal(line) << '\n';
}

// Checks and secrets of every request before anything is sent; the secrets
// come once from the file a request names or from standard input / a prompt.
int Prepare(Context& ctx, std::vector<ServerRequest>& requests, std::vector<Secrets>& secrets,
            int usageCode) {
  for (auto& request : requests) {
    if (auto refusal = CheckChoices(request, usageCode))
      return Fail(ctx, refusal->code, request.server + ": " + refusal->text);
  }
  // One read per source: a file may serve several print servers, and so may
  // standard input, as long as they all take the same kind of secret.
  std::map<std::string, std::pair<SecretKind, std::vector<std::string>>> read;
  secrets.assign(requests.size(), Secrets{});
  struct WipeAll {
    std::map<std::string, std::pair<SecretKind, std::vector<std::string>>>& read;
    ~WipeAll() {
      for (auto& [source, entry] : read)
        for (auto& line : entry.second) WipeSecret(line);
    }
  } wipe{read};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const ServerRequest& request = requests[i];
    if (!request.wireless) continue;
    const SecretKind kind = SecretKindFor(*request.wireless);
    if (kind == SecretKind::None) continue;
    auto found = read.find(request.secretFile);
    if (found == read.end()) {
      std::vector<std::string> lines;
      if (request.secretFile.empty()) {
        lines = ReadSecretLines(kind, ctx.io.in, ctx.io.inIsTerminal ? ctx.io.inFd : -1,
                                ctx.io.err);
      } else {
        std::ifstream file(request.secretFile, std::ios::binary);
        if (!file) return Fail(ctx, usageCode, "cannot read the secret file " + request.secretFile);
        lines = ReadSecretLines(kind, file, -1, ctx.io.err);
      }
      found = read.emplace(request.secretFile, std::make_pair(kind, std::move(lines))).first;
    } else if (found->second.first != kind) {
      return Fail(ctx, usageCode,
                  request.server + ": takes another kind of secret than a print server before "
                                   "it from the same source; give each its own secret file");
    }
    std::vector<std::string> lines = found->second.second;
    if (auto refusal = MakeSecrets(*request.wireless, lines, secrets[i]))
      return Fail(ctx, refusal->code, request.server + ": " + refusal->text);
  }
  return kExitOk;
}

// Runs every request, one print server after another, and reports each.
int RunRequests(Context& ctx, std::vector<ServerRequest>& requests, int usageCode) {
  std::vector<Secrets> secrets;
  if (const int code = Prepare(ctx, requests, secrets, usageCode); code != kExitOk) return code;

  // One search finds them all; a single one named by identifier or MAC
  // address ends it early.
  std::vector<ServerInfo> servers;
  const std::string query = requests.size() == 1 ? requests.front().server : std::string();
  if (const int code = Discover(ctx, servers, query); code != kExitOk) return code;

  Runner runner{ctx, Host(ctx.io), ctx.options.setup};
  std::vector<ServerReport> reports(requests.size());
  int first = kExitOk;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    ServerReport& report = reports[i];
    report.query = requests[i].server;
    std::ostringstream quiet;  // Pick's message goes into the report instead
    CliIo io{ctx.io.in, ctx.io.out, quiet};
    Context pickCtx{io, ctx.options};
    report.code = Pick(pickCtx, servers, requests[i].server, report.server);
    if (report.code != kExitOk) {
      std::string why = quiet.str();
      const std::string prefix = std::string(kProgram) + ": ";
      if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
      while (!why.empty() && why.back() == '\n') why.pop_back();
      report.error = why;
    } else {
      report.found = true;
      runner.RunOne(requests[i], secrets[i], report);
    }
    PrintReport(ctx, report, ctx.options.setup.dryRun);
    if (first == kExitOk) first = report.code;
  }
  if (ctx.options.json) {
    if (requests.size() == 1 && ctx.options.setup.config.empty()) {
      ctx.io.out << DumpJson(ReportJson(reports.front(), ctx.options.setup.dryRun));
    } else {
      Json list = Json::array();
      for (const auto& report : reports) list.push_back(ReportJson(report, ctx.options.setup.dryRun));
      ctx.io.out << DumpJson(Json{{"servers", list}});
    }
  }
  return first;
}

// The requests the flags describe, one per SERVER. Returns 0 or the usage
// exit code (message printed).
int RequestsFromFlags(Context& ctx, bool wireless, bool region, bool address,
                      std::vector<ServerRequest>& requests) {
  const SetupFlags& f = ctx.options.setup;
  ServerRequest base;
  base.secretFile = f.secretFile;
  if (!f.region.empty()) {
    base.regionCode = RegionFromText(f.region);
    if (!base.regionCode) return Fail(ctx, kExitUsage, "unknown region '" + f.region + "'");
  } else if (region) {
    return Fail(ctx, kExitUsage, "--region is required");
  }
  if (wireless) {
    WirelessChoice choice;
    choice.ssid = f.ssid;
    const auto kind = SecurityKindFromName(f.security);
    if (!kind) return Fail(ctx, kExitUsage, "unknown security '" + f.security + "'");
    choice.security = *kind;
    choice.authType = f.auth == "shared" ? kAuthSharedKey : kAuthOpenSystem;
    choice.defaultKeyIndex = f.defaultKey - 1;
    choice.generateKeys = f.generateKeys;
    if (choice.generateKeys && choice.security != SecurityKind::Wep64 &&
        choice.security != SecurityKind::Wep128)
      return Fail(ctx, kExitUsage, "--generate-keys is for wep64 and wep128");
    base.wireless = choice;
  }
  if (address) {
    AddressChoice choice;
    choice.dhcp = f.dhcp == "on";
    if (choice.dhcp && (!f.address.empty() || !f.mask.empty()))
      return Fail(ctx, kExitUsage, "--dhcp on takes no --address or --mask");
    if (!f.address.empty()) choice.address = f.address;
    if (!f.mask.empty()) choice.mask = f.mask;
    choice.name = f.name;
    base.address = choice;
  }
  std::vector<std::string> names = f.servers;
  if (!f.server.empty()) names.push_back(f.server);
  for (const auto& server : names) {
    ServerRequest request = base;
    request.server = server;
    requests.push_back(std::move(request));
  }
  if (address && requests.size() > 1 && !f.address.empty())
    return Fail(ctx, kExitUsage, "one --address cannot serve several print servers");
  return kExitOk;
}

}  // namespace

int RunSetWireless(Context& ctx) {
  std::vector<ServerRequest> requests;
  if (const int code = RequestsFromFlags(ctx, true, false, false, requests); code != kExitOk)
    return code;
  return RunRequests(ctx, requests, kExitUsage);
}

int RunSetAddress(Context& ctx) {
  const SetupFlags& f = ctx.options.setup;
  if (f.dhcp != "on" && f.address.empty())
    return Fail(ctx, kExitUsage, "--address is required unless --dhcp on");
  std::vector<ServerRequest> requests;
  if (const int code = RequestsFromFlags(ctx, false, false, true, requests); code != kExitOk)
    return code;
  return RunRequests(ctx, requests, kExitUsage);
}

int RunSetRegion(Context& ctx) {
  std::vector<ServerRequest> requests;
  if (const int code = RequestsFromFlags(ctx, false, true, false, requests); code != kExitOk)
    return code;
  return RunRequests(ctx, requests, kExitUsage);
}

int RunSetup(Context& ctx) {
  const SetupFlags& f = ctx.options.setup;
  std::vector<ServerRequest> requests;
  if (!f.config.empty()) {
    std::string error;
    if (!LoadSetupConfig(f.config, requests, error)) return Fail(ctx, kExitBadConfig, error);
    return RunRequests(ctx, requests, kExitBadConfig);
  }
  if (f.servers.empty()) return Fail(ctx, kExitUsage, "name a print server or give --config");
  if (f.ssid.empty()) return Fail(ctx, kExitUsage, "--ssid is required");
  if (const int code = RequestsFromFlags(ctx, true, true, true, requests); code != kExitOk)
    return code;
  return RunRequests(ctx, requests, kExitUsage);
}

}  // namespace cli
