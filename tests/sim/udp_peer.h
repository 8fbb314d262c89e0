// A UDP socket on 127.0.0.1 that plays the PC's side by hand: it sends
// datagrams that the tests build byte by byte and collects what comes back.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvrsim::testing {

using Bytes = std::vector<std::uint8_t>;

class UdpPeer {
 public:
  // Sends to serverAddress:serverPort (a dotted loopback address).
  explicit UdpPeer(std::uint16_t serverPort, const std::string& serverAddress = "127.0.0.1")
      : serverPort_(serverPort) {
    inet_pton(AF_INET, serverAddress.c_str(), &serverAddress_);
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~UdpPeer() { close(fd_); }
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  std::uint16_t port() const { return port_; }

  void send(const Bytes& datagram) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(serverPort_);
    to.sin_addr = serverAddress_;
    sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

  // One datagram, or nullopt when none arrives in time. Also records the
  // source address and port, which must be the server's.
  std::optional<Bytes> receive(std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    Bytes buffer(70000);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n =
        recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return std::nullopt;
    lastSourcePort = ntohs(from.sin_port);
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
    lastSourceAddress = address;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
  }

  // Reply datagrams up to and including the one with remaining 0.
  std::vector<Bytes> receiveReply(std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    std::vector<Bytes> out;
    while (auto d = receive(timeout)) {
      out.push_back(*d);
      if (d->size() < 2 || (*d)[1] == 0) break;
    }
    return out;
  }

  std::uint16_t lastSourcePort = 0;
  std::string lastSourceAddress;

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::uint16_t serverPort_;
  in_addr serverAddress_{};
};

// A request split as the PC splits it: 384 payload bytes per datagram.
inline std::vector<Bytes> RequestDatagrams(const std::string& target, const std::string& payload) {
  std::vector<Bytes> out;
  const std::size_t total = payload.size();
  const std::size_t count = total == 0 ? 1 : (total + 383) / 384;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string part = payload.substr(i * 384, 384);
    Bytes d = {0x40, static_cast<std::uint8_t>(count - 1 - i),
               static_cast<std::uint8_t>(total & 0xFF), static_cast<std::uint8_t>(total >> 8)};
    d.insert(d.end(), target.begin(), target.begin() + 8);
    d.insert(d.end(), part.begin(), part.end());
    out.push_back(d);
  }
  return out;
}

// The payload of a reply, joined from its datagrams.
inline std::string ReplyText(const std::vector<Bytes>& datagrams) {
  std::string text;
  for (const auto& d : datagrams) {
    if (d.size() > 13) text.append(d.begin() + 13, d.end());
  }
  return text;
}

}  // namespace qvrsim::testing
