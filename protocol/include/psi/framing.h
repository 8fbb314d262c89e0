// The datagrams of the print server protocol as plain functions over bytes.
// No sockets here: the transport (exchange.cpp, discovery.cpp) sits on top.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "psi/psi.h"

namespace psi {

inline constexpr std::uint8_t kRequestMagic = 0x40;
inline constexpr std::size_t kRequestHeaderSize = 12;
inline constexpr std::size_t kReplyHeaderSize = 13;
inline constexpr std::size_t kTargetSize = 8;
// Payload bytes per request datagram; a request datagram is at most 396 bytes.
inline constexpr std::size_t kFragmentPayloadSize = 384;
inline constexpr std::size_t kMaxRequestLength = 65535;
inline constexpr std::size_t kMaxReplyDatagramSize = 3072;
// Addresses every print server (discovery).
inline constexpr std::array<std::uint8_t, kTargetSize> kEveryDevice = {'X', 'X', 'X', 'X',
                                                                       'X', 'X', 'X', 'X'};
inline constexpr std::size_t kDiscoveryRequestSize = 19;

using Datagram = std::vector<std::uint8_t>;

// The eight target bytes that address a print server: the first eight bytes
// of its identifier (NUL-padded as the identifier is).
std::array<std::uint8_t, kTargetSize> TargetOf(const DeviceEntry& device);

// Splits a request into its datagrams: 12-byte header (magic, datagrams still
// following, total length little-endian, target) and up to 384 payload bytes.
// An empty request is one datagram without payload. A request longer than
// kMaxRequestLength yields no datagram at all.
std::vector<Datagram> FrameRequest(std::span<const std::uint8_t, kTargetSize> target,
                                   std::span<const std::uint8_t> request);

// The 19-byte "9007:" CR LF request every print server answers.
Datagram FrameDiscoveryRequest();

struct ReplyHeader {
  std::uint8_t remaining = 0;     // reply datagrams still following; 0 marks the last
  std::uint8_t status = 0;        // 0 for a good reply
  std::uint16_t totalLength = 0;  // payload bytes of the whole reply
};

// Reads the 13-byte reply header; nothing when the datagram is shorter.
std::optional<ReplyHeader> DecodeReplyHeader(std::span<const std::uint8_t> datagram);

// What the exchange makes of one received reply datagram.
enum class ReplyVerdict {
  kAccept,        // belongs to the reply; copy its payload
  kOversized,     // longer than kMaxReplyDatagramSize
  kShort,         // shorter than the header
  kBadStatus,     // status is not 0
  kLost,          // the remaining count dropped by more than one
  kInconsistent,  // not the last datagram, yet it carries the whole reply
};

// Judges one reply datagram against the remaining count of the datagram
// accepted before it. `header` receives the decoded header when there is one.
ReplyVerdict CheckReplyDatagram(std::span<const std::uint8_t> datagram, int previousRemaining,
                                ReplyHeader& header);

// The fields discovery takes from an answer to "9007:".
struct DiscoveryReply {
  std::array<char, kPsiTextSize> deviceId{};    // 20 bytes at offset 5, "GP..."
  std::array<char, kPsiTextSize> deviceName{};  // 20 bytes at offset 69
};

// Decodes an answer to "9007:". Bytes missing from a short datagram read as
// zeros. Nothing when the identifier does not begin with "GP".
std::optional<DiscoveryReply> DecodeDiscoveryReply(std::span<const std::uint8_t> datagram);

}  // namespace psi
