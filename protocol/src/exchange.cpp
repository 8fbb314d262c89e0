// PSIUdpExchange: one request, one reply, tried through every local address.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

#include "module.h"
#include "psi/framing.h"
#include "psi/psi.h"
#include "psi/reply_assembler.h"
#include "stop_flag.h"
#include "udp_socket.h"
#include "worker_group.h"

namespace psi {
namespace {

// What every ExchangeWorker of one exchange shares.
struct Exchange {
  std::vector<Datagram> datagrams;  // the framed request
  sockaddr_in destination{};
  char* reply = nullptr;            // the caller's area, kPsiReplyAreaSize bytes
  int* replyLength = nullptr;
  bool published = false;           // under replyLock: a complete reply is in the area
  StopFlag stop;
};

// Copies a complete reply into the caller's area. Only the first worker to
// finish writes, so the area always holds one worker's whole reply and never
// a mix of two.
void Publish(Exchange& exchange, std::span<const std::uint8_t> reply) {
  std::lock_guard lock(replyLock);
  if (exchange.published) return;
  std::memcpy(exchange.reply, reply.data(), reply.size());
  *exchange.replyLength = static_cast<int>(reply.size());
  exchange.published = true;
}

// How an ExchangeWorker ends.
constexpr int kWorkerFailed = 0;     // locally (socket, bind, send) or told to stop
constexpr int kWorkerSucceeded = 1;  // the complete reply is published
// The print server answered every sending through this address, and no
// answer was a complete good reply (its status, a reply too long for the
// area, datagrams that do not add up). Asked four times, it has spoken: no
// other address will hear it say something else.
constexpr int kWorkerAnsweredBadly = 2;

enum class AttemptEnd {
  kSucceeded,
  kFailed,      // a local failure or a stop: the worker ends
  kSentLast,    // the last sending is out and is not waited for
  kNoReply,     // nothing came in the wait, or the wait failed: next attempt
  kBadReply,    // a reply datagram came and failed the checks: next attempt
};

// How a wait for the next reply datagram ends.
enum class Heard { kReply, kNothing, kStopped };

// Waits up to `steps` half-second (scaled) steps for the next datagram from
// the print server's port and receives it into `datagram` (`length`: its full
// length, as UdpSocket::Receive gives it). A datagram from any other port is
// dropped (FromServerPort) and the wait goes on for what is left of the step
// it came in, so that however many come, they neither end the wait nor
// shorten or stretch it, and never count as a bad reply. kNothing when no
// reply datagram came in time or the socket failed.
Heard WaitForReplyDatagram(UdpSocket& socket, const Exchange& exchange, int steps,
                           std::vector<std::uint8_t>& datagram, std::ptrdiff_t& length) {
  const auto waitStep = PSIScaled(kWaitStep);
  for (int step = 0; step < steps; ++step) {
    const auto stepEnd = std::chrono::steady_clock::now() + waitStep;
    auto timeout = waitStep;
    while (true) {
      const auto wait = socket.WaitReadable(timeout, &exchange.stop);
      if (exchange.stop.IsSet()) return Heard::kStopped;
      if (wait == UdpSocket::Wait::kError) return Heard::kNothing;
      if (wait != UdpSocket::Wait::kReady) break;  // this step is over
      sockaddr_in source{};
      length = socket.Receive(datagram, &source);
      if (length < 0) return Heard::kNothing;
      if (FromServerPort(source, exchange.destination)) return Heard::kReply;
      timeout = std::chrono::ceil<std::chrono::milliseconds>(stepEnd -
                                                             std::chrono::steady_clock::now());
      if (timeout.count() <= 0) break;
    }
  }
  return Heard::kNothing;
}

// One attempt: a new socket, the whole request, and the reply datagrams until
// the reply is complete or something fails.
AttemptEnd RunAttempt(Exchange& exchange, std::uint32_t localAddress, int attempt, int waitBudget,
                      ReplyAssembler& assembler, std::vector<std::uint8_t>& datagram) {
  UdpSocket socket;
  if (!socket.Open(localAddress) || !socket.SetReceiveBuffer(kExchangeReceiveBuffer)) {
    return AttemptEnd::kFailed;
  }
  if (exchange.stop.IsSet()) return AttemptEnd::kFailed;
  assembler.StartAttempt();

  for (const Datagram& piece : exchange.datagrams) {
    if (exchange.stop.IsSet() || !socket.SendTo(piece, exchange.destination)) {
      return AttemptEnd::kFailed;
    }
  }

  const auto pause = PSIScaled(kReplyDatagramPause);
  while (true) {
    if (exchange.stop.IsSet()) return AttemptEnd::kFailed;
    // The last sending of the request is not waited for.
    if (attempt > kLastWaitedAttempt) return AttemptEnd::kSentLast;

    std::ptrdiff_t length = -1;
    switch (WaitForReplyDatagram(socket, exchange, waitBudget, datagram, length)) {
      case Heard::kReply:
        break;
      case Heard::kNothing:
        return AttemptEnd::kNoReply;
      case Heard::kStopped:
        return AttemptEnd::kFailed;
    }
    const std::size_t size = static_cast<std::size_t>(length);
    if (size > datagram.size()) return AttemptEnd::kBadReply;  // longer than any reply datagram

    switch (assembler.Add(std::span(datagram.data(), size))) {
      case ReplyAssembler::Step::kMore:
        if (exchange.stop.SleepFor(pause)) return AttemptEnd::kFailed;
        continue;
      case ReplyAssembler::Step::kComplete:
        return AttemptEnd::kSucceeded;
      case ReplyAssembler::Step::kRejected:
      case ReplyAssembler::Step::kOverflow:
      case ReplyAssembler::Step::kIncomplete:
        return AttemptEnd::kBadReply;
    }
  }
}

int ExchangeWorker(Exchange& exchange, std::uint32_t localAddress) {
  if (exchange.stop.IsSet()) return kWorkerFailed;
  // The reply is put together here and handed over only when complete.
  std::vector<std::uint8_t> area(kPsiReplyAreaSize);
  std::vector<std::uint8_t> datagram(kMaxReplyDatagramSize);
  ReplyAssembler assembler(area);
  int waitBudget = kFirstWaitBudget;
  bool lastAnsweredBadly = false;
  for (int attempt = 0;; ++attempt) {
    switch (RunAttempt(exchange, localAddress, attempt, waitBudget, assembler, datagram)) {
      case AttemptEnd::kSucceeded:
        Publish(exchange, std::span(area.data(), assembler.received()));
        return kWorkerSucceeded;
      case AttemptEnd::kFailed:
        return kWorkerFailed;
      case AttemptEnd::kSentLast:
        return lastAnsweredBadly ? kWorkerAnsweredBadly : kWorkerFailed;
      case AttemptEnd::kNoReply:
        lastAnsweredBadly = false;
        break;
      case AttemptEnd::kBadReply:
        lastAnsweredBadly = true;
        break;
    }
    waitBudget += kWaitBudgetIncrease;
    if (exchange.stop.IsSet()) return kWorkerFailed;
  }
}

bool AnyEndedWith(const WorkerGroup::Results& results, int code) {
  return std::any_of(results.begin(), results.end(),
                     [code](const std::optional<int>& r) { return r == code; });
}

bool AllEnded(const WorkerGroup::Results& results) {
  return std::all_of(results.begin(), results.end(),
                     [](const std::optional<int>& r) { return r.has_value(); });
}

}  // namespace
}  // namespace psi

int PSIUdpExchange(const DeviceEntry& device, const char* request, int requestLength,
                   char* reply, int* replyLength) {
  using namespace psi;
  try {
    if (reply == nullptr || replyLength == nullptr || requestLength < 0 ||
        static_cast<std::size_t>(requestLength) > kMaxRequestLength ||
        (request == nullptr && requestLength > 0)) {
      return FAIL;
    }
    std::uint32_t addresses[kPsiMaxLocalAddresses];
    int addressCount = 0;
    PSIGetLocalAddresses(addresses, &addressCount);
    if (addressCount == 0) return FAIL;

    Exchange exchange;
    if (!RequestDestination(exchange.destination)) return FAIL;
    const auto target = TargetOf(device);
    exchange.datagrams = FrameRequest(
        target, std::span(reinterpret_cast<const std::uint8_t*>(request),
                          static_cast<std::size_t>(requestLength)));
    exchange.reply = reply;
    exchange.replyLength = replyLength;

    const auto deadline = std::chrono::steady_clock::now() + PSIScaled(kWorkerDeadline);
    // The workers run at normal priority: raising it needs privileges a
    // desktop user does not have, and the waits are long enough without.
    WorkerGroup workers(exchange.stop);
    for (int i = 0; i < addressCount; ++i) {
      const std::uint32_t address = addresses[i];
      if (!workers.Start([&exchange, address] { return ExchangeWorker(exchange, address); })) {
        exchange.stop.Set();
        workers.JoinAll();
        return FAIL;
      }
    }
    // A worker that fails on its own side (an address that cannot be bound,
    // a send that fails) or hears nothing does not cut the others short:
    // another address may still reach the print server. The exchange ends at
    // the first success, at the print server's final bad answer, when all
    // have ended, or at the deadline.
    const auto results = workers.WaitUntil(deadline, [](const WorkerGroup::Results& r) {
      return AnyEndedWith(r, kWorkerSucceeded) || AnyEndedWith(r, kWorkerAnsweredBadly) ||
             AllEnded(r);
    });
    exchange.stop.Set();
    workers.JoinAll();
    return AnyEndedWith(results, kWorkerSucceeded) ? PSI_OK : FAIL;
  } catch (...) {
    return FAIL;
  }
}
