// How long the protocol takes on loopback at real timing, and how much of
// that the protocol itself asks for. One line per case, with the goal and
// the measured figure side by side.
//
// Exchanges: the worker pauses 200 ms after every reply datagram but the
// last, so a reply of k datagrams costs at least (k-1) x 200 ms; the rest is
// overhead, measured over several exchanges (median and worst). Goals in a
// release build: 1 ms for a one-datagram reply, 5 ms for a 20000-byte one.
//
// Discovery: every print server must be found when all answer at once, and
// listening ends 12 s after the last answer. Each discovery runs once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "psi/psi.h"
#include "qvrsim/qvrsim.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kFullDatagramPayload = 3072 - 13;
constexpr double kPauseSeconds = 0.2;
constexpr double kIdleEndSeconds = 12.0;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void PointAt(const qvrsim::Simulator& sim, double scale) {
  PsiSettings settings;
  settings.udpPort = sim.port();
  settings.broadcastAddress = "127.0.0.1";
  settings.localAddresses = {"127.0.0.1"};
  settings.timingScale = scale;
  PSISetSettings(settings);
}

int Discover() {
  std::vector<char> slots(kPsiMaxDevices * kPsiTextSize);
  std::vector<char> names(slots.size()), addresses(slots.size()), locals(slots.size());
  int count = 0;
  PSIFindDevices(slots.data(), names.data(), addresses.data(), locals.data(), &count);
  return count;
}

// Exchanges of a reply of `replyBytes` (0: the device's own short reply), in
// datagrams as large as they may be; `goalMs` is the overhead allowed.
void ExchangeCase(benchmark::State& state, std::size_t replyBytes, double goalMs) {
  qvrsim::Simulator sim;
  auto server = qvrsim::DeviceSetup::make("GP1A2B3C", "Bench");
  server.replyDatagramPayload = kFullDatagramPayload;
  server.faults.oversizeReplyBytes = replyBytes;
  server.faults.commands = {"9100"};
  sim.addDevice(server);
  if (!sim.start()) {
    state.SkipWithError("test print server did not start");
    return;
  }
  PSIInit(TRANSPORT_IP, 20);
  // The device table is filled quickly; only the exchange runs at real timing.
  PointAt(sim, 0.01);
  if (Discover() != 1) {
    state.SkipWithError("print server not found");
    PSICleanup();
    return;
  }
  PointAt(sim, 1.0);

  std::vector<char> reply(kPsiReplyAreaSize);
  int length = 0;
  bool allOk = true;
  std::vector<double> overheads;
  for (auto _ : state) {
    const auto start = Clock::now();
    const int result = PSISendResp("GP1A2B3C", "9100:\r\n", 7, reply.data(), &length);
    const double measured = Seconds(Clock::now() - start);
    state.SetIterationTime(measured);
    allOk = allOk && result == PSI_OK;
    const std::size_t datagrams =
        (static_cast<std::size_t>(length) + kFullDatagramPayload - 1) / kFullDatagramPayload;
    overheads.push_back(measured - kPauseSeconds * static_cast<double>(datagrams - 1));
  }
  PSICleanup();
  if (!allOk) {
    state.SkipWithError("an exchange failed");
    return;
  }
  std::sort(overheads.begin(), overheads.end());
  const double median = overheads[overheads.size() / 2] * 1000.0;
  const std::size_t datagrams =
      (static_cast<std::size_t>(length) + kFullDatagramPayload - 1) / kFullDatagramPayload;
  state.counters["reply_bytes"] = length;
  state.counters["datagrams"] = static_cast<double>(datagrams);
  state.counters["pauses_ms"] = kPauseSeconds * 1000.0 * static_cast<double>(datagrams - 1);
  state.counters["overhead_ms"] = median;
  state.counters["worst_ms"] = overheads.back() * 1000.0;
  state.counters["goal_ms"] = goalMs;
  state.counters["of_goal"] = median / goalMs;
}

void BM_ExchangeOneDatagram(benchmark::State& state) { ExchangeCase(state, 0, 1.0); }
void BM_Exchange20000ByteReply(benchmark::State& state) { ExchangeCase(state, 20000, 5.0); }

// Discovery of `state.range(0)` print servers behind one socket, all
// answering each request at once.
void BM_Discovery(benchmark::State& state) {
  const int expected = static_cast<int>(state.range(0));
  qvrsim::Simulator sim;
  for (int i = 0; i < expected; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "GP%06X", 0x100000 + i);
    sim.addDevice(qvrsim::DeviceSetup::make(id, "Bench"));
  }
  if (!sim.start()) {
    state.SkipWithError("test print server did not start");
    return;
  }
  PSIInit(TRANSPORT_IP, 20);
  PointAt(sim, 1.0);
  int found = 0;
  double measured = 0;
  Clock::time_point end;
  for (auto _ : state) {
    const auto start = Clock::now();
    found = Discover();
    end = Clock::now();
    measured = Seconds(end - start);
    state.SetIterationTime(measured);
  }
  PSICleanup();
  // The answers to the last of the three requests leave right after it arrives.
  Clock::time_point lastRequest{};
  for (const auto& request : sim.allRequests()) {
    if (request.command == "9007" && request.received > lastRequest) lastRequest = request.received;
  }
  const double idleEnd = Seconds(end - lastRequest);
  state.counters["found"] = found;
  state.counters["expected"] = expected;
  state.counters["found_ratio"] = static_cast<double>(found) / expected;
  state.counters["measured_s"] = measured;
  state.counters["after_last_answer_s"] = idleEnd;
  state.counters["of_12s"] = idleEnd / kIdleEndSeconds;
}

}  // namespace

BENCHMARK(BM_ExchangeOneDatagram)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exchange20000ByteReply)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Discovery)->Arg(1)->Arg(50)->Arg(384)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
