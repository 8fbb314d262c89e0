// The device's side of the datagram formats: reading request fragments and
// writing reply datagrams. Plain functions over bytes, no sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qvrsim::wire {

using Bytes = std::vector<std::uint8_t>;

// One request datagram, checked for its fixed header only.
struct RequestFragment {
  std::uint8_t remaining = 0;
  std::uint16_t totalLength = 0;
  std::string target;  // 8 bytes
  std::span<const std::uint8_t> payload;
};

// Reads the 12-byte header; nullopt when the datagram is shorter than that or
// does not start with the request magic 0x40.
std::optional<RequestFragment> ReadRequestFragment(std::span<const std::uint8_t> datagram);

// Collects the fragments of one request from one source. The fragments of a
// request must come in order, each but the last with exactly 384 payload
// bytes, all with the same totalLength and target, the remaining-count
// dropping by one each time, and the payloads adding up to totalLength.
class Reassembler {
 public:
  enum class Result { Incomplete, Complete, Malformed };

  // Feeds one datagram. On Complete, request()/target()/datagrams() hold the
  // request until the next call. Malformed means this datagram was refused
  // (and the request it belonged to dropped). A datagram that does not
  // continue the request in progress drops that request (counted by
  // droppedRequests()) and is then taken as the first fragment of a new one.
  Result feed(std::span<const std::uint8_t> datagram);
  int droppedRequests() const { return dropped_; }

  const std::string& request() const { return payload_; }
  const std::string& target() const { return target_; }
  const std::vector<Bytes>& datagrams() const { return datagrams_; }
  bool inProgress() const { return inProgress_; }

 private:
  Result start(const RequestFragment& fragment, std::span<const std::uint8_t> datagram);

  bool inProgress_ = false;
  int dropped_ = 0;
  std::uint8_t nextRemaining_ = 0;
  std::uint16_t totalLength_ = 0;
  std::string target_;
  std::string payload_;
  std::vector<Bytes> datagrams_;
};

// Splits a reply payload into datagrams: 13-byte header (0x40, remaining,
// status, totalLength little-endian, eight bytes of `tag`), then up to
// `chunk` payload bytes. An empty payload gives one header-only datagram.
// The chunk is raised when needed so that the count fits the one-byte
// remaining field; the payload is cut at 65535 bytes.
std::vector<Bytes> BuildReplyDatagrams(const std::string& payload, std::uint8_t status,
                                       const std::string& tag, std::size_t chunk);

// The discovery reply of a print server: a reply datagram whose bytes 5-24
// hold the identifier and 69-88 the name (NUL-padded, cut at 20 bytes);
// bytes 25-44 carry the model name and 45-64 the current address text.
Bytes BuildDiscoveryReply(const std::string& identifier, const std::string& name,
                          const std::string& address);

}  // namespace qvrsim::wire
