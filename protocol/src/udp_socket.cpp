#include "udp_socket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "psi/psi.h"

namespace psi {

bool UdpSocket::Open(std::uint32_t localAddress) {
  Close();
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd_ < 0) return false;
  const int on = 1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = localAddress;
  local.sin_port = 0;
  if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
      ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    Close();
    return false;
  }
  return true;
}

bool UdpSocket::SetReceiveBuffer(int bytes) {
  if (fd_ < 0) return false;
  // SO_RCVBUFFORCE works only with CAP_NET_ADMIN; otherwise the system caps
  // SO_RCVBUF at its own limit, which is still far above the default.
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0) return true;
  return ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

bool UdpSocket::SendTo(std::span<const std::uint8_t> datagram, const sockaddr_in& destination) {
  if (fd_ < 0) return false;
  ssize_t sent;
  do {
    sent = ::sendto(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(datagram.size());
}

UdpSocket::Wait UdpSocket::WaitReadable(std::chrono::milliseconds timeout,
                                        const StopFlag* stop) {
  if (fd_ < 0) return Wait::kError;
  pollfd entries[2] = {{fd_, POLLIN, 0}, {stop != nullptr ? stop->wakeFd() : -1, POLLIN, 0}};
  const int result = ::poll(entries, 2, static_cast<int>(timeout.count()));
  if (result < 0) return errno == EINTR ? Wait::kTimeout : Wait::kError;
  if (result == 0) return Wait::kTimeout;
  if ((entries[0].revents & POLLIN) != 0) return Wait::kReady;
  if (entries[1].revents != 0) return Wait::kStopped;
  return Wait::kError;
}

std::ptrdiff_t UdpSocket::Receive(std::span<std::uint8_t> buffer, sockaddr_in* source) {
  if (fd_ < 0) return -1;
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  ssize_t received;
  do {
    // MSG_TRUNC reports the datagram's real length, so an oversized one is seen as such.
    received = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC,
                          reinterpret_cast<sockaddr*>(&from), &fromLength);
  } while (received < 0 && errno == EINTR);
  if (received < 0) return -1;
  if (source != nullptr) *source = from;
  return received;
}

void UdpSocket::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool RequestDestination(sockaddr_in& destination) {
  const PsiSettings settings = PSIGetSettings();
  destination = sockaddr_in{};
  destination.sin_family = AF_INET;
  destination.sin_port = htons(settings.udpPort);
  return inet_pton(AF_INET, settings.broadcastAddress.c_str(), &destination.sin_addr) == 1;
}

}  // namespace psi
