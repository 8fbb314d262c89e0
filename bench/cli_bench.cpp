// skyvale-cli `show` at real timing against the test print server on
// loopback, run in this process: the print server named by its identifier
// (the search ends at its answer) beside the same server named by its name
// (the full search, which listens until 12 s pass without an answer). One
// line each: the time taken, the waits the command itself must keep, and
// what is left above them. Goal: no more than 1 s above its waits.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "psi/psi.h"
#include "qvrsim/qvrsim.h"

namespace {

using Clock = std::chrono::steady_clock;

// The protocol's own figures.
constexpr double kPauseSeconds = 0.2;       // after each reply datagram but the last
constexpr double kFullSearchSeconds = 14.0;  // the third request at 2 s, then 12 s of quiet
constexpr double kGoalAboveWaitsSeconds = 1.0;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The demo print server GP1A2B3C "PS-1A2B3C", its settings reply cut into
// datagrams small enough that the reply spans several, with the pauses
// between them that the command must keep.
qvrsim::DeviceSetup Server() {
  qvrsim::DeviceSetup server = qvrsim::DemoDevices().front();
  server.replyDatagramPayload = 128;
  return server;
}

// Datagrams of the server's settings reply, asked once through the library.
int SettingsReplyDatagrams(const qvrsim::Simulator& sim, const std::string& id) {
  PsiSettings settings;
  settings.udpPort = sim.port();
  settings.broadcastAddress = "127.0.0.1";
  settings.localAddresses = {"127.0.0.1"};
  PSISetSettings(settings);
  PSIInit(TRANSPORT_IP, 20);
  std::vector<char> slots(kPsiMaxDevices * kPsiTextSize);
  int count = 0;
  const auto isIt = [&id](const DeviceEntry& heard) {
    return std::strncmp(heard.deviceId, id.c_str(), kPsiTextSize) == 0;
  };
  std::vector<char> reply(kPsiReplyAreaSize);
  int length = 0;
  int result = FAIL;
  if (PSIFindDevicesUntil(isIt, slots.data(), slots.data(), slots.data(), slots.data(), &count)) {
    result = PSISendResp(id.c_str(), "9100:\r\n", 7, reply.data(), &length);
  }
  PSICleanup();
  if (result != PSI_OK) return -1;
  const auto payload = static_cast<int>(Server().replyDatagramPayload);
  return (length + payload - 1) / payload;
}

void ShowCase(benchmark::State& state, bool byIdentifier) {
  qvrsim::Simulator sim;
  const qvrsim::DeviceSetup server = Server();
  sim.addDevice(server);
  if (!sim.start()) {
    state.SkipWithError("test print server did not start");
    return;
  }
  const int datagrams = SettingsReplyDatagrams(sim, server.identifier);
  if (datagrams < 1) {
    state.SkipWithError("the settings could not be read");
    return;
  }
  const std::vector<std::string> args = {
      "skyvale-cli", "show", byIdentifier ? server.identifier : server.name, "--json",
      "--port", std::to_string(sim.port()), "--broadcast", "127.0.0.1",
      "--local-address", "127.0.0.1", "--timing-scale", "1"};
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());

  int code = -1;
  double measured = 0;
  for (auto _ : state) {
    std::istringstream in;
    std::ostringstream out, err;
    cli::CliIo io{in, out, err};
    const auto start = Clock::now();
    code = cli::RunCli(static_cast<int>(argv.size()), argv.data(), io);
    measured = Seconds(Clock::now() - start);
    state.SetIterationTime(measured);
  }
  if (code != 0) {
    state.SkipWithError("show failed");
    return;
  }
  const double waits =
      (byIdentifier ? 0.0 : kFullSearchSeconds) + kPauseSeconds * (datagrams - 1);
  state.counters["measured_s"] = measured;
  state.counters["own_waits_s"] = waits;
  state.counters["above_waits_s"] = measured - waits;
  state.counters["goal_above_s"] = kGoalAboveWaitsSeconds;
}

void BM_ShowByIdentifier(benchmark::State& state) { ShowCase(state, true); }
void BM_ShowByNameFullSearch(benchmark::State& state) { ShowCase(state, false); }

}  // namespace

BENCHMARK(BM_ShowByIdentifier)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowByNameFullSearch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
