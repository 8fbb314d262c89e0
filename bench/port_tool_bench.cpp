// The port tool as a whole process, from its start with a named print server
// (`Tethera --accept-defaults --print-server GP1A2B3C`, offscreen) to a ready
// CUPS queue, against the test print servers on loopback at real timing and a
// private CUPS scheduler (never this machine's own). Goal: at most 1 s above
// the waits the walk cannot avoid, which are
//   - the search's own wait: none when the wanted print server answers at
//     once, as PSIFindDevicesUntil ends on that answer (its repeats a second
//     apart and its twelve quiet seconds only matter while nobody answers);
//   - the probes' timeout, printing::kProbeTimeout (they end early when every
//     port answers, as they do here, so this is the allowance's generous part).
// Beside it, a plain `lpadmin -h SERVER -p Q -v socket://... -m ... -E` doing
// the queue step alone against the same scheduler.
//
// The queue counts as ready when the scheduler reports it accepting jobs,
// idle and with its driver: the port tool makes it in two requests (the
// device, then the driver with accepting and idle), so the first is not
// enough. The bench asks the scheduler every kPollInterval while the program
// runs, so the figure is late by at most that much. The walk of the defaults
// then prints a test page and follows it to its end; that total is printed
// too. When the program offers kStopAfterQueue (its --help lists it), it is
// passed, the program ends at the ready queue instead, and its end is the
// figure (the queue is checked once it has ended; nothing is polled).
//
// Each program is started and waited for in turn, after one unmeasured run
// of each (the scheduler's driver list is built on its first use, and both
// find their libraries in the page cache); each figure is the median of its
// runs. The queue is removed between runs (untimed): the walk of the defaults
// never replaces a queue of the same name.
//
// Ports: the test print servers take jobs on 127.X.Y.Z at kRawPort (AppSocket)
// and kLpdPort, high ports so that an ordinary user can run it; IPP is probed
// at kIppPort, where nothing listens, so that no probe reaches a scheduler.
#include <benchmark/benchmark.h>

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <printing/print_ports.h>
#include <qvrsim/qvrsim.h>

#include "private_cupsd.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kPrintServer = "GP1A2B3C";
constexpr const char* kQueue = "PS-1A2B3C-port1";  // the name the walk of the defaults gives
constexpr const char* kPlainQueue = "Plain-lpadmin";
constexpr const char* kPlainDriver = "drv:///sample.drv/laserjet.ppd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
constexpr const char* kStopAfterQueue = "--no-test-page";
constexpr std::uint16_t kRawPort = 39100;
constexpr std::uint16_t kLpdPort = 39515;
constexpr std::uint16_t kIppPort = 39631;

// What the walk may wait for on its own, at timing scale 1.
constexpr std::chrono::milliseconds kSearchOwnWait{0};
constexpr std::chrono::milliseconds kAllowance = kSearchOwnWait + printing::kProbeTimeout;
constexpr std::chrono::milliseconds kGoalAboveAllowance{1000};

constexpr auto kPollInterval = 10ms;
// A bound, not a timing: a run that has not ended by then is broken.
constexpr auto kRunBound = 120s;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Tail(const std::string& text, std::size_t bytes = 2000) {
  return text.size() <= bytes ? text : text.substr(text.size() - bytes);
}

// The inherited environment without what would steer the programs elsewhere
// (another scheduler, a display, another timing), with `set` added.
std::vector<std::string> Environment(const std::vector<std::string>& set) {
  static const char* const kDropped[] = {"CUPS_SERVER=", "IPP_PORT=", "QT_QPA_PLATFORM=",
                                         "DISPLAY=",     "WAYLAND_DISPLAY=", "SKYVALE_"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (std::none_of(std::begin(kDropped), std::end(kDropped),
                     [&](const char* p) { return entry.rfind(p, 0) == 0; }))
      env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

// A started program; its standard output and error go to `log`.
struct Child {
  pid_t pid = -1;
  Clock::time_point started;
};

Child Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& log) {
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  Child child;
  child.started = Clock::now();
  if (posix_spawn(&child.pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0)
    child.pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return child;
}

// The exit status once it has ended (nullopt while it runs); -1 for a
// program ended by a signal.
std::optional<int> Ended(pid_t pid, bool block) {
  int status = 0;
  const pid_t done = waitpid(pid, &status, block ? 0 : WNOHANG);
  if (done != pid) return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The private scheduler, asked as the bench's own client.
class Scheduler {
 public:
  explicit Scheduler(int port)
      : http_(httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 5000,
                           nullptr)) {}
  ~Scheduler() {
    if (http_) httpClose(http_);
  }
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  bool Connected() const { return http_ != nullptr; }

  // Accepting jobs, idle or printing, with a driver: a queue that prints.
  bool Ready(const std::string& queue) {
    static const char* const kWanted[] = {"printer-state", "printer-is-accepting-jobs",
                                          "printer-make-and-model"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 Uri(queue).c_str());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  std::size(kWanted), nullptr, kWanted);
    ipp_t* response = cupsDoRequest(http_, request, "/");
    bool ready = false;
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
      ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
      ipp_attribute_t* accepting =
          ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
      ipp_attribute_t* model = ippFindAttribute(response, "printer-make-and-model", IPP_TAG_TEXT);
      const char* modelText = model ? ippGetString(model, 0, nullptr) : nullptr;
      ready = state && ippGetInteger(state, 0) != IPP_PSTATE_STOPPED && accepting &&
              ippGetBoolean(accepting, 0) && modelText && *modelText &&
              std::string(modelText) != "Local Raw Printer";
    }
    ippDelete(response);
    return ready;
  }

  // Removes the queue and its jobs; true also when there was none.
  bool Delete(const std::string& queue) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_DELETE_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 Uri(queue).c_str());
    ipp_t* response = cupsDoRequest(http_, request, "/admin/");
    const bool ok = response && (ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING ||
                                 ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND);
    ippDelete(response);
    return ok;
  }

 private:
  static std::string Uri(const std::string& queue) { return "ipp://localhost/printers/" + queue; }
  http_t* http_;
};

// One run of the port tool: from its start to the ready queue and to its end,
// and when it reached the print server (from the test print server's records).
struct ToolRun {
  bool ok = false;
  std::string why;
  double readyMs = 0;
  double totalMs = 0;
  double discoveryMs = 0;  // start -> first discovery request
  double searchMs = 0;     // first discovery request -> first printer status request
  double printersMs = 0;   // -> last per-port printer query
  double restMs = 0;       // -> ready queue: probes, driver list, queue requests
};

class Bench {
 public:
  std::string Start() {
    if (std::string why = printing_test::PrivateCupsd::Missing(); !why.empty()) return why;
    if (access(kLpadmin, X_OK) != 0) return std::string(kLpadmin) + " is not installed";
    char folder[] = "/tmp/port-tool-bench.XXXXXX";
    if (!mkdtemp(folder)) return "cannot make a temporary folder";
    folder_ = folder;
    std::filesystem::create_directories(folder_ + "/prints");
    if (!cupsd_.Start()) return "the private scheduler did not start: " + cupsd_.Why();

    for (qvrsim::DeviceSetup device : qvrsim::DemoDevices()) {
      device.print.rawTcp = device.print.lpd = true;
      device.print.rawPortBase = kRawPort;
      device.print.lpdPort = kLpdPort;
      if (!sim_.addDevice(std::move(device))) return "a demo print server was refused";
    }
    std::string why;
    if (!sim_.giveDevicesLoopbackAddresses(&why)) return why;
    sim_.setPrintFolder(folder_ + "/prints");
    if (!sim_.start(&why)) return "the test print server did not start: " + why;
    const auto endpoints = sim_.endpoints(kPrintServer);
    if (!endpoints || endpoints->rawPorts[0] != kRawPort || endpoints->lpdPort != kLpdPort)
      return "the test print server could not take ports " + std::to_string(kRawPort) + " and " +
             std::to_string(kLpdPort);
    address_ = endpoints->address;

    scheduler_.emplace(cupsd_.Port());
    if (!scheduler_->Connected()) return "cannot reach the private scheduler";

    const std::string ports = "SKYVALE_PRINT_PORTS=ipp=" + std::to_string(kIppPort) +
                              ",socket=" + std::to_string(kRawPort) +
                              ",lpd=" + std::to_string(kLpdPort);
    toolEnv_ = Environment({"QT_QPA_PLATFORM=offscreen", "CUPS_SERVER=" + cupsd_.Server(),
                            "SKYVALE_PSI_PORT=" + std::to_string(sim_.port()),
                            "SKYVALE_PSI_BROADCAST=127.0.0.1",
                            "SKYVALE_PSI_LOCAL_ADDRESSES=127.0.0.1", ports});
    lpadminEnv_ = Environment({"CUPS_SERVER=" + cupsd_.Server()});
    toolArgs_ = {TETHERA_PATH, "--accept-defaults", "--print-server", kPrintServer};
    stopsAtQueue_ = OffersStopAfterQueue();
    if (stopsAtQueue_) toolArgs_.push_back(kStopAfterQueue);
    return {};
  }

  bool StopsAtQueue() const { return stopsAtQueue_; }
  std::string Address() const { return address_; }

  ToolRun RunTool() {
    ToolRun run;
    if (!scheduler_->Delete(kQueue)) {
      run.why = "the queue of the last run could not be removed";
      return run;
    }
    sim_.clearRecords();
    const std::string log = folder_ + "/tethera.log";
    const Child child = Spawn(toolArgs_, toolEnv_, log);
    if (child.pid < 0) {
      run.why = "Tethera did not start";
      return run;
    }
    std::optional<Clock::time_point> ready;
    std::optional<int> status;
    while (!status) {
      // A program that ends at the ready queue is timed by its end alone,
      // without requests of ours in the scheduler's way.
      if (!stopsAtQueue_ && !ready && scheduler_->Ready(kQueue)) ready = Clock::now();
      status = Ended(child.pid, false);
      if (status) break;
      if (Clock::now() - child.started > kRunBound) {
        kill(child.pid, SIGKILL);
        Ended(child.pid, true);
        run.why = "Tethera did not end";
        return run;
      }
      std::this_thread::sleep_for(ready || stopsAtQueue_ ? 1ms : kPollInterval);
    }
    const auto ended = Clock::now();
    // A program that stops at the ready queue: ready when it ends, if it is.
    if (!ready && scheduler_->Ready(kQueue)) ready = ended;
    if (*status != 0 || !ready) {
      run.why = "Tethera ended with " + std::to_string(*status) +
                (ready ? "" : " without a ready queue") + ":\n" + Tail(ReadFile(log));
      return run;
    }
    run.ok = true;
    run.readyMs = Ms(*ready - child.started);
    run.totalMs = Ms(ended - child.started);

    std::optional<Clock::time_point> discovery, status9020, lastQuery;
    for (const qvrsim::ReceivedRequest& r : sim_.allRequests()) {
      if (r.command == "9007" && !discovery) discovery = r.received;
      if (r.target.rfind(kPrintServer, 0) != 0) continue;
      if (r.command == "9020" && !status9020) status9020 = r.received;
      if (r.command == "9500") lastQuery = r.received;
    }
    if (discovery && status9020 && lastQuery) {
      run.discoveryMs = Ms(*discovery - child.started);
      run.searchMs = Ms(*status9020 - *discovery);
      run.printersMs = Ms(*lastQuery - *status9020);
      run.restMs = Ms(*ready - *lastQuery);
    }
    return run;
  }

  // The plain lpadmin's time, or a negative value with *why.
  double RunLpadmin(std::string* why) {
    if (!scheduler_->Delete(kPlainQueue)) {
      *why = "the plain queue of the last run could not be removed";
      return -1;
    }
    const std::string log = folder_ + "/lpadmin.log";
    const Child child =
        Spawn({kLpadmin, "-h", cupsd_.Server(), "-p", kPlainQueue, "-v",
               "socket://" + address_ + ":" + std::to_string(kRawPort), "-m", kPlainDriver, "-E"},
              lpadminEnv_, log);
    if (child.pid < 0) {
      *why = "lpadmin did not start";
      return -1;
    }
    const std::optional<int> status = Ended(child.pid, true);
    const double ms = Ms(Clock::now() - child.started);
    if (status != 0 || !scheduler_->Ready(kPlainQueue)) {
      *why = "lpadmin failed:\n" + Tail(ReadFile(log)) + cupsd_.ErrorLogTail();
      return -1;
    }
    return ms;
  }

  ~Bench() {
    scheduler_.reset();
    sim_.stop();
    cupsd_.Stop();
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

 private:
  bool OffersStopAfterQueue() {
    const std::string log = folder_ + "/help.log";
    const Child child = Spawn({TETHERA_PATH, "--help"}, toolEnv_, log);
    if (child.pid < 0 || Ended(child.pid, true) != 0) return false;
    return ReadFile(log).find(kStopAfterQueue) != std::string::npos;
  }

  std::string folder_;
  printing_test::PrivateCupsd cupsd_;
  qvrsim::Simulator sim_{"127.0.0.1", 0};
  std::optional<Scheduler> scheduler_;
  std::string address_;
  std::vector<std::string> toolEnv_, lpadminEnv_, toolArgs_;
  bool stopsAtQueue_ = false;
};

void BM_PortToolToReadyQueue(benchmark::State& state) {
  Bench bench;
  if (std::string why = bench.Start(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  std::string why;
  // Unmeasured: the scheduler builds its driver list on first use.
  if (const ToolRun warm = bench.RunTool(); !warm.ok) why = warm.why;
  if (why.empty()) bench.RunLpadmin(&why);
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }

  std::vector<double> ready, total, plain, discovery, search, printers, rest;
  for (auto _ : state) {
    const ToolRun run = bench.RunTool();
    const double lpadmin = run.ok ? bench.RunLpadmin(&why) : -1;
    if (!run.ok || lpadmin < 0) {
      why = run.ok ? why : run.why;
      state.SkipWithError(why.c_str());
      return;
    }
    ready.push_back(run.readyMs);
    total.push_back(run.totalMs);
    plain.push_back(lpadmin);
    discovery.push_back(run.discoveryMs);
    search.push_back(run.searchMs);
    printers.push_back(run.printersMs);
    rest.push_back(run.restMs);
  }

  const double allowance = std::chrono::duration<double, std::milli>(kAllowance).count();
  const double readyMedian = Median(ready), margin = readyMedian - allowance;
  const double goal = std::chrono::duration<double, std::milli>(kGoalAboveAllowance).count();
  auto row = [](const char* what, const std::vector<double>& v) {
    std::printf("  %-46s %8.0f %8.0f %8.0f\n", what, Median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  };
  std::printf("\nPort tool to a ready queue (%zu runs after one warm-up; ms)\n", ready.size());
  std::printf("  %-46s %8s %8s %8s\n", "", "median", "min", "max");
  row("Tethera: start -> ready queue", ready);
  row(bench.StopsAtQueue() ? "Tethera: start -> end (stops at the queue)"
                           : "Tethera: start -> end (test page printed)",
      total);
  row("lpadmin -p -v -m -E (the queue step alone)", plain);
  std::printf("  of which, Tethera:\n");
  row("  start -> first discovery request", discovery);
  row("  search (-> printer status request)", search);
  row("  printers on the USB ports", printers);
  row("  probes, driver list, queue requests", rest);
  std::printf("  %-46s %8.0f  (search %lld + probes' timeout %lld)\n", "allowance", allowance,
              static_cast<long long>(kSearchOwnWait.count()),
              static_cast<long long>(printing::kProbeTimeout.count()));
  std::printf("  %-46s %8.0f  goal <= %.0f: %s\n\n", "margin (ready queue - allowance)", margin,
              goal, margin <= goal ? "met" : "NOT met");

  state.counters["ready_ms"] = readyMedian;
  state.counters["total_ms"] = Median(total);
  state.counters["lpadmin_ms"] = Median(plain);
  state.counters["allowance_ms"] = allowance;
  state.counters["margin_ms"] = margin;
}
BENCHMARK(BM_PortToolToReadyQueue)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
