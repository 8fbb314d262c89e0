// How long the protocol takes on loopback at real timing, and how much of
// that the protocol itself asks for.
//
// Exchanges: the worker pauses 200 ms after every reply datagram but the
// last, so a reply of k datagrams costs at least (k-1) x 200 ms; the rest is
// overhead. Discovery: each print server must be found, and listening ends
// 12 s after the last answer. Each case runs once.
#include <benchmark/benchmark.h>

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

// One exchange of a reply of `replyBytes` (0: the device's own short reply),
// in datagrams as large as they may be.
void ExchangeCase(benchmark::State& state, std::size_t replyBytes) {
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
  int result = FAIL;
  double measured = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    result = PSISendResp("GP1A2B3C", "9100:\r\n", 7, reply.data(), &length);
    measured = Seconds(Clock::now() - start);
    state.SetIterationTime(measured);
  }
  PSICleanup();
  if (result != PSI_OK) {
    state.SkipWithError("exchange failed");
    return;
  }
  const std::size_t datagrams =
      (static_cast<std::size_t>(length) + kFullDatagramPayload - 1) / kFullDatagramPayload;
  const double imposed = kPauseSeconds * static_cast<double>(datagrams - 1);
  state.counters["reply_bytes"] = length;
  state.counters["datagrams"] = static_cast<double>(datagrams);
  state.counters["measured_s"] = measured;
  state.counters["protocol_s"] = imposed;
  state.counters["overhead_s"] = measured - imposed;
}

void BM_ExchangeOneDatagram(benchmark::State& state) { ExchangeCase(state, 0); }
void BM_Exchange20000ByteReply(benchmark::State& state) { ExchangeCase(state, 20000); }

// Discovery of `state.range(0)` print servers behind one socket.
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
  state.counters["found"] = found;
  state.counters["expected"] = expected;
  state.counters["measured_s"] = measured;
  state.counters["after_last_answer_s"] = Seconds(end - lastRequest);
}

}  // namespace

BENCHMARK(BM_ExchangeOneDatagram)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exchange20000ByteReply)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Discovery)->Arg(1)->Arg(50)->Arg(384)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
