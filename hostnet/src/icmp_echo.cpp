#include "hostnet/icmp_echo.h"

#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>

namespace hostnet {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kEchoRequest = 8;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

int OpenIcmpSocket(IcmpSocketKind kind, bool& raw) {
  if (kind != IcmpSocketKind::Raw) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0 || kind == IcmpSocketKind::Datagram) {
      raw = false;
      return fd;
    }
  }
  raw = true;
  const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd >= 0) {
    // Only echo replies reach us; the rest of the host's ICMP stays out.
    icmp_filter filter{};
    filter.data = ~(1U << ICMP_ECHOREPLY);
    ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
  }
  return fd;
}

std::uint16_t NextIdentifier() {
  static std::atomic<std::uint32_t> counter{std::random_device{}()};
  return static_cast<std::uint16_t>(counter.fetch_add(0x9E37) ^ static_cast<std::uint32_t>(::getpid()));
}

}  // namespace

std::optional<std::uint32_t> PingTarget(const std::string& address) {
  in_addr parsed{};
  if (address.empty() || address.size() > 15 || ::inet_aton(address.c_str(), &parsed) == 0) return std::nullopt;
  const std::uint32_t a = ntohl(parsed.s_addr);
  // A broadcast or multicast echo would be answered by every host there.
  if (a == INADDR_ANY || a == INADDR_BROADCAST || (a & 0xF0000000u) == 0xE0000000u) return std::nullopt;
  return a;
}

std::uint16_t IcmpChecksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
  if (i < bytes.size()) sum += static_cast<std::uint32_t>(bytes[i] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

std::vector<std::uint8_t> BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence,
                                           std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> packet = {
      kEchoRequest, 0,  // type, code
      0, 0,             // checksum, filled below
      static_cast<std::uint8_t>(identifier >> 8), static_cast<std::uint8_t>(identifier),
      static_cast<std::uint8_t>(sequence >> 8), static_cast<std::uint8_t>(sequence)};
  packet.insert(packet.end(), data.begin(), data.end());
  const std::uint16_t sum = IcmpChecksum(packet);
  packet[2] = static_cast<std::uint8_t>(sum >> 8);
  packet[3] = static_cast<std::uint8_t>(sum);
  return packet;
}

bool ParseEchoReply(std::span<const std::uint8_t> packet, bool withIpHeader, EchoReply& out) {
  if (withIpHeader) {
    if (packet.empty() || (packet[0] >> 4) != 4) return false;
    const std::size_t headerLength = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
    if (headerLength < 20 || packet.size() < headerLength) return false;
    packet = packet.subspan(headerLength);
  }
  if (packet.size() < 8 || packet[0] != kEchoReply || packet[1] != 0) return false;
  out.identifier = static_cast<std::uint16_t>(packet[4] << 8 | packet[5]);
  out.sequence = static_cast<std::uint16_t>(packet[6] << 8 | packet[7]);
  out.data.assign(packet.begin() + 8, packet.end());
  return true;
}

PingResult PingAddress(const std::string& address, const PingOptions& options) {
  const auto targetAddress = PingTarget(address);
  if (!targetAddress) return PingResult::NoReply;
  in_addr target{};
  target.s_addr = htonl(*targetAddress);
  bool raw = false;
  Socket socket(OpenIcmpSocket(options.socketKind, raw));
  if (socket.fd() < 0) return PingResult::CannotOpen;

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = target;
  // Datagram sockets get their identifier from the kernel (the socket's
  // port); bind one so that we know it before the first reply.
  std::uint16_t identifier = NextIdentifier();
  if (!raw) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::bind(socket.fd(), reinterpret_cast<sockaddr*>(&local), sizeof local);
    socklen_t len = sizeof local;
    if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&local), &len) == 0) {
      identifier = ntohs(local.sin_port);
    }
  }
  const std::uint16_t firstSequence = static_cast<std::uint16_t>(NextIdentifier());
  std::vector<std::uint16_t> sent;

  for (int attempt = 0; attempt < options.attempts; ++attempt) {
    const auto sequence = static_cast<std::uint16_t>(firstSequence + attempt);
    const auto request = BuildEchoRequest(identifier, sequence, kPingData);
    const auto deadline = Clock::now() + options.attemptTimeout;
    if (::sendto(socket.fd(), request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to) == static_cast<ssize_t>(request.size())) {
      sent.push_back(sequence);
    }
    for (;;) {
      if (options.stop.stop_requested()) return PingResult::NoReply;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      // Waits in short slices, so that a stop is seen within one.
      constexpr long kStopSlice = 50;
      pollfd pfd{socket.fd(), POLLIN, 0};
      const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<long>(left.count(), kStopSlice)));
      if (ready <= 0) continue;  // time-out (loop ends) or EINTR
      std::uint8_t buffer[1500];
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      const ssize_t n = ::recvfrom(socket.fd(), buffer, sizeof buffer, MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n <= 0) continue;  // an ICMP error for our request, or nothing after all
      EchoReply reply;
      if (from.sin_addr.s_addr != target.s_addr) continue;
      if (!ParseEchoReply({buffer, static_cast<std::size_t>(n)}, raw, reply)) continue;
      if (reply.identifier != identifier) continue;
      if (std::find(sent.begin(), sent.end(), reply.sequence) == sent.end()) continue;
      if (!std::equal(reply.data.begin(), reply.data.end(), kPingData.begin(), kPingData.end())) continue;
      return PingResult::Reply;
    }
  }
  return PingResult::NoReply;
}

}  // namespace hostnet
