// TCP ports on loopback for the probe's tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace printingtest {

// A TCP port on a loopback address (127.0.0.1 unless told) picked by the
// system, so that tests running side by side never meet.
class LoopbackPort {
 public:
  enum class Kind {
    kListening,  // accepts connections
    kClosed,     // bound but not listening: a connection is refused
    kFull,       // listening with its queue of waiting connections full: a
                 // connection attempt is dropped and never answered
  };

  explicit LoopbackPort(Kind kind, const char* host = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1) return;
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    if (kind == Kind::kClosed) {
      ok_ = true;
      return;
    }
    // A backlog of 0 holds one connection; the kernel drops the SYN of any
    // further one while that one is not accepted.
    if (::listen(fd_, kind == Kind::kFull ? 0 : 8) != 0) return;
    if (kind == Kind::kFull) {
      filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (filler_ < 0 ||
          ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return;
      }
      // Readable once the connection waits in the queue: from then on the
      // queue is full.
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, 10000) != 1) return;
    }
    ok_ = true;
  }
  ~LoopbackPort() {
    if (filler_ >= 0) ::close(filler_);
    if (fd_ >= 0) ::close(fd_);
  }
  LoopbackPort(const LoopbackPort&) = delete;
  LoopbackPort& operator=(const LoopbackPort&) = delete;

  bool ok() const { return ok_; }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  int filler_ = -1;
  std::uint16_t port_ = 0;
  bool ok_ = false;
};

}  // namespace printingtest
