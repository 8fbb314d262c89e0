#include "psi/reply_assembler.h"

#include <algorithm>

namespace psi {

void ReplyAssembler::StartAttempt() {
  received_ = 0;
  totalLength_ = 0;
  // Each attempt is a new request with a reply of its own, so the loss check
  // starts afresh; a count carried over from a longer earlier reply would
  // reject every datagram of a shorter one.
  previousRemaining_ = 0;
  lastVerdict_ = ReplyVerdict::kAccept;
}

ReplyAssembler::Step ReplyAssembler::Add(std::span<const std::uint8_t> datagram) {
  ReplyHeader header;
  lastVerdict_ = CheckReplyDatagram(datagram, previousRemaining_, header);
  if (lastVerdict_ != ReplyVerdict::kAccept) return Step::kRejected;

  const auto payload = datagram.subspan(kReplyHeaderSize);
  if (header.totalLength > area_.size() || payload.size() > area_.size() - received_) {
    return Step::kOverflow;
  }
  previousRemaining_ = header.remaining;
  totalLength_ = header.totalLength;
  std::copy(payload.begin(), payload.end(),
            area_.begin() + static_cast<std::ptrdiff_t>(received_));
  received_ += payload.size();

  if (header.remaining != 0) return Step::kMore;
  return received_ == totalLength_ ? Step::kComplete : Step::kIncomplete;
}

}  // namespace psi
