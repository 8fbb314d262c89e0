// Puts one attempt's reply datagrams together in a reply area, following the
// exchange's rules: datagrams are taken in arrival order, each must pass
// CheckReplyDatagram, and the reply is complete when the last datagram
// arrives and exactly totalLength payload bytes were received.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "psi/framing.h"

namespace psi {

class ReplyAssembler {
 public:
  enum class Step {
    kMore,        // accepted; more datagrams follow
    kComplete,    // accepted; the reply is complete in the area
    kRejected,    // the datagram failed CheckReplyDatagram (see lastVerdict)
    kOverflow,    // the reply does not fit the area; nothing was written past it
    kIncomplete,  // the last datagram came, but the byte count is not totalLength
  };

  explicit ReplyAssembler(std::span<std::uint8_t> area) : area_(area) {}

  // Forgets the previous attempt: nothing received, no datagram seen.
  void StartAttempt();
  Step Add(std::span<const std::uint8_t> datagram);

  std::size_t received() const { return received_; }
  std::uint16_t totalLength() const { return totalLength_; }
  ReplyVerdict lastVerdict() const { return lastVerdict_; }

 private:
  std::span<std::uint8_t> area_;
  std::size_t received_ = 0;
  std::uint16_t totalLength_ = 0;
  int previousRemaining_ = 0;
  ReplyVerdict lastVerdict_ = ReplyVerdict::kAccept;
};

}  // namespace psi
