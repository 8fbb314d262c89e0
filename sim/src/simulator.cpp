// The simulator's sockets, its thread and the dispatch of requests to devices.
//
// One thread owns the sockets: the simulator's UDP socket, the devices' own
// UDP sockets and print listeners, and the print connections. It reassembles
// request fragments per source, hands complete requests to the addressed
// devices and sends the replies, which may be held back (a delay fault, a gap
// between datagrams) in a queue of timed sends; it accepts print connections
// and feeds them to their sessions. Tests read the devices' state through the
// accessors, which take the same lock as the dispatch. Calls that change the
// devices wait until the thread has brought the sockets in line, so that a
// test may connect right after them.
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
#include <filesystem>
#include <list>
#include <mutex>
#include <queue>
#include <random>
#include <thread>

#include "device.h"
#include "print_session.h"
#include "qvrsim/qvrsim.h"
#include "wire.h"

namespace qvrsim {

namespace {

constexpr std::size_t kMaxRecords = 4096;  // per device and overall; oldest dropped
constexpr auto kStalePartial = std::chrono::seconds(30);
constexpr std::size_t kMaxPartials = 1024;  // sources with an unfinished request
constexpr int kMaxDiscoveryAnswers = 16;
const std::string kDiscoveryTarget = "XXXXXXXX";
// Networks 127.X.Y.0/24 tried for the devices' own addresses before giving up.
constexpr int kLoopbackNetworkTries = 8;
constexpr int kMaxLoopbackHosts = 254;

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
  std::string device;  // sent from its own socket when it has one
  wire::Bytes bytes;
  bool operator>(const TimedSend& o) const {
    return due != o.due ? due > o.due : order > o.order;
  }
};

// A UDP socket, or a listening TCP socket, bound to address:port and
// non-blocking. -1 with errno set when it cannot be had.
int OpenSocket(int type, const std::string& address, std::uint16_t port, std::uint16_t* bound) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
    errno = EINVAL;
    return -1;
  }
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // Also lets a device's own UDP socket share the port with a simulator
  // bound to 0.0.0.0, and a listener come back over connections in TIME_WAIT.
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (type == SOCK_DGRAM) {
    const int buffer = 1 << 18;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      (type == SOCK_STREAM && listen(fd, SOMAXCONN) != 0)) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *bound = ntohs(a.sin_port);
  return fd;
}

bool IsLoopback(const std::string& address) {
  in_addr a{};
  return inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// "127.X.Y." with X and Y from 1 to 254.
std::string RandomLoopbackNetwork() {
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> octet(1, 254);
  const int x = octet(random);
  return "127." + std::to_string(x) + "." + std::to_string(octet(random)) + ".";
}

enum class SocketKind { Udp, Raw, Lpd };

// A socket of one device: its own UDP socket or a print listener.
struct Listener {
  std::string device;
  SocketKind kind = SocketKind::Udp;
  int usbPort = 0;  // Raw: 1 or 2
  std::string address;
  std::uint16_t wantedPort = 0;
  std::uint16_t port = 0;  // bound; 0 when the bind failed
  int fd = -1;

  bool sameAs(const Listener& o) const {
    return device == o.device && kind == o.kind && usbPort == o.usbPort && address == o.address &&
           wantedPort == o.wantedPort;
  }
  std::string describe() const {
    switch (kind) {
      case SocketKind::Udp: return device + " udp";
      case SocketKind::Raw: return device + " raw port " + std::to_string(usbPort);
      case SocketKind::Lpd: return device + " lpd";
    }
    return device;
  }
};

// One accepted print connection.
struct Connection {
  Connection(int fd, const Listener& listener, std::string peer, std::string folder)
      : fd(fd),
        device(listener.device),
        peer(std::move(peer)),
        folder(folder),
        protocol(listener.kind == SocketKind::Raw ? PrintProtocol::Raw : PrintProtocol::Lpd),
        session(protocol, listener.usbPort, std::move(folder)) {}
  int fd;
  std::string device;
  std::string peer;
  std::string folder;  // where its job goes, as it was when the connection began
  PrintProtocol protocol;
  PrintSession session;
  std::string reply;   // for the peer, not sent yet
  bool reading = false;  // the session takes data now
  bool peerClosed = false;
  bool lost = false;
  bool waitLogged = false;
};

const char* ProtocolName(PrintProtocol p) { return p == PrintProtocol::Raw ? "raw" : "lpd"; }

void CloseAll(std::vector<Listener>& listeners) {
  for (const Listener& l : listeners) {
    if (l.fd >= 0) close(l.fd);
  }
  listeners.clear();
}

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
  bool ownLoopbackNetwork = false;  // giveDevicesLoopbackAddresses, done by start()
  std::string printFolder;
  std::deque<PrintedJob> printed;
  std::uint64_t jobSequence = 0;
  // Changes of the devices asked for and those the socket thread has taken in.
  std::uint64_t wanted = 0;
  std::uint64_t synced = 0;

  // Changed only by the socket thread (and by start and stop around it),
  // under the lock; the thread reads them without it.
  std::vector<Listener> listeners;
  std::list<Connection> connections;
  std::vector<PrintedJob> finished;  // this round's jobs, listed in `printed` once logged

  // Owned by the socket thread only.
  struct Partial {
    wire::Reassembler reassembler;
    Clock::time_point lastSeen;
  };
  std::map<std::string, Partial> partials;
  std::priority_queue<TimedSend, std::vector<TimedSend>, std::greater<>> sends;
  std::uint64_t sendOrder = 0;

  void run();
  void receiveAll(int socket, const std::string& via, std::vector<std::string>& logLines);
  void onDatagram(const sockaddr_in& from, const wire::Bytes& bytes, const std::string& via,
                  std::vector<std::string>& logLines);
  void onRequest(const sockaddr_in& from, const wire::Reassembler& r, const std::string& via,
                 std::vector<std::string>& logLines);
  void answer(Device& device, const sockaddr_in& from, const std::string& command,
              const std::string& payload, Clock::time_point now, std::string& line);
  void answerDiscovery(Device& device, const sockaddr_in& from, Clock::time_point now,
                       std::string& line);
  void schedule(const sockaddr_in& to, const std::string& device,
                std::vector<wire::Bytes> datagrams, Clock::time_point first,
                std::chrono::nanoseconds gap);
  void sendDue(std::vector<std::string>& logLines);
  void emit(const std::vector<std::string>& lines);

  std::vector<Listener> wantedListeners(const DeviceSetup& setup) const;
  int reconcile(std::vector<std::string>& logLines, const std::set<std::string>& watched);
  bool bindDevices(std::vector<std::string>& logLines, std::string* error);
  void closeSockets();
  void accept(const Listener& listener);
  void readFrom(Connection& c);
  void stepConnections(std::vector<std::string>& logLines);
  void finish(Connection& c, std::vector<std::string>& logLines);
  std::string jobFileName(const std::string& folder, const std::string& device, int port);
  void wake() const {
    const char byte = 1;
    [[maybe_unused]] auto n = write(wakeWrite, &byte, 1);
  }
  // Lets the socket thread take in a change of the devices before the caller
  // goes on: sockets opened or closed, waiting jobs resumed.
  void resync(std::unique_lock<std::mutex>& lock) {
    if (!running) return;
    const std::uint64_t target = ++wanted;
    wake();
    changed.wait(lock, [&] { return synced >= target || stopping; });
  }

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
    impl_->closeSockets();
    return false;
  };

  in_addr address{};
  if (inet_pton(AF_INET, impl_->bindAddress.c_str(), &address) != 1) {
    return fail("not an IPv4 address: " + impl_->bindAddress);
  }
  std::uint16_t port = 0;
  impl_->fd = OpenSocket(SOCK_DGRAM, impl_->bindAddress, impl_->requestedPort, &port);
  if (impl_->fd < 0) {
    return fail("bind " + impl_->bindAddress + ":" + std::to_string(impl_->requestedPort) + ": " +
                std::strerror(errno));
  }
  const int on = 1;
  setsockopt(impl_->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  impl_->boundPort = port;

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    return fail(std::string("pipe: ") + std::strerror(errno));
  }
  impl_->wakeRead = pipeFds[0];
  impl_->wakeWrite = pipeFds[1];

  std::vector<std::string> lines = {"listening on " + impl_->bindAddress + ":" +
                                    std::to_string(impl_->boundPort)};
  std::string why;
  if (!impl_->bindDevices(lines, &why)) return fail(why);

  impl_->stopping = false;
  impl_->running = true;
  impl_->thread = std::thread([this] { impl_->run(); });
  impl_->emit(lines);
  return true;
}

void Simulator::stop() {
  if (!impl_->running) return;
  {
    std::lock_guard lock(impl_->m);
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  impl_->wake();
  impl_->thread.join();
  impl_->closeSockets();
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
  std::unique_lock lock(impl_->m);
  const std::string id = setup.identifier;
  if (impl_->find(id.substr(0, kAddressSize)) != nullptr) return false;
  impl_->devices.emplace(std::piecewise_construct, std::forward_as_tuple(id),
                         std::forward_as_tuple(std::move(setup), Clock::now()));
  impl_->resync(lock);
  return true;
}

bool Simulator::removeDevice(const std::string& identifier) {
  std::unique_lock lock(impl_->m);
  const auto it = impl_->locate(identifier);
  if (it == impl_->devices.end()) return false;
  impl_->devices.erase(it);
  impl_->resync(lock);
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
  std::unique_lock lock(impl_->m);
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
  impl_->resync(lock);  // the print side may have changed, or a printer's status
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

bool Simulator::giveDevicesLoopbackAddresses(std::string* error) {
  if (!IsLoopback(impl_->bindAddress)) {
    if (error) *error = "the bind address " + impl_->bindAddress + " is not a loopback address";
    return false;
  }
  if (impl_->running) {
    if (error) *error = "the simulator is running already";
    return false;
  }
  std::lock_guard lock(impl_->m);
  impl_->ownLoopbackNetwork = true;
  return true;
}

std::optional<DeviceEndpoints> Simulator::endpoints(const std::string& identifier) const {
  std::lock_guard lock(impl_->m);
  Device* d = impl_->find(identifier);
  if (!d) return std::nullopt;
  const DeviceSetup& setup = d->state.setup();
  DeviceEndpoints e;
  e.address = setup.ownAddress.empty() ? impl_->bindAddress : setup.ownAddress;
  for (const Listener& l : impl_->listeners) {
    if (l.device != setup.identifier) continue;
    if (l.kind == SocketKind::Raw) e.rawPorts[l.usbPort - 1] = l.port;
    if (l.kind == SocketKind::Lpd) e.lpdPort = l.port;
  }
  return e;
}

void Simulator::setPrintFolder(std::string folder) {
  std::lock_guard lock(impl_->m);
  impl_->printFolder = std::move(folder);
}

std::vector<PrintedJob> Simulator::printedJobs() const {
  std::lock_guard lock(impl_->m);
  return {impl_->printed.begin(), impl_->printed.end()};
}

bool Simulator::waitForPrintedJobs(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->m);
  return impl_->changed.wait_for(
      lock, timeout, [&] { return impl_->printed.size() >= static_cast<std::size_t>(count); });
}

// ---------------------------------------------------------------------------
// The devices' sockets.

std::vector<Listener> Simulator::Impl::wantedListeners(const DeviceSetup& setup) const {
  const std::string address = setup.ownAddress.empty() ? bindAddress : setup.ownAddress;
  std::vector<Listener> wanted;
  if (address != bindAddress) {
    wanted.push_back({setup.identifier, SocketKind::Udp, 0, address, boundPort});
  }
  const PrintSide& print = setup.print;
  for (int p = 1; p <= 2; ++p) {
    if (!print.rawTcp || !setup.printers[p - 1].present) continue;
    const auto port =
        static_cast<std::uint16_t>(print.rawPortBase == 0 ? 0 : print.rawPortBase + p - 1);
    wanted.push_back({setup.identifier, SocketKind::Raw, p, address, port});
  }
  if (print.lpd) wanted.push_back({setup.identifier, SocketKind::Lpd, 0, address, print.lpdPort});
  return wanted;
}

// Opens and closes sockets so that they match the devices' setups. A socket
// whose setup is unchanged stays as it is; so a bind that failed is not tried
// again (and logged again) until it changes. Returns how many binds of the
// `watched` devices failed because the address and port were taken.
int Simulator::Impl::reconcile(std::vector<std::string>& logLines,
                               const std::set<std::string>& watched) {
  std::vector<Listener> next;
  int taken = 0;
  for (const auto& [id, d] : devices) {
    for (Listener want : wantedListeners(d.state.setup())) {
      const auto old = std::find_if(listeners.begin(), listeners.end(),
                                    [&](const Listener& l) { return l.sameAs(want); });
      if (old != listeners.end()) {
        next.push_back(std::move(*old));
        listeners.erase(old);
        continue;
      }
      want.fd = OpenSocket(want.kind == SocketKind::Udp ? SOCK_DGRAM : SOCK_STREAM, want.address,
                           want.wantedPort, &want.port);
      const int failure = want.fd < 0 ? errno : 0;
      if (failure == EADDRINUSE && watched.count(id) != 0) ++taken;
      logLines.push_back(
          want.describe() + " on " + want.address + ":" +
          (failure != 0 ? std::to_string(want.wantedPort) + " left out: " + std::strerror(failure)
                        : std::to_string(want.port)));
      next.push_back(std::move(want));
    }
  }
  CloseAll(listeners);  // those no device wants any more
  listeners = std::move(next);
  return taken;
}

bool Simulator::Impl::bindDevices(std::vector<std::string>& logLines, std::string* error) {
  std::lock_guard lock(m);
  std::set<std::string> moving;  // the devices that get a loopback address of their own
  if (ownLoopbackNetwork) {
    for (const auto& [id, d] : devices) {
      if (d.state.setup().ownAddress.empty() && moving.size() < kMaxLoopbackHosts) {
        moving.insert(id);
      }
    }
  }
  for (int attempt = 1;; ++attempt) {
    if (!moving.empty()) {
      const std::string network = RandomLoopbackNetwork();
      int host = 0;
      for (const auto& id : moving) {
        devices.at(id).state.setup().ownAddress = network + std::to_string(++host);
      }
    }
    std::vector<std::string> lines;
    if (reconcile(lines, moving) == 0) {
      logLines.insert(logLines.end(), lines.begin(), lines.end());
      ownLoopbackNetwork = false;
      return true;
    }
    // Another simulator has that network: all of the devices move on.
    CloseAll(listeners);
    if (attempt == kLoopbackNetworkTries) {
      *error = "no free loopback network for the devices' own addresses after " +
               std::to_string(attempt) + " tries";
      return false;
    }
  }
}

void Simulator::Impl::closeSockets() {
  std::lock_guard lock(m);
  for (int* f : {&fd, &wakeRead, &wakeWrite}) {
    if (*f >= 0) close(*f);
    *f = -1;
  }
  CloseAll(listeners);
  // Jobs still coming in are dropped with their temporary files.
  for (const Connection& c : connections) close(c.fd);
  connections.clear();
}

// ---------------------------------------------------------------------------
// The socket thread.

void Simulator::Impl::run() {
  std::vector<std::string> logLines;
  std::vector<pollfd> fds;
  while (!stopping) {
    {
      std::lock_guard lock(m);
      if (synced != wanted) {  // the devices changed: their sockets follow
        reconcile(logLines, {});
        synced = wanted;
      }
      stepConnections(logLines);
    }
    // A job is listed after its log line, for whoever waits for the job and
    // then reads the log.
    emit(logLines);
    logLines.clear();
    {
      std::lock_guard lock(m);
      for (auto& job : finished) {
        printed.push_back(std::move(job));
        if (printed.size() > kMaxRecords) printed.pop_front();
      }
    }
    finished.clear();
    changed.notify_all();

    int timeoutMs = 200;
    if (!sends.empty()) {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(sends.top().due - Clock::now());
      timeoutMs = static_cast<int>(std::clamp<long long>(wait.count(), 0, 200));
    }
    // The simulator's socket, the wake-up pipe, the listeners (a failed one
    // has fd -1, which poll skips) and the connections, in this order.
    fds.assign({{fd, POLLIN, 0}, {wakeRead, POLLIN, 0}});
    for (const Listener& l : listeners) fds.push_back({l.fd, POLLIN, 0});
    for (const Connection& c : connections) {
      const short events =
          static_cast<short>((c.reading ? POLLIN : 0) | (c.reply.empty() ? 0 : POLLOUT));
      fds.push_back({c.fd, events, 0});
    }
    const int ready = poll(fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno != EINTR) break;
    if (stopping) break;
    if (ready > 0) {
      if (fds[1].revents & POLLIN) {
        char drain[64];
        while (read(wakeRead, drain, sizeof drain) > 0) {
        }
      }
      if (fds[0].revents & POLLIN) receiveAll(fd, {}, logLines);
      // Connections before listeners: accepting adds connections.
      auto c = connections.begin();
      for (std::size_t i = 2 + listeners.size(); i < fds.size(); ++i, ++c) {
        if (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) readFrom(*c);
      }
      for (std::size_t i = 0; i < listeners.size(); ++i) {
        if (!(fds[2 + i].revents & POLLIN)) continue;
        const Listener& l = listeners[i];
        if (l.kind == SocketKind::Udp) {
          receiveAll(l.fd, l.device, logLines);
        } else {
          accept(l);
        }
      }
    }
    sendDue(logLines);

    const auto now = Clock::now();
    std::erase_if(partials, [&](const auto& p) { return now - p.second.lastSeen > kStalePartial; });
    emit(logLines);
    logLines.clear();
  }
  emit(logLines);  // what the last round found before it was stopped
}

// `via`: the device whose own socket this is; empty for the simulator's.
void Simulator::Impl::receiveAll(int socket, const std::string& via,
                                 std::vector<std::string>& logLines) {
  wire::Bytes buffer(65536);
  for (;;) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(socket, buffer.data(), buffer.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;  // EAGAIN: drained; anything else: try again next round
    onDatagram(from, wire::Bytes(buffer.begin(), buffer.begin() + n), via, logLines);
  }
}

void Simulator::Impl::onDatagram(const sockaddr_in& from, const wire::Bytes& bytes,
                                 const std::string& via, std::vector<std::string>& logLines) {
  const std::string source = Endpoint(from) + (via.empty() ? "" : " to " + via);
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
    onRequest(from, p.reassembler, via, logLines);
    partials.erase(source);
  } else if (!p.reassembler.inProgress()) {
    partials.erase(source);
  }
}

// A request that came to a device's own socket reaches that device only, as
// one sent to a print server's address would.
void Simulator::Impl::onRequest(const sockaddr_in& from, const wire::Reassembler& r,
                                const std::string& via, std::vector<std::string>& logLines) {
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
                           Endpoint(from) + (via.empty() ? "" : " to its own address");
  const std::string counted = rec.command.empty() ? "?" : rec.command;

  std::lock_guard lock(m);
  all.push_back(rec);
  if (all.size() > kMaxRecords) all.pop_front();

  auto reaches = [&](const std::string& id) { return via.empty() || id == via; };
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
        if (!reaches(id)) continue;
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
    if (!d || !reaches(d->state.setup().identifier)) {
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
  schedule(from, d.state.setup().identifier,
           std::vector<wire::Bytes>(static_cast<std::size_t>(times), reply), first, {});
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
  schedule(from, setup.identifier, std::move(datagrams), first, Scaled(setup.datagramGap, scale));
  line += " -> reply " + std::to_string(std::min<std::size_t>(a.text.size(), 65535)) +
          " bytes in " + std::to_string(count) + " datagram(s)";
  if (!faults.empty()) line += " [fault:" + faults + "]";
}

void Simulator::Impl::schedule(const sockaddr_in& to, const std::string& device,
                               std::vector<wire::Bytes> datagrams, Clock::time_point first,
                               std::chrono::nanoseconds gap) {
  auto due = first;
  for (auto& bytes : datagrams) {
    sends.push({due, sendOrder++, to, device, std::move(bytes)});
    due += gap;
  }
}

void Simulator::Impl::sendDue(std::vector<std::string>& logLines) {
  const auto now = Clock::now();
  while (!sends.empty() && sends.top().due <= now) {
    const TimedSend& s = sends.top();
    // From the device's own address when it has one, so that the client
    // learns that address from the reply.
    int from = fd;
    for (const Listener& l : listeners) {
      if (l.kind == SocketKind::Udp && l.device == s.device && l.fd >= 0) from = l.fd;
    }
    const ssize_t n = sendto(from, s.bytes.data(), s.bytes.size(), 0,
                             reinterpret_cast<const sockaddr*>(&s.to), sizeof s.to);
    if (n < 0) {
      logLines.push_back("send to " + Endpoint(s.to) + " failed: " + std::strerror(errno));
    }
    sends.pop();
  }
}

// ---------------------------------------------------------------------------
// Print connections.

void Simulator::Impl::accept(const Listener& listener) {
  for (;;) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const int c = accept4(listener.fd, reinterpret_cast<sockaddr*>(&from), &len,
                          SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (c < 0) return;  // EAGAIN: all taken; anything else: the next round
    std::lock_guard lock(m);
    connections.emplace_back(c, listener, Endpoint(from), printFolder);
  }
}

// For a connection that takes data, or one that failed while it was not
// read (poll reports errors unasked).
void Simulator::Impl::readFrom(Connection& c) {
  std::lock_guard lock(m);
  if (!c.reading) {
    c.lost = true;
    return;
  }
  Device* d = find(c.device);
  if (!d) return;  // stepConnections drops it
  char buffer[65536];
  const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
  if (n > 0) {
    c.session.feed(std::string_view(buffer, static_cast<std::size_t>(n)),
                   d->state.setup().printers);
  } else if (n == 0) {
    c.peerClosed = true;
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    c.lost = true;
  }
}

// Goes on with every connection: data kept back while its printer was not
// ready are taken once it is, replies are sent, and a connection that is over
// is closed and its job saved.
void Simulator::Impl::stepConnections(std::vector<std::string>& logLines) {
  for (auto it = connections.begin(); it != connections.end();) {
    Connection& c = *it;
    Device* d = find(c.device);
    if (!d) {  // removed, and its jobs with it
      close(c.fd);
      it = connections.erase(it);
      continue;
    }
    const Printers& printers = d->state.setup().printers;
    c.session.feed({}, printers);
    c.reply += c.session.takeReply();
    while (!c.reply.empty()) {
      const ssize_t n = send(c.fd, c.reply.data(), c.reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) {
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c.lost = true;
        break;
      }
      c.reply.erase(0, static_cast<std::size_t>(n));
    }
    const bool waiting = c.session.waiting(printers);
    if (waiting && !c.waitLogged) {
      logLines.push_back(c.device + " port " + std::to_string(c.session.port()) + " " +
                         ProtocolName(c.protocol) + " job from " + c.peer +
                         " waits for the printer (" +
                         PrinterTrouble(printers[c.session.port() - 1]) + ")");
      c.waitLogged = true;
    }
    c.reading = !waiting && !c.peerClosed && !c.session.ended();
    if (c.lost || (c.peerClosed && !waiting) || (c.session.ended() && c.reply.empty())) {
      finish(c, logLines);
      it = connections.erase(it);
    } else {
      ++it;
    }
  }
}

void Simulator::Impl::finish(Connection& c, std::vector<std::string>& logLines) {
  close(c.fd);
  const std::string from = " from " + c.peer;
  const auto job = c.session.finish(c.peerClosed);
  if (!job) {
    if (!c.session.note().empty()) {
      logLines.push_back(c.device + " " + ProtocolName(c.protocol) + from + ": " +
                         c.session.note());
    } else if (c.session.file().bytes() > 0) {
      logLines.push_back(c.device + " " + ProtocolName(c.protocol) + from + ": connection lost, " +
                         std::to_string(c.session.file().bytes()) + " bytes dropped");
    }
    return;
  }
  PrintedJob record{c.device, job->port, c.protocol, job->bytes, {}, job->name, job->user};
  std::string line = c.device + " port " + std::to_string(job->port) + " " +
                     ProtocolName(c.protocol) + " job of " + std::to_string(job->bytes) + " bytes";
  if (c.protocol == PrintProtocol::Lpd) {
    line += " \"" + LogValue("", job->name) + "\" of user \"" + LogValue("", job->user) + "\"";
  }
  std::string error;
  record.file = c.session.file().save(jobFileName(c.folder, c.device, job->port), &error);
  line += from + (!record.file.empty() ? " saved as " + record.file
                  : error.empty()      ? " not saved (no print folder)"
                                       : " not saved: " + error);
  logLines.push_back(line);
  finished.push_back(std::move(record));
}

// "<identifier>-port<N>-<sequence>.prn", skipping names already in the
// folder so that the jobs of an earlier run stay.
std::string Simulator::Impl::jobFileName(const std::string& folder, const std::string& device,
                                         int port) {
  for (;;) {
    const std::string name =
        device + "-port" + std::to_string(port) + "-" + std::to_string(++jobSequence) + ".prn";
    std::error_code ec;
    if (folder.empty() || !std::filesystem::exists(std::filesystem::path(folder) / name, ec)) {
      return name;
    }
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
