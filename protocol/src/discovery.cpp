// PSIUdpDiscover: "9007:" through every local address, answers collected
// until none has come for twelve seconds.
#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "module.h"
#include "psi/device_table.h"
#include "psi/framing.h"
#include "psi/psi.h"
#include "stop_flag.h"
#include "udp_socket.h"
#include "worker_group.h"

namespace psi {
namespace {

// What every DiscoveryWorker of one discovery shares.
struct Discovery {
  Datagram request = FrameDiscoveryRequest();
  sockaddr_in destination{};
  DeviceEntry* results = nullptr;  // room for kPsiMaxDevices; under resultsLock
  int* count = nullptr;            // under resultsLock
  const PsiDeviceWanted* wanted = nullptr;  // called under resultsLock
  std::atomic<bool> wantedHeard{false};     // set before `stop`
  StopFlag stop;
};

bool IsWanted(const PsiDeviceWanted& wanted, const DeviceEntry& entry) {
  try {
    return wanted(entry);
  } catch (...) {
    return false;
  }
}

void CopyText(char (&field)[kPsiTextSize], const char* text) {
  std::memset(field, 0, sizeof field);
  std::strncpy(field, text, sizeof field - 1);
}

// Lists the print server unless it is listed already. Answers beyond the
// table's capacity are dropped.
void Record(Discovery& discovery, const DiscoveryReply& reply, const sockaddr_in& source,
            const char* localText) {
  DeviceEntry entry{};
  std::memcpy(entry.deviceId, reply.deviceId.data(), kPsiTextSize);
  std::memcpy(entry.deviceName, reply.deviceName.data(), kPsiTextSize);
  entry.transport = TRANSPORT_IP;
  char sourceText[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &source.sin_addr, sourceText, sizeof sourceText);
  CopyText(entry.address, sourceText);
  CopyText(entry.localAddress, localText);

  std::lock_guard lock(resultsLock);
  const std::span listed(discovery.results, static_cast<std::size_t>(*discovery.count));
  const bool known = std::any_of(listed.begin(), listed.end(), [&](const DeviceEntry& e) {
    return CompareDeviceIds(e.deviceId, entry.deviceId) == 0;
  });
  if (known || *discovery.count >= kPsiMaxDevices) return;
  discovery.results[(*discovery.count)++] = entry;
  // Whoever looks for this one needs to hear no more: every worker ends now.
  if (discovery.wanted != nullptr && IsWanted(*discovery.wanted, entry)) {
    discovery.wantedHeard = true;
    discovery.stop.Set();
  }
}

// Sends the request again, once a second, twice; ends early when told to or
// when a send fails.
void RepeatSender(UdpSocket& socket, Datagram request, const sockaddr_in& destination,
                  StopFlag& stop) {
  const auto interval = PSIScaled(kDiscoveryRepeatInterval);
  for (int i = 0; i < kDiscoveryRepeats; ++i) {
    if (stop.SleepFor(interval)) return;
    if (!socket.SendTo(request, destination)) return;
  }
}

int DiscoveryWorker(Discovery& discovery, std::uint32_t localAddress) {
  UdpSocket socket;
  if (!socket.Open(localAddress)) return 0;
  char localText[INET_ADDRSTRLEN] = {};
  in_addr local{localAddress};
  inet_ntop(AF_INET, &local, localText, sizeof localText);
  socket.SetReceiveBuffer(kDiscoveryReceiveBuffer);  // a smaller buffer still finds most
  if (!socket.SendTo(discovery.request, discovery.destination)) return 0;

  StopFlag senderStop;
  std::thread sender;
  try {
    sender = std::thread(RepeatSender, std::ref(socket), discovery.request,
                         std::cref(discovery.destination), std::ref(senderStop));
  } catch (...) {
    // Without the repeats the first request still counts.
  }

  const auto idleEnd = PSIScaled(kDiscoveryIdleEnd);
  const auto waitStep = PSIScaled(kWaitStep);
  std::vector<std::uint8_t> datagram(kMaxReplyDatagramSize);
  auto listenUntil = std::chrono::steady_clock::now() + idleEnd;
  int result = 1;
  while (true) {
    if (discovery.stop.IsSet()) {
      // Ended early: a success when the wanted print server was heard.
      result = discovery.wantedHeard ? 1 : 0;
      break;
    }
    // Rounded up: listening never ends before the idle time is over.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        listenUntil - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const auto wait = socket.WaitReadable(std::min(left, waitStep), &discovery.stop);
    if (wait == UdpSocket::Wait::kError) break;
    if (wait == UdpSocket::Wait::kTimeout || wait == UdpSocket::Wait::kStopped) continue;

    sockaddr_in source{};
    const auto length = socket.Receive(datagram, &source);
    if (length < 0) {
      result = 0;
      break;
    }
    // Not from a print server: dropped before it can be listed or keep the
    // listening going, so another program cannot hold a discovery open until
    // its deadline.
    if (!FromServerPort(source, discovery.destination)) continue;
    listenUntil = std::chrono::steady_clock::now() + idleEnd;
    // A datagram longer than the receive area was cut; no print server sends
    // one, so it is not an answer, whatever its first bytes say.
    const std::size_t size = static_cast<std::size_t>(length);
    if (size > datagram.size()) continue;
    if (const auto reply = DecodeDiscoveryReply(std::span(datagram.data(), size))) {
      Record(discovery, *reply, source, localText);
    }
  }

  senderStop.Set();
  if (sender.joinable()) sender.join();
  return result;
}

}  // namespace
}  // namespace psi

int PSIUdpDiscover(DeviceEntry* results, int* count) {
  return psi::UdpDiscover(results, count, nullptr, nullptr);
}

int psi::UdpDiscover(DeviceEntry* results, int* count, const PsiDeviceWanted* wanted,
                     bool* wantedHeard) {
  if (wantedHeard != nullptr) *wantedHeard = false;
  if (results == nullptr || count == nullptr) return 0;
  {
    std::lock_guard lock(resultsLock);
    *count = 0;
  }
  try {
    std::uint32_t addresses[kPsiMaxLocalAddresses];
    int addressCount = 0;
    PSIGetLocalAddresses(addresses, &addressCount);
    if (addressCount == 0) return 0;

    Discovery discovery;
    if (!RequestDestination(discovery.destination)) return 0;
    discovery.results = results;
    discovery.count = count;
    discovery.wanted = wanted;

    const auto deadline = std::chrono::steady_clock::now() + PSIScaled(kWorkerDeadline);
    WorkerGroup workers(discovery.stop);
    for (int i = 0; i < addressCount; ++i) {
      const std::uint32_t address = addresses[i];
      if (!workers.Start([&discovery, address] { return DiscoveryWorker(discovery, address); })) {
        discovery.stop.Set();
        workers.JoinAll();
        return 0;
      }
    }
    const auto ended = workers.WaitUntil(deadline, [](const WorkerGroup::Results& r) {
      return std::all_of(r.begin(), r.end(), [](const std::optional<int>& x) { return x.has_value(); });
    });
    discovery.stop.Set();
    workers.JoinAll();
    if (wantedHeard != nullptr) *wantedHeard = discovery.wantedHeard;
    return std::all_of(ended.begin(), ended.end(),
                       [](const std::optional<int>& x) { return x.value_or(0) != 0; })
               ? 1
               : 0;
  } catch (...) {
    return 0;
  }
}
