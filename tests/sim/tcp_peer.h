// A TCP connection on loopback that plays a PC sending print jobs: raw data,
// or the LPD exchange written out by hand.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace qvrsim::testing {

class TcpPeer {
 public:
  TcpPeer(const std::string& address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) error_ = errno;
  }
  ~TcpPeer() { close(fd_); }
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;

  // 0 when connected, else the errno of connect().
  int error() const { return error_; }
  int fd() const { return fd_; }

  bool send(std::string_view data) const {
    while (!data.empty()) {
      const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // The job is complete: the print server sees the end of the data.
  void finish() const { shutdown(fd_, SHUT_WR); }

  // Up to `max` bytes the server sent; "" when none came in time or it closed.
  std::string receive(std::size_t max = 1,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return {};
    std::string buffer(max, '\0');
    const ssize_t n = recv(fd_, buffer.data(), max, 0);
    buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return buffer;
  }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// Bytes of every value, zero and line feed included, as print data have.
inline std::string JobData(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return data;
}

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The LPD subcommands of one job after its receive-job line was acknowledged:
// the control file, then the data file, each acknowledged. Returns whether
// every step was.
inline bool SendLpdFiles(const TcpPeer& peer, const std::string& control, const std::string& data) {
  const std::string ack(1, '\0');
  return peer.send("\x02" + std::to_string(control.size()) + " cfA001pc\n") &&
         peer.receive() == ack && peer.send(control + '\0') && peer.receive() == ack &&
         peer.send("\x03" + std::to_string(data.size()) + " dfA001pc\n") && peer.receive() == ack &&
         peer.send(data + '\0') && peer.receive() == ack;
}

}  // namespace qvrsim::testing
