#include "loopback_printer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace printing_test {

LoopbackPrinter::LoopbackPrinter(Mode mode) : mode_(mode) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (mode_ == Mode::kReset && listener_ >= 0) {
    // A small window (inherited by each connection) keeps the kernel from
    // taking megabytes of the job for us before the break.
    const int small = 4096;
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  }
  if (listener_ < 0 || stopFd_ < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      (mode_ != Mode::kOff && listen(listener_, 8) != 0) ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    why_ = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(address.sin_port);
  if (mode_ != Mode::kOff) thread_ = std::thread([this] { Serve(); });
}

LoopbackPrinter::~LoopbackPrinter() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    (void)!write(stopFd_, &one, sizeof(one));
    thread_.join();
  }
  if (listener_ >= 0) close(listener_);
  if (stopFd_ >= 0) close(stopFd_);
}

std::string LoopbackPrinter::Uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }

std::string LoopbackPrinter::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

int LoopbackPrinter::ConnectionsEnded() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

bool LoopbackPrinter::WaitForConnectionsEnded(int count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, bound, [&] { return ended_ >= count; });
}

void LoopbackPrinter::Serve() {
  // One connection at a time, as a printer's single AppSocket port takes them.
  while (true) {
    pollfd wait[2] = {{listener_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(wait, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (wait[1].revents) return;
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    bool stopping = false;
    char buffer[65536];
    while (true) {
      pollfd both[2] = {{connection, POLLIN, 0}, {stopFd_, POLLIN, 0}};
      if (poll(both, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (both[1].revents) {
        stopping = true;
        break;
      }
      const ssize_t n = read(connection, buffer, sizeof(buffer));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      {
        std::lock_guard lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(n));
      }
      if (mode_ == Mode::kReset) {
        // Only once data flows: a reset during the sender's connect would
        // be taken for a printer that is not there, and retried for ever.
        const linger abort{1, 0};
        setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
        break;
      }
    }
    if (stopping) {
      close(connection);
      return;
    }
    {
      // Counted before the close that lets the sender finish, so that a
      // finished job means the count and the bytes are in.
      std::lock_guard lock(mutex_);
      ++ended_;
    }
    changed_.notify_all();
    close(connection);
  }
}

}  // namespace printing_test
