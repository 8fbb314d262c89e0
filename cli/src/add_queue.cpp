// skyvale-cli add-queue: a CUPS queue for the printer on one USB port of a
// print server. The steps are the port tool's (printing/queue_setup.h), run
// at once: find the print server, read its printers, probe its print ports,
// choose the driver, then ask CUPS. Everything that can be refused without
// CUPS is refused before CUPS is changed, so a failure leaves no half-made
// queue behind.
#include "cli/add_queue.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli/passphrase.h"
#include "cli/progress.h"
#include "command_support.h"
#include "device/device_commands.h"
#include "device/svpjlut.h"
#include "printing/cups_client.h"
#include "printing/device_id.h"
#include "printing/driver_choice.h"
#include "printing/print_ports.h"
#include "printing/print_server_lookup.h"
#include "printing/queue_setup.h"

namespace cli {

namespace {

// How long --test-page follows the job. Not scaled with the protocol's
// waits: CUPS's filters and backends take their own time.
constexpr std::chrono::milliseconds kTestPageLimit{120000};

using printing::CupsClient;
using printing::CupsOutcome;
using printing::CupsStatus;
using printing::DriverChoice;
using printing::DriverSource;
using printing::JobState;
using printing::JobStatus;
using printing::PrinterOnPort;
using printing::ProbeAnswer;
using printing::PrintProtocol;

constexpr const char* kPrintPortsVariable = "SKYVALE_PRINT_PORTS";

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// What add-queue learnt and did, for the text and the JSON output.
struct Report {
  ServerInfo server;
  PrinterOnPort printer;
  bool probed = false;  // false with --uri
  std::vector<ProbeAnswer> probe;
  std::string uri;
  DriverChoice driver;
  bool driverGiven = false;  // --driver
  std::string queue;
  bool makeDefault = false;  // asked for
  bool dryRun = false;
  bool existed = false;
  bool created = false;
  bool madeDefault = false;
  std::optional<int> jobId;
  std::optional<JobStatus> job;
};

// The print server as the messages name it: "PS-1A2B3C", its identifier when
// it has no name.
std::string ServerLabel(const ServerInfo& server) {
  return server.name.empty() ? server.identifier : server.name;
}

const char* ProtocolName(PrintProtocol protocol) {
  switch (protocol) {
    case PrintProtocol::kIpp: return "IPP";
    case PrintProtocol::kAppSocket: return "AppSocket";
    case PrintProtocol::kLpd: return "LPD";
  }
  return "?";
}

const char* ProtocolKey(PrintProtocol protocol) {
  switch (protocol) {
    case PrintProtocol::kIpp: return "ipp";
    case PrintProtocol::kAppSocket: return "socket";
    case PrintProtocol::kLpd: return "lpd";
  }
  return "?";
}

std::string SourceKey(const Report& report) {
  if (report.driverGiven) return "given";
  switch (report.driver.source) {
    case DriverSource::kDeviceId: return "deviceId";
    case DriverSource::kCommandSet: return "commandSet";
    case DriverSource::kEverywhere: return "everywhere";
    case DriverSource::kUserPick: return "userPick";
  }
  return "?";
}

std::string DriverWhy(const Report& report) {
  return report.driverGiven ? "given with --driver" : printing::DescribeChoice(report.driver);
}

// "IPP: connection refused; AppSocket: answered; LPD: answered".
std::string ProbeSummary(const std::vector<ProbeAnswer>& answers) {
  std::string text;
  for (const auto& answer : answers) {
    if (!text.empty()) text += "; ";
    text += std::string(ProtocolName(answer.protocol)) + ": " +
            (answer.answered ? std::string("answered") : answer.detail);
  }
  return text;
}

// The device ID as a printer sends it, for messages; the model when it has
// none.
std::string PrinterLabel(const PrinterOnPort& printer) {
  std::string text = printer.model.empty() ? "the printer" : printer.model;
  if (const std::string id = printer.deviceId.ToIeee1284(); !id.empty()) {
    text += " (device ID " + id + ")";
  }
  return text;
}

// The exit code of a CUPS failure, with CUPS's own sentence for it (which
// already says what was not done), `what` when it has none.
int CupsFailure(Context& ctx, const CupsOutcome& outcome, const std::string& what,
                const std::string& before = {}) {
  int code = kExitCupsRefused;
  switch (outcome.status) {
    case CupsStatus::kNotRunning: code = kExitCupsNotRunning; break;
    case CupsStatus::kNotAuthorized: code = kExitCupsNotAuthorized; break;
    case CupsStatus::kOk:
    case CupsStatus::kRefused:
    case CupsStatus::kNoSuchQueue:
    case CupsStatus::kNoSuchJob: break;
  }
  return Fail(ctx, code, before + (outcome.message.empty() ? what : outcome.message));
}

// SKYVALE_PRINT_PORTS is read as every other SKYVALE_* variable is: one that
// cannot be read stops the command rather than sending to ports nobody meant.
int CheckPrintPortsVariable(Context& ctx) {
  const char* text = std::getenv(kPrintPortsVariable);
  printing::PrintPortNumbers numbers;
  if (text != nullptr && !printing::ParsePrintPortNumbers(text, numbers)) {
    return Fail(ctx, kExitUsage,
                std::string("cannot use the environment: ") + kPrintPortsVariable +
                    " is not a list such as \"ipp=631,socket=9100,lpd=515\"");
  }
  return kExitOk;
}

int CheckValues(Context& ctx, const AddQueueFlags& flags) {
  std::string why;
  if (flags.name && !printing::CheckQueueName(*flags.name, &why)) {
    return Fail(ctx, kExitBadQueueValue, "the queue name " + Quoted(*flags.name) +
                                             " cannot be used: " + why);
  }
  if (flags.uri && !printing::CheckDeviceUri(*flags.uri, &why)) {
    return Fail(ctx, kExitBadQueueValue, "the device URI " + Quoted(*flags.uri) +
                                             " cannot be used: " + why);
  }
  if (flags.driver && flags.driver->empty()) {
    return Fail(ctx, kExitBadQueueValue, "the driver name is empty (`lpinfo -m` lists them)");
  }
  return CheckPrintPortsVariable(ctx);
}

// Why the printer query of a port failed, as an exit code and message.
int PortFailure(Context& ctx, const ServerInfo& server, const PrinterOnPort& printer) {
  const std::string port = "USB port " + std::to_string(printer.usbPort);
  switch (printer.result) {
    case kProbeStatus1:
    case kProbeStatus2:
    case kProbeStatus3:
      return Fail(ctx, kExitPrinterError,
                  port + " of print server " + Describe(server) + " reported printer error " +
                      std::to_string(kProbeStatus1 - printer.result + 1) +
                      (printer.status.empty() ? "" : " (" + printer.status + ")"));
    default:
      return CommandFailure(ctx, printer.result, server,
                            "the question for the printer on " + port, false);
  }
}

// The port the queue is for: the one asked for, else the first with a
// printer.
int PickPort(Context& ctx, const ServerInfo& server, const std::vector<PrinterOnPort>& printers,
             std::optional<int> wanted, PrinterOnPort& picked) {
  if (wanted) {
    const auto it = std::find_if(printers.begin(), printers.end(),
                                 [&](const PrinterOnPort& p) { return p.usbPort == *wanted; });
    if (it == printers.end()) {
      return Fail(ctx, kExitFailure,
                  "the printers of print server " + Describe(server) + " could not be read");
    }
    if (it->result != COMMAND_OK) return PortFailure(ctx, server, *it);
    if (!it->present) {
      return Fail(ctx, kExitNoPrinterOnPort,
                  "no printer answers on USB port " + std::to_string(*wanted) +
                      " of print server " + Describe(server) +
                      (it->status.empty() ? "" : " (" + it->status + ")"));
    }
    picked = *it;
    return kExitOk;
  }
  for (const auto& printer : printers) {
    if (printer.result == COMMAND_OK && printer.present) {
      picked = printer;
      return kExitOk;
    }
  }
  for (const auto& printer : printers) {
    if (printer.result != COMMAND_OK) return PortFailure(ctx, server, printer);
  }
  return Fail(ctx, kExitNoPrinterOnPort,
              "no printer answers on either USB port of print server " + Describe(server));
}

bool IsIppUri(const std::string& uri) {
  const std::string scheme = uri.substr(0, uri.find("://"));
  std::string lower;
  for (char c : scheme) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "ipp" || lower == "ipps";
}

// A question on the terminal; true only for an explicit yes.
bool AskYes(Context& ctx, const std::string& question) {
  ctx.io.err << SanitizeForTerminal(question) << " [y/N] " << std::flush;
  std::string line;
  if (!std::getline(ctx.io.in, line)) {
    ctx.io.err << '\n' << std::flush;
    return false;
  }
  std::string answer;
  for (char c : line) {
    if (c != ' ' && c != '\t' && c != '\r') {
      answer += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return answer == "y" || answer == "yes";
}

Json DeviceIdJson(const printing::DeviceId& id) {
  return Json{{"manufacturer", id.manufacturer},
              {"model", id.model},
              {"commandSet", id.commandSet},
              {"description", id.description},
              {"class", id.printerClass}};
}

Json ReportJson(const Report& r) {
  Json probe = nullptr;
  if (r.probed) {
    probe = Json::array();
    for (const auto& answer : r.probe) {
      probe.push_back(Json{{"protocol", ProtocolKey(answer.protocol)},
                           {"uri", answer.uri},
                           {"answered", answer.answered},
                           {"detail", answer.detail}});
    }
  }
  Json testPage = nullptr;
  if (r.jobId) {
    testPage = Json{{"job", *r.jobId}};
    if (r.job) {
      testPage["state"] = printing::JobStateText(r.job->state);
      testPage["reasons"] = r.job->reasons;
      testPage["printerMessage"] = r.job->printerMessage;
    }
  }
  return Json{{"server", ServerJson(r.server)},
              {"port", r.printer.usbPort},
              {"printer",
               Json{{"model", r.printer.model},
                    {"status", r.printer.status},
                    {"deviceId", DeviceIdJson(r.printer.deviceId)}}},
              {"probe", probe},
              {"uri", r.uri},
              {"driver",
               Json{{"name", r.driver.driver.name},
                    {"makeAndModel", r.driver.driver.makeAndModel},
                    {"source", SourceKey(r)},
                    {"description", DriverWhy(r)}}},
              {"queue", r.queue},
              {"default", r.dryRun ? r.makeDefault : r.madeDefault},
              {"dryRun", r.dryRun},
              {"existed", r.existed},
              {"created", r.created},
              {"replaced", r.existed && r.created},
              {"testPage", testPage}};
}

std::string QueueText(const Report& r, bool replace) {
  if (r.dryRun) {
    if (!r.existed) return r.queue + ", would be created";
    return r.queue + (replace ? ", exists, would be replaced"
                              : ", exists, would be left as it is (give --replace)");
  }
  return r.queue + (r.existed ? ", replaced" : ", created");
}

// The plan or the result as labelled lines; the texts from the print server
// and CUPS pass through SanitizeForTerminal.
void PrintText(Context& ctx, const Report& r, bool replace) {
  std::vector<std::pair<std::string, std::string>> lines;
  lines.emplace_back("Print server", Describe(r.server) + ", " + r.server.address);
  std::string printer = (r.printer.model.empty() ? std::string("a printer") : r.printer.model) +
                        " on USB port " + std::to_string(r.printer.usbPort);
  if (!r.printer.status.empty()) printer += " (" + r.printer.status + ")";
  lines.emplace_back("Printer", printer);
  if (const std::string id = r.printer.deviceId.ToIeee1284(); !id.empty()) {
    lines.emplace_back("Device ID", id);
  }
  if (r.probed) lines.emplace_back("Print ports", ProbeSummary(r.probe));
  lines.emplace_back("Device URI", r.uri);
  lines.emplace_back("Driver", r.driver.driver.name + ", " + DriverWhy(r));
  lines.emplace_back("Queue", QueueText(r, replace));
  lines.emplace_back("Default", r.dryRun ? (r.makeDefault ? "would be made the default" : "no")
                                         : (r.madeDefault ? "yes" : "no"));
  std::size_t width = 0;
  for (const auto& [label, value] : lines) width = std::max(width, label.size());
  if (r.dryRun) ctx.io.out << "Dry run: nothing is changed in CUPS.\n";
  for (const auto& [label, value] : lines) {
    ctx.io.out << label << std::string(width + 2 - label.size(), ' ')
               << SanitizeForTerminal(value) << '\n';
  }
  ctx.io.out << std::flush;
}

// A printer that stopped or reports an error: the job would wait for it
// however long the test page is followed.
bool PrinterStopped(const JobStatus& status) {
  return status.state == JobState::kStopped ||
         status.reasons.find("printer-stopped") != std::string::npos;
}

// Prints the test page and follows its job to the end, a line per change of
// state (text output only).
int RunTestPage(Context& ctx, CupsClient& client, Report& r) {
  int jobId = 0;
  if (const CupsOutcome sent = client.PrintTestPage(r.queue, jobId); !sent.ok()) {
    return CupsFailure(ctx, sent, "the test page could not be printed on queue " + Quoted(r.queue));
  }
  r.jobId = jobId;
  std::stop_source stopOnError;
  // CUPS keeps retrying a printer that does not answer, for days: a script is
  // not kept waiting for that. The job stays queued and prints when it can.
  std::jthread limit([&stopOnError](std::stop_token finished) {
    std::mutex m;
    std::condition_variable_any wake;
    std::unique_lock lock(m);
    if (!wake.wait_for(lock, finished, kTestPageLimit, [] { return false; }))
      if (!finished.stop_requested()) stopOnError.request_stop();
  });
  JobStatus status;
  // A line per state; the printer's progress messages ("Printing page 1,
  // 3% complete.") would bury them.
  std::optional<JobState> shown;
  const CupsOutcome followed = printing::FollowJob(
      client, jobId, status,
      [&](const JobStatus& seen) {
        if (!ctx.options.json && shown != seen.state) {
          ctx.io.out << "Test page: " << printing::JobStateText(seen.state) << '\n' << std::flush;
        }
        shown = seen.state;
        if (PrinterStopped(seen)) stopOnError.request_stop();
      },
      stopOnError.get_token());
  limit.request_stop();
  r.job = status;
  if (!followed.ok()) {
    return CupsFailure(ctx, followed,
                       "the state of test page job " + std::to_string(jobId) + " is not known");
  }
  const std::string job = "test page job " + std::to_string(jobId) + " on queue " +
                          Quoted(r.queue);
  const std::string printerSays =
      status.printerMessage.empty() ? "" : "; the printer says: " + status.printerMessage;
  const std::string reasons = status.reasons.empty() ? "" : " (" + status.reasons + ")";
  switch (status.state) {
    case JobState::kCompleted:
      return kExitOk;
    case JobState::kAborted:
    case JobState::kCanceled:
      return Fail(ctx, kExitTestPageFailed,
                  job + " was " + printing::JobStateText(status.state) + reasons + printerSays);
    default:
      if (!PrinterStopped(status))
        return Fail(ctx, kExitTestPageFailed,
                    job + " is still " + printing::JobStateText(status.state) + " after " +
                        std::to_string(kTestPageLimit.count() / 1000) + " s" + reasons +
                        printerSays + " (the job stays queued)");
      return Fail(ctx, kExitTestPageFailed,
                  job + " stopped: the printer reported an error" + reasons + printerSays +
                      " (the job stays queued)");
  }
}

}  // namespace

CLI::App* AddAddQueueCommand(CLI::App& app, AddQueueFlags& flags, std::string& server) {
  CLI::App* command = app.add_subcommand(
      "add-queue",
      "Set this PC up to print through a print server: a CUPS queue for the printer on one of "
      "its USB ports");
  command->add_option("SERVER", server,
                      "The print server: its identifier, MAC address, IP address or name")
      ->required();
  command
      ->add_option("--port", flags.usbPort,
                   "USB port of the printer, 1 or 2 (default: the first with a printer). The UDP "
                   "port of the search goes before the command here")
      ->check(CLI::Range(1, 2));
  command->add_option("--uri", flags.uri,
                      "Device URI to print to (socket://A:9100, lpd://A/lp1, ...) instead of the "
                      "print port that answers the probe");
  command->add_option("--driver", flags.driver,
                      "Driver as `lpinfo -m` names it, instead of the one chosen for the printer");
  command->add_option("--name", flags.name,
                      "Name of the queue (default: the print server's name and the port, "
                      "PS-1A2B3C-port1)");
  command->add_flag("--default", flags.makeDefault, "Make the queue this PC's default");
  command->add_flag("--replace", flags.replace, "Replace a queue of the same name without asking");
  command->add_flag("--test-page", flags.testPage,
                    "Print CUPS's test page on the new queue and follow it to the end");
  command->add_flag("--dry-run", flags.dryRun,
                    "Find the printer, probe and choose the driver, print the plan; change "
                    "nothing in CUPS");
  return command;
}

int RunAddQueue(Context& ctx, const AddQueueFlags& flags) {
  if (const int code = CheckValues(ctx, flags); code != kExitOk) return code;

  Report r;
  r.dryRun = flags.dryRun;
  r.makeDefault = flags.makeDefault;
  if (const int code = Resolve(ctx, r.server); code != kExitOk) return code;
  const printing::PrintServer printServer{r.server.identifier, r.server.name, r.server.address};

  std::vector<PrinterOnPort> printers;
  {
    ProgressIndicator progress(ctx.io.err, ctx.io.errIsTerminal, "Asking the printers...");
    printers = printing::ReadPrinters(printServer);
  }
  if (const int code = PickPort(ctx, r.server, printers, flags.usbPort, r.printer);
      code != kExitOk) {
    return code;
  }
  const int port = r.printer.usbPort;

  bool speaksIpp = false;
  if (flags.uri) {
    r.uri = *flags.uri;
    speaksIpp = IsIppUri(r.uri);
  } else {
    const printing::PrintPortNumbers numbers = printing::PrintPortNumbersFromEnvironment();
    {
      ProgressIndicator progress(ctx.io.err, ctx.io.errIsTerminal, "Probing the print ports...");
      r.probe = printing::ProbePrintPorts(r.server.address, port, numbers, printing::kProbeTimeout);
    }
    r.probed = true;
    r.uri = printing::PreferredUri(r.probe);
    if (r.uri.empty()) {
      const int socketPort = numbers.appSocketBase + port - 1;
      return Fail(ctx, kExitNoPrintPort,
                  "no print port of " + ServerLabel(r.server) + " answered (" +
                      ProbeSummary(r.probe) + "); give one with --uri socket://" +
                      r.server.address + ":" + std::to_string(socketPort));
    }
    speaksIpp = printing::AnsweredIpp(r.probe);
  }

  // libcups asks for a password through this callback; only a person at a
  // terminal can answer it, and the answer goes to libcups and nowhere else.
  CupsClient client;
  ProgressIndicator* activeProgress = nullptr;
  if (ctx.io.inIsTerminal && ctx.io.inFd >= 0) {
    client.SetPasswordPrompt([&ctx, &activeProgress](const std::string& prompt)
                                 -> std::optional<std::string> {
      if (activeProgress != nullptr) activeProgress->finish();
      std::string text = SanitizeForTerminal(prompt);
      if (text.empty() || text.back() != ' ') text += ' ';
      std::optional<std::string> password = ReadPassphraseFromTerminal(ctx.io.inFd, ctx.io.err, text);
      if (password && password->empty()) return std::nullopt;
      return password;
    });
  }

  if (flags.driver) {
    r.driverGiven = true;
    r.driver.driver.name = *flags.driver;
  } else {
    std::vector<printing::Driver> matching;
    std::vector<printing::Driver> all;
    {
      ProgressIndicator progress(ctx.io.err, ctx.io.errIsTerminal, "Asking CUPS for drivers...");
      activeProgress = &progress;
      // An empty device ID would list every driver as a match.
      CupsOutcome listed;
      if (!r.printer.deviceId.empty()) listed = client.Drivers(r.printer.deviceId, matching);
      if (listed.ok()) listed = client.AllDrivers(all);
      activeProgress = nullptr;
      progress.finish();
      if (!listed.ok()) return CupsFailure(ctx, listed, "CUPS did not list its drivers");
    }
    r.driver = printing::ChooseDriver(r.printer.deviceId, matching, all, speaksIpp);
    if (r.driver.source == DriverSource::kUserPick || r.driver.driver.name.empty()) {
      return Fail(ctx, kExitNoDriver,
                  "no driver CUPS offers fits " + PrinterLabel(r.printer) +
                      "; give one with --driver NAME (`lpinfo -m` lists the names)");
    }
  }

  r.queue = flags.name ? *flags.name : printing::DefaultQueueName(r.server.name, port);
  if (std::string why; !printing::CheckQueueName(r.queue, &why)) {
    return Fail(ctx, kExitBadQueueValue,
                "the queue name " + Quoted(r.queue) + " cannot be used: " + why +
                    "; give one with --name");
  }
  bool exists = false;
  if (const CupsOutcome asked = client.QueueExists(r.queue, exists); !asked.ok()) {
    return CupsFailure(ctx, asked, "CUPS could not say whether queue " + Quoted(r.queue) + " exists");
  }
  r.existed = exists;

  if (flags.dryRun) {
    if (ctx.options.json) {
      ctx.io.out << DumpJson(ReportJson(r));
    } else {
      PrintText(ctx, r, flags.replace);
    }
    return kExitOk;
  }

  printing::Replace replace = printing::Replace::kNo;
  if (exists) {
    if (flags.replace) {
      replace = printing::Replace::kYes;
    } else if (ctx.io.inIsTerminal && ctx.io.errIsTerminal) {
      if (!AskYes(ctx, "A queue named " + Quoted(r.queue) + " exists already. Replace it?")) {
        return Fail(ctx, kExitQueueExists, "queue " + Quoted(r.queue) + " left as it was");
      }
      replace = printing::Replace::kYes;
    } else {
      return Fail(ctx, kExitQueueExists,
                  "a queue named " + Quoted(r.queue) +
                      " exists already; give --replace to replace it or --name for another name");
    }
  }

  printing::QueuePlan plan;
  plan.queueName = r.queue;
  plan.deviceUri = r.uri;
  plan.driver = r.driver;
  plan.info = printing::QueueInfo(r.printer, r.server.name);
  plan.location = ServerLabel(r.server);
  plan.makeDefault = flags.makeDefault;
  const printing::QueueOutcome made = printing::CreateQueue(client, plan, replace);
  r.created = made.created;
  r.madeDefault = made.madeDefault;
  if (!made.created) {
    if (made.cups.ok() && made.existed) {
      return Fail(ctx, kExitQueueExists,
                  "a queue named " + Quoted(r.queue) +
                      " appeared meanwhile; give --replace to replace it or --name for another name");
    }
    return CupsFailure(ctx, made.cups, "CUPS did not make queue " + Quoted(r.queue));
  }
  int code = kExitOk;
  if (!made.cups.ok()) {
    // The queue itself is whole; only making it the default failed.
    code = CupsFailure(ctx, made.cups, "it was not made the default",
                       "queue " + Quoted(r.queue) + " was made, but ");
  }
  if (!ctx.options.json) PrintText(ctx, r, flags.replace);
  if (code == kExitOk && flags.testPage) code = RunTestPage(ctx, client, r);
  if (ctx.options.json) ctx.io.out << DumpJson(ReportJson(r));
  return code;
}

}  // namespace cli
