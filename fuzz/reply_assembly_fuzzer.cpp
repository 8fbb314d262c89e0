// Reply datagrams of an exchange, as the exchange worker handles them: each
// judged by CheckReplyDatagram and put together by ReplyAssembler in a reply
// area; any step but "more" ends the attempt and the next datagram starts a
// new one.
//
// Input: one byte that picks the area size (mostly the callers' 20480 bytes,
// sometimes a small one so that overflow is reached), then datagrams, each a
// two-byte little-endian length and its bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "psi/framing.h"
#include "psi/psi.h"
#include "psi/reply_assembler.h"

namespace {

constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::array<std::size_t, 8> kAreaSizes = {
    kPsiReplyAreaSize, 0, 1, psi::kReplyHeaderSize, 100, 512, psi::kMaxReplyDatagramSize,
    kPsiReplyAreaSize};

// The verdict's first three reasons follow from the header bytes alone.
void CheckVerdictAgainstBytes(fuzz::Bytes datagram, psi::ReplyVerdict verdict) {
  using psi::ReplyVerdict;
  if (datagram.size() > psi::kMaxReplyDatagramSize) {
    fuzz::Check(verdict == ReplyVerdict::kOversized, "a datagram over 3072 bytes is oversized");
    return;
  }
  if (datagram.size() < psi::kReplyHeaderSize) {
    fuzz::Check(verdict == ReplyVerdict::kShort, "a datagram under 13 bytes is short");
    return;
  }
  fuzz::Check((datagram[2] != 0) == (verdict == ReplyVerdict::kBadStatus),
              "a non-zero status byte, and only that, is a bad status");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input({data, size});
  const std::size_t areaSize = kAreaSizes[input.TakeByte() % kAreaSizes.size()];
  // Exactly the area's size on the heap, so that a write past it is caught.
  std::vector<std::uint8_t> area(areaSize, kUntouched);
  psi::ReplyAssembler assembler(area);
  assembler.StartAttempt();

  std::vector<std::uint8_t> expected;  // payloads accepted in this attempt
  std::size_t highWater = 0;
  for (const fuzz::Bytes datagram : fuzz::SplitDatagrams(input)) {
    const auto header = psi::DecodeReplyHeader(datagram);
    fuzz::Check(header.has_value() == (datagram.size() >= psi::kReplyHeaderSize),
                "a header is decoded exactly when 13 bytes are there");
    if (header) {
      fuzz::Check(header->remaining == datagram[1] && header->status == datagram[2] &&
                      header->totalLength == (datagram[3] | (datagram[4] << 8)),
                  "header fields come from bytes 1 to 4");
    }

    const std::size_t before = assembler.received();
    const auto step = assembler.Add(datagram);
    using Step = psi::ReplyAssembler::Step;
    fuzz::Check((step == Step::kRejected) == (assembler.lastVerdict() != psi::ReplyVerdict::kAccept),
                "rejected exactly when the verdict is not accept");
    if (step == Step::kRejected) CheckVerdictAgainstBytes(datagram, assembler.lastVerdict());

    if (step == Step::kRejected || step == Step::kOverflow) {
      fuzz::Check(assembler.received() == before, "a refused datagram adds nothing");
    } else {
      const auto payload = datagram.subspan(psi::kReplyHeaderSize);
      expected.insert(expected.end(), payload.begin(), payload.end());
      fuzz::Check(assembler.received() == expected.size(), "received counts the payload bytes");
      fuzz::Check(assembler.totalLength() == header->totalLength, "total length of the last datagram");
    }
    fuzz::Check(assembler.received() <= area.size(), "never more than the area holds");
    fuzz::Check(expected.empty() || std::memcmp(expected.data(), area.data(), expected.size()) == 0,
                "the area holds the accepted payloads in order");
    if (step == Step::kComplete) {
      fuzz::Check(assembler.received() == assembler.totalLength(), "complete means every byte");
    }
    highWater = std::max(highWater, assembler.received());

    if (step != Step::kMore) {
      // The exchange retries: a new attempt with a reply of its own.
      assembler.StartAttempt();
      expected.clear();
      fuzz::Check(assembler.received() == 0 && assembler.totalLength() == 0,
                  "a new attempt starts empty");
    }
  }
  static const std::vector<std::uint8_t> untouched(kPsiReplyAreaSize, kUntouched);
  fuzz::Check(highWater == area.size() || std::memcmp(area.data() + highWater, untouched.data(),
                                                      area.size() - highWater) == 0,
              "nothing written beyond the bytes received");
  return 0;
}
