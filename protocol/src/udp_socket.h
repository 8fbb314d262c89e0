// A thin RAII layer over one POSIX UDP socket; the only place that talks to
// the socket API.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "stop_flag.h"

namespace psi {

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket() { Close(); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Creates the socket with broadcast enabled and binds it to the local
  // address (network order) with a port the system picks.
  bool Open(std::uint32_t localAddress);
  // Asks for a receive buffer of `bytes`; as root the system limit is
  // passed over. Returns false when no request was granted at all.
  bool SetReceiveBuffer(int bytes);
  bool SendTo(std::span<const std::uint8_t> datagram, const sockaddr_in& destination);

  enum class Wait { kReady, kTimeout, kStopped, kError };
  // Waits until a datagram is ready, `timeout` passes or `stop` is set.
  Wait WaitReadable(std::chrono::milliseconds timeout, const StopFlag* stop = nullptr);
  // Receives one datagram into `buffer`. Returns its full length, which is
  // larger than the buffer when the datagram was cut, or -1 on failure.
  std::ptrdiff_t Receive(std::span<std::uint8_t> buffer, sockaddr_in* source);

  void Close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The destination of every request: the configured broadcast address and
// port. False when the configured address is not an IPv4 address.
bool RequestDestination(sockaddr_in& destination);

// Whether a received datagram can be a print server's reply: a print server
// answers from its UDP port, the one the request went to. Anything from
// another port comes from some other program, however well formed it is, and
// is dropped. The source address cannot be held to the same rule: a print
// server's address changes while it joins the wireless network, and one
// request sent to the broadcast address is answered from many addresses.
inline bool FromServerPort(const sockaddr_in& source, const sockaddr_in& destination) {
  return source.sin_port == destination.sin_port;
}

}  // namespace psi
