// The simulator's socket, its thread and the dispatch of requests to devices.
//
// One thread owns the socket: it reassembles request fragments per source,
// hands complete requests to the addressed devices and sends the replies,
// which may be held back (a delay fault, a gap between datagrams) in a queue
// of timed sends. Tests read the devices' state through the accessors, which
// take the same lock as the dispatch.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <queue>
#include <thread>

#include "device.h"
#include "qvrsim/qvrsim.h"
#include "wire.h"

namespace qvrsim {

namespace {

constexpr std::size_t kMaxRecords = 4096;  // per device and overall; oldest dropped
constexpr auto kStalePartial = std::chrono::seconds(30);
constexpr std::size_t kMaxPartials = 1024;  // sources with an unfinished request
constexpr int kMaxDiscoveryAnswers = 16;
const std::string kDiscoveryTarget = "XXXXXXXX";

std::chrono::nanoseconds Scaled(std::chrono::milliseconds nominal, double scale) {
  return std::chrono::nanoseconds(
      static_cast<long long>(static_cast<double>(nominal.count()) * scale * 1e6));
}

std::string Endpoint(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

std::string Printable(const std::string& s) {
  std::string out;
  for (char c : s) out += std::isprint(static_cast<unsigned char>(c)) ? c : '.';
  return out;
}

bool ReplyFaultsSet(const Faults& f) {
  return f.silent || f.status != 0 || f.loseDatagram > 0 || f.duplicateDatagram > 0 ||
         f.reorderDatagram > 0 || f.misnumberDatagram > 0 || f.cutDatagram > 0 ||
         f.delay.count() > 0 || f.oversizeReplyBytes > 0;
}

// Filler lines that make a reply reach `size` bytes: setting lines of a key
// no client knows, so a decoder that copes with the length skips them.
void PadReply(std::string& text, std::size_t size) {
  size = std::min<std::size_t>(size, 65535);
  while (text.size() < size) {
    std::string line = "9999 : " + std::string(64, 'x') + "\r\n";
    text += line.substr(0, size - text.size());
  }
}

struct Device {
  Device(DeviceSetup setup, Clock::time_point now) : state(std::move(setup), now) {}
  DeviceState state;
  std::map<std::string, int> counts;
  std::deque<ReceivedRequest> requests;
};

struct TimedSend {
  Clock::time_point due;
  std::uint64_t order;
  sockaddr_in to;
  wire::Bytes bytes;
  bool operator>(const TimedSend& o) const {
    return due != o.due ? due > o.due : order > o.order;
  }
};

}  // namespace

struct Simulator::Impl {
  std::string bindAddress;
  std::uint16_t requestedPort = 0;
  std::atomic<std::uint16_t> boundPort{0};
  int fd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  std::thread thread;
  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};

  mutable std::mutex m;
  mutable std::condition_variable changed;
  std::map<std::string, Device> devices;
  std::deque<ReceivedRequest> all;
  int malformed = 0;
  double scale = 1.0;
  LogSink log;

  // Owned by the socket thread only.
  struct Partial {
    wire::Reassembler reassembler;
    Clock::time_point lastSeen;
  };
  std::map<std::string, Partial> partials;
  std::priority_queue<TimedSend, std::vector<TimedSend>, std::greater<>> sends;
  std::uint64_t sendOrder = 0;

  void run();
  void receiveAll(std::vector<std::string>& logLines);
  void onDatagram(const sockaddr_in& from, const wire::Bytes& bytes,
                  std::vector<std::string>& logLines);
  void onRequest(const sockaddr_in& from, const wire::Reassembler& r,
                 std::vector<std::string>& logLines);
  void answer(Device& device, const sockaddr_in& from, const std::string& command,
              const std::string& payload, Clock::time_point now, std::string& line);
  void answerDiscovery(Device& device, const sockaddr_in& from, Clock::time_point now,
                       std::string& line);
  void schedule(const sockaddr_in& to, std::vector<wire::Bytes> datagrams, Clock::time_point first,
                std::chrono::nanoseconds gap);
  void sendDue(std::vector<std::string>& logLines);
  void emit(const std::vector<std::string>& lines);

  // The device with this identifier, or whose first eight bytes these are.
  std::map<std::string, Device>::iterator locate(const std::string& identifier) {
    auto it = devices.find(identifier);
    if (it != devices.end() || identifier.size() != kAddressSize) return it;
    return std::find_if(devices.begin(), devices.end(), [&](const auto& entry) {
      return entry.first.compare(0, kAddressSize, identifier) == 0;
    });
  }
  Device* find(const std::string& identifier) {
    const auto it = locate(identifier);
    return it == devices.end() ? nullptr : &it->second;
  }
};

Simulator::Simulator(std::string bindAddress, std::uint16_t port) : impl_(new Impl) {
  impl_->bindAddress = std::move(bindAddress);
  impl_->requestedPort = port;
}

Simulator::~Simulator() { stop(); }

bool Simulator::start(std::string* error) {
  if (impl_->running) {
    if (error) *error = "already running";
    return false;
  }
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    for (int* fd : {&impl_->fd, &impl_->wakeRead, &impl_->wakeWrite}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    return false;
  };

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(impl_->requestedPort);
  if (inet_pton(AF_INET, impl_->bindAddress.c_str(), &addr.sin_addr) != 1) {
    return fail("not an IPv4 address: " + impl_->bindAddress);
  }
  impl_->fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (impl_->fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
  const int on = 1;
  const int buffer = 1 << 18;
  setsockopt(impl_->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(impl_->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  setsockopt(impl_->fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  setsockopt(impl_->fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  if (bind(impl_->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    return fail("bind " + impl_->bindAddress + ":" + std::to_string(impl_->requestedPort) + ": " +
                std::strerror(errno));
  }
  socklen_t len = sizeof addr;
  getsockname(impl_->fd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->boundPort = ntohs(addr.sin_port);
  fcntl(impl_->fd, F_SETFL, fcntl(impl_->fd, F_GETFL) | O_NONBLOCK);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    return fail(std::string("pipe: ") + std::strerror(errno));
  }
  impl_->wakeRead = pipeFds[0];
  impl_->wakeWrite = pipeFds[1];

  impl_->stopping = false;
  impl_->running = true;
  impl_->thread = std::thread([this] { impl_->run(); });
  impl_->emit({"listening on " + impl_->bindAddress + ":" + std::to_string(impl_->boundPort)});
  return true;
}

void Simulator::stop() {
  if (!impl_->running) return;
  impl_->stopping = true;
  const char byte = 1;
  [[maybe_unused]] auto n = write(impl_->wakeWrite, &byte, 1);
  impl_->thread.join();
  for (int* fd : {&impl_->fd, &impl_->wakeRead, &impl_->wakeWrite}) {
    close(*fd);
    *fd = -1;
  }
  impl_->partials.clear();
  impl_->sends = {};
  impl_->running = false;
}

bool Simulator::running() const { return impl_->running; }
std::uint16_t Simulator::port() const { return impl_->boundPort; }
std::string Simulator::bindAddress() const { return impl_->bindAddress; }

void Simulator::setTimingScale(double scale) {
  std::lock_guard lock(impl_->m);
  impl_->scale = scale > 0 ? scale : 1.0;
}

double Simulator::timingScale() const {
  std::lock_guard lock(impl_->m);
  return impl_->scale;
}

void Simulator::setLogSink(LogSink sink) {
  std::lock_guard lock(impl_->m);
  impl_->log = std::move(sink);
}

bool Simulator::addDevice(DeviceSetup setup) {
  if (!IsValidIdentifier(setup.identifier)) return false;
  std::lock_guard lock(impl_->m);
  const std::string id = setup.identifier;
  if (impl_->find(id.substr(0, kAddressSize)) != nullptr) return false;
  impl_->devices.emplace(std::piecewise_construct, std::forward_as_tuple(id),
                         std::forward_as_tuple(std::move(setup), Clock::now()));
  return true;
}

bool Simulator::removeDevice(const std::string& identifier) {
  std::lock_guard lock(impl_->m);
  const auto it = impl_->locate(identifier);
  if (it == impl_->devices.end()) return false;
  impl_->devices.erase(it);
  return true;
}

std::vector<std::string> Simulator::deviceIds() const {
  std::lock_guard lock(impl_->m);
  std::vector<std::string> ids;
  for (const auto& [id, device] : impl_->devices) ids.push_back(id);
  return ids;
}

bool Simulator::setFaults(const std::string& identifier, const Faults& faults) {
  std::lock_guard lock(impl_->m);
  Device* d = impl_->find(identifier);
  if (!d) return false;
  d->state.setup().faults = faults;
  d->state.faultsLeft = faults.faultyReplies;
  return true;
}

bool Simulator::updateDevice(const std::string& identifier,
                             const std::function<void(DeviceSetup&)>& change) {
  std::lock_guard lock(impl_->m);
  Device* d = impl_->find(identifier);
  if (!d) return false;
  DeviceSetup& setup = d->state.setup();
  const std::string id = setup.identifier;
  const std::string name = setup.name;
  const Faults faults = setup.faults;
  change(setup);
  setup.identifier = id;  // the map key cannot change
  if (setup.faults.faultyReplies != faults.faultyReplies) {
    d->state.faultsLeft = setup.faults.faultyReplies;
  }
  // The name and setting 0001 are one value; whichever was changed wins.
  if (setup.name != name) {
    setup.settings["0001"] = setup.name;
  } else {
    setup.name = setup.settings["0001"];
  }
  return true;
}

std::optional<Settings> Simulator::settings(const std::string& identifier) const {
  std::lock_guard lock(impl_->m);
  Device* d = impl_->find(identifier);
  if (!d) return std::nullopt;
  d->state.advance(Clock::now());
  return d->state.setup().settings;
}

std::optional<std::string> Simulator::setting(const std::string& identifier,
                                              const std::string& key) const {
  auto all = settings(identifier);
  if (!all) return std::nullopt;
  const auto it = all->find(key);
  if (it == all->end()) return std::nullopt;
  return it->second;
}

std::optional<Settings> Simulator::pendingSettings(const std::string& identifier) const {
  std::lock_guard lock(impl_->m);
  Device* d = impl_->find(identifier);
  if (!d) return std::nullopt;
  return d->state.pending();
}

bool Simulator::setSetting(const std::string& identifier, const std::string& key,
                           const std::string& value) {
  std::lock_guard lock(impl_->m);
  Device* d = impl_->find(identifier);
  if (!d) return false;
  d->state.setup().settings[key] = value;
  if (key == "0001") d->state.setup().name = value;
  return true;
}

bool Simulator::linkUp(const std::string& identifier) const {
  std::lock_guard lock(impl_->m);
  Device* d = impl_->find(identifier);
  return d != nullptr && d->state.linkUp(Clock::now());
}

int Simulator::requestCount(const std::string& identifier, const std::string& command) const {
  std::lock_guard lock(impl_->m);
  Device* d = impl_->find(identifier);
  if (!d) return 0;
  const auto it = d->counts.find(command);
  return it == d->counts.end() ? 0 : it->second;
}

std::map<std::string, int> Simulator::requestCounts(const std::string& identifier) const {
  std::lock_guard lock(impl_->m);
  Device* d = impl_->find(identifier);
  return d ? d->counts : std::map<std::string, int>{};
}

std::vector<ReceivedRequest> Simulator::requests(const std::string& identifier) const {
  std::lock_guard lock(impl_->m);
  Device* d = impl_->find(identifier);
  if (!d) return {};
  return {d->requests.begin(), d->requests.end()};
}

std::vector<ReceivedRequest> Simulator::allRequests() const {
  std::lock_guard lock(impl_->m);
  return {impl_->all.begin(), impl_->all.end()};
}

int Simulator::malformedCount() const {
  std::lock_guard lock(impl_->m);
  return impl_->malformed;
}

void Simulator::clearRecords() {
  std::lock_guard lock(impl_->m);
  impl_->all.clear();
  impl_->malformed = 0;
  for (auto& [id, d] : impl_->devices) {
    d.counts.clear();
    d.requests.clear();
  }
}

bool Simulator::waitForRequests(const std::string& identifier, const std::string& command,
                                int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->m);
  return impl_->changed.wait_for(lock, timeout, [&] {
    Device* d = impl_->find(identifier);
    if (!d) return false;
    const auto it = d->counts.find(command);
    return it != d->counts.end() && it->second >= count;
  });
}

// ---------------------------------------------------------------------------
// The socket thread.

void Simulator::Impl::run() {
  std::vector<std::string> logLines;
  while (!stopping) {
    int timeoutMs = 200;
    if (!sends.empty()) {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(sends.top().due - Clock::now());
      timeoutMs = static_cast<int>(std::clamp<long long>(wait.count(), 0, 200));
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    const int ready = poll(fds, 2, timeoutMs);
    if (ready < 0 && errno != EINTR) break;
    if (stopping) break;
    if (ready > 0 && (fds[0].revents & POLLIN)) receiveAll(logLines);
    sendDue(logLines);

    const auto now = Clock::now();
    std::erase_if(partials, [&](const auto& p) { return now - p.second.lastSeen > kStalePartial; });
    emit(logLines);
    logLines.clear();
  }
}

void Simulator::Impl::receiveAll(std::vector<std::string>& logLines) {
  wire::Bytes buffer(65536);
  for (;;) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(fd, buffer.data(), buffer.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;  // EAGAIN: drained; anything else: try again next round
    onDatagram(from, wire::Bytes(buffer.begin(), buffer.begin() + n), logLines);
  }
}

void Simulator::Impl::onDatagram(const sockaddr_in& from, const wire::Bytes& bytes,
                                 std::vector<std::string>& logLines) {
  const std::string source = Endpoint(from);
  if (partials.size() >= kMaxPartials && partials.count(source) == 0) {
    // Many sources with unfinished requests: the longest-silent one goes.
    partials.erase(std::min_element(partials.begin(), partials.end(), [](const auto& a, const auto& b) {
      return a.second.lastSeen < b.second.lastSeen;
    }));
  }
  Partial& p = partials[source];
  p.lastSeen = Clock::now();
  const int droppedBefore = p.reassembler.droppedRequests();
  const auto result = p.reassembler.feed(bytes);
  const int dropped = p.reassembler.droppedRequests() - droppedBefore;
  if (dropped > 0 || result == wire::Reassembler::Result::Malformed) {
    std::lock_guard lock(m);
    malformed += dropped + (result == wire::Reassembler::Result::Malformed ? 1 : 0);
    logLines.push_back("malformed request datagram (" + std::to_string(bytes.size()) +
                       " bytes) from " + source + " dropped");
  }
  if (result == wire::Reassembler::Result::Complete) {
    onRequest(from, p.reassembler, logLines);
    partials.erase(source);
  } else if (!p.reassembler.inProgress()) {
    partials.erase(source);
  }
}

void Simulator::Impl::onRequest(const sockaddr_in& from, const wire::Reassembler& r,
                                std::vector<std::string>& logLines) {
  const auto now = Clock::now();
  ReceivedRequest rec;
  rec.target = r.target();
  rec.payload = r.request();
  rec.command = CommandOf(rec.payload);
  rec.datagrams = r.datagrams();
  char addr[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &from.sin_addr, addr, sizeof addr);
  rec.sourceAddress = addr;
  rec.sourcePort = ntohs(from.sin_port);
  rec.received = now;

  const std::string what = (rec.command.empty() ? std::string("?") : rec.command) + " request " +
                           std::to_string(rec.payload.size()) + " bytes in " +
                           std::to_string(rec.datagrams.size()) + " datagram(s) from " +
                           Endpoint(from);
  const std::string counted = rec.command.empty() ? "?" : rec.command;

  std::lock_guard lock(m);
  all.push_back(rec);
  if (all.size() > kMaxRecords) all.pop_front();

  // A device that does not hear this source gets nothing: no record, no answer.
  auto hears = [&](Device& d) {
    return d.state.setup().faults.unheardFrom.count(rec.sourceAddress) == 0;
  };
  auto record = [&](Device& d) {
    ++d.counts[counted];
    d.requests.push_back(rec);
    if (d.requests.size() > kMaxRecords) d.requests.pop_front();
  };

  if (rec.target == kDiscoveryTarget) {
    if (rec.command != "9007") {
      logLines.push_back("broadcast " + what + " ignored (only discovery goes to every device)");
    } else {
      for (auto& [id, d] : devices) {
        if (!hears(d)) {
          logLines.push_back(id + " " + what + " -> not heard [fault: unheard source]");
          continue;
        }
        record(d);
        std::string line = id + " " + what;
        answerDiscovery(d, from, now, line);
        logLines.push_back(line);
      }
      if (devices.empty()) logLines.push_back("discovery from " + Endpoint(from) + ": no devices");
    }
  } else {
    Device* d = find(rec.target);
    if (!d) {
      logLines.push_back("no device " + Printable(rec.target) + " for " + what);
    } else if (!hears(*d)) {
      logLines.push_back(d->state.setup().identifier + " " + what +
                         " -> not heard [fault: unheard source]");
    } else {
      record(*d);
      std::string line = d->state.setup().identifier + " " + what;
      if (rec.command == "9007") {
        answerDiscovery(*d, from, now, line);
      } else {
        answer(*d, from, rec.command, rec.payload, now, line);
      }
      logLines.push_back(line);
    }
  }
  changed.notify_all();
}

void Simulator::Impl::answerDiscovery(Device& d, const sockaddr_in& from, Clock::time_point now,
                                      std::string& line) {
  const Faults& f = d.state.setup().faults;
  const bool listed = f.commands.count("9007") != 0 && d.state.faultsLeft != 0;
  if (f.silentDiscovery || (listed && f.silent)) {
    line += " -> no reply [fault: silent]";
    if (listed && d.state.faultsLeft > 0) --d.state.faultsLeft;
    return;
  }
  d.state.advance(now);
  wire::Bytes reply =
      wire::BuildDiscoveryReply(d.state.setup().identifier, d.state.name(), d.state.setting("4000"));
  std::string faults;
  if (f.discoveryFault == DiscoveryFault::WrongPrefix) {
    reply[kDiscoveryIdOffset + 1] = 'Q';
    faults += " wrong prefix";
  } else if (f.discoveryFault == DiscoveryFault::Truncated) {
    reply.resize(40);
    faults += " truncated";
  } else if (f.discoveryFault == DiscoveryFault::Oversized) {
    reply.resize(kOversizedDiscoveryReply, 0);
    faults += " oversized";
  }
  const int times = std::clamp(f.discoveryAnswers, 0, kMaxDiscoveryAnswers);
  if (times != 1) faults += " answered " + std::to_string(times) + " times";
  auto first = now;
  if (listed && f.delay.count() > 0) {
    first += Scaled(f.delay, scale);
    faults += " delayed";
  }
  if (listed && d.state.faultsLeft > 0) --d.state.faultsLeft;
  schedule(from, std::vector<wire::Bytes>(static_cast<std::size_t>(times), reply), first, {});
  line += " -> discovery reply " + std::to_string(reply.size()) + " bytes";
  if (!faults.empty()) line += " [fault:" + faults + "]";
}

void Simulator::Impl::answer(Device& d, const sockaddr_in& from, const std::string& command,
                             const std::string& payload, Clock::time_point now,
                             std::string& line) {
  DeviceState::Answer a = d.state.handle(command, payload, now, scale);
  if (!a.note.empty()) line += " (" + a.note + ")";

  const DeviceSetup& setup = d.state.setup();
  const Faults& f = setup.faults;
  const bool matches = f.commands.empty() ? command != "9007" : f.commands.count(command) != 0;
  const bool faulty = matches && ReplyFaultsSet(f) && d.state.faultsLeft != 0;
  if (faulty && d.state.faultsLeft > 0) --d.state.faultsLeft;

  if (faulty && f.silent) {
    line += " -> no reply [fault: silent]";
    return;
  }
  std::string faults;
  if (faulty && f.oversizeReplyBytes > 0) {
    PadReply(a.text, f.oversizeReplyBytes);
    faults += " oversize";
  }
  const std::uint8_t status = faulty && f.status != 0 ? f.status : a.status;
  if (status != 0) faults += " status " + std::to_string(status);
  auto built = wire::BuildReplyDatagrams(a.text, status, setup.identifier, setup.replyDatagramPayload);
  const std::size_t count = built.size();
  std::vector<wire::Bytes> datagrams;
  std::size_t reordered = datagrams.max_size();  // position of the datagram to send late
  for (std::size_t i = 0; i < built.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    if (faulty && index == f.loseDatagram) {
      faults += " lost datagram " + std::to_string(index);
      continue;
    }
    wire::Bytes datagram = built[i];
    if (faulty && index == f.misnumberDatagram) {
      ++datagram[1];
      faults += " misnumbered datagram " + std::to_string(index);
    }
    if (faulty && index == f.cutDatagram && f.cutDatagramTo < datagram.size()) {
      datagram.resize(f.cutDatagramTo);
      faults += " cut datagram " + std::to_string(index);
    }
    if (faulty && index == f.reorderDatagram) reordered = datagrams.size();
    datagrams.push_back(datagram);
    if (faulty && index == f.duplicateDatagram) {
      datagrams.push_back(std::move(datagram));
      faults += " duplicated datagram " + std::to_string(index);
    }
  }
  if (reordered + 1 < datagrams.size()) {
    std::swap(datagrams[reordered], datagrams[reordered + 1]);
    faults += " datagram " + std::to_string(f.reorderDatagram) + " out of order";
  }
  auto first = now;
  if (faulty && f.delay.count() > 0) {
    first += Scaled(f.delay, scale);
    faults += " delayed";
  }
  schedule(from, std::move(datagrams), first, Scaled(setup.datagramGap, scale));
  line += " -> reply " + std::to_string(std::min<std::size_t>(a.text.size(), 65535)) +
          " bytes in " + std::to_string(count) + " datagram(s)";
  if (!faults.empty()) line += " [fault:" + faults + "]";
}

void Simulator::Impl::schedule(const sockaddr_in& to, std::vector<wire::Bytes> datagrams,
                               Clock::time_point first, std::chrono::nanoseconds gap) {
  auto due = first;
  for (auto& bytes : datagrams) {
    sends.push({due, sendOrder++, to, std::move(bytes)});
    due += gap;
  }
}

void Simulator::Impl::sendDue(std::vector<std::string>& logLines) {
  const auto now = Clock::now();
  while (!sends.empty() && sends.top().due <= now) {
    const TimedSend& s = sends.top();
    const ssize_t n = sendto(fd, s.bytes.data(), s.bytes.size(), 0,
                             reinterpret_cast<const sockaddr*>(&s.to), sizeof s.to);
    if (n < 0) {
      logLines.push_back("send to " + Endpoint(s.to) + " failed: " + std::strerror(errno));
    }
    sends.pop();
  }
}

void Simulator::Impl::emit(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  LogSink sink;
  {
    std::lock_guard lock(m);
    sink = log;
  }
  if (!sink) return;
  for (const auto& line : lines) sink(line);
}

}  // namespace qvrsim
