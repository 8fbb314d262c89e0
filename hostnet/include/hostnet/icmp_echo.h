// ICMP echo ("ping") of one IPv4 address, and the echo packets it uses.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace hostnet {

enum class PingResult {
  Reply,       // a host answered
  NoReply,     // no answer to any attempt (or the address is not a unicast address)
  CannotOpen,  // no ICMP socket could be opened
};

// Shown by the verification page when PingAddress reports CannotOpen.
inline constexpr char kIcmpOpenFailureText[] =
    "opens a handle on which ICMP Echo Requests failure !";

// "Ping IP Address" and its terminating zero: the data of every request.
inline constexpr std::array<std::uint8_t, 16> kPingData = {
    'P', 'i', 'n', 'g', ' ', 'I', 'P', ' ', 'A', 'd', 'd', 'r', 'e', 's', 's', 0};

enum class IcmpSocketKind {
  Automatic,  // an unprivileged datagram socket, else a raw socket
  Datagram,   // only the datagram socket (net.ipv4.ping_group_range)
  Raw,        // only the raw socket (needs CAP_NET_RAW)
};

struct PingOptions {
  IcmpSocketKind socketKind = IcmpSocketKind::Automatic;
  int attempts = 3;
  std::chrono::milliseconds attemptTimeout{500};
  // A stop request ends the waiting early with NoReply.
  std::stop_token stop = {};
};

// Sends up to `attempts` echo requests to `address` (dotted, inet_aton
// rules), each waiting `attemptTimeout`; Reply on the first echo reply from
// that address that carries our identifier and one of our sequence numbers.
// Other ICMP traffic is ignored. Never sends to 0.0.0.0, broadcast or
// multicast addresses: those give NoReply at once.
PingResult PingAddress(const std::string& address, const PingOptions& options = {});

// The address PingAddress sends to (host byte order): at most 15 characters,
// inet_aton rules, and neither 0.0.0.0, the broadcast address nor multicast.
std::optional<std::uint32_t> PingTarget(const std::string& address);

// 16-bit ones' complement checksum of the ICMP message.
std::uint16_t IcmpChecksum(std::span<const std::uint8_t> bytes);

// An echo request (type 8, code 0) with checksum: 8 header bytes and `data`.
std::vector<std::uint8_t> BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence,
                                           std::span<const std::uint8_t> data);

// What an echo reply carries, read from a received packet.
struct EchoReply {
  std::uint16_t identifier = 0;
  std::uint16_t sequence = 0;
  std::vector<std::uint8_t> data;
};

// Reads an echo reply (type 0, code 0) from `packet`. With `withIpHeader`
// (raw sockets) the packet starts with the IPv4 header, whose length is taken
// from it. False for anything else or a packet too short for what it claims.
bool ParseEchoReply(std::span<const std::uint8_t> packet, bool withIpHeader, EchoReply& out);

}  // namespace hostnet
