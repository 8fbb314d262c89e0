#include "wire.h"

#include <algorithm>

#include "qvrsim/qvrsim.h"

namespace qvrsim::wire {

namespace {

constexpr std::uint8_t kRequestMagic = 0x40;
constexpr std::uint8_t kReplyMagic = 0x40;
constexpr std::size_t kMaxPayload = 65535;

void PutText(Bytes& out, std::size_t offset, const std::string& text, std::size_t width) {
  const std::size_t n = std::min(text.size(), width);
  std::copy_n(text.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

std::optional<RequestFragment> ReadRequestFragment(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < kRequestHeaderSize || datagram[0] != kRequestMagic) return std::nullopt;
  RequestFragment f;
  f.remaining = datagram[1];
  f.totalLength = static_cast<std::uint16_t>(datagram[2] | (datagram[3] << 8));
  f.target.assign(reinterpret_cast<const char*>(datagram.data()) + 4, 8);
  f.payload = datagram.subspan(kRequestHeaderSize);
  return f;
}

Reassembler::Result Reassembler::start(const RequestFragment& f,
                                       std::span<const std::uint8_t> datagram) {
  inProgress_ = false;
  payload_.clear();
  datagrams_.clear();
  target_ = f.target;
  totalLength_ = f.totalLength;
  // A request of L bytes travels in max(1, ceil(L / 384)) datagrams.
  const std::size_t count =
      f.totalLength == 0 ? 1
                         : (f.totalLength + kRequestFragmentPayload - 1) / kRequestFragmentPayload;
  if (count != static_cast<std::size_t>(f.remaining) + 1) return Result::Malformed;
  const std::size_t expected = f.remaining == 0 ? f.totalLength : kRequestFragmentPayload;
  if (f.payload.size() != expected) return Result::Malformed;
  payload_.assign(f.payload.begin(), f.payload.end());
  datagrams_.emplace_back(datagram.begin(), datagram.end());
  if (f.remaining == 0) return Result::Complete;
  inProgress_ = true;
  nextRemaining_ = static_cast<std::uint8_t>(f.remaining - 1);
  return Result::Incomplete;
}

Reassembler::Result Reassembler::feed(std::span<const std::uint8_t> datagram) {
  const auto f = ReadRequestFragment(datagram);
  if (!f) {
    if (inProgress_) ++dropped_;
    inProgress_ = false;
    return Result::Malformed;
  }
  if (inProgress_) {
    const bool continues = f->remaining == nextRemaining_ && f->totalLength == totalLength_ &&
                           f->target == target_;
    if (!continues) {
      // The request in progress is broken; the new datagram may begin another.
      ++dropped_;
      inProgress_ = false;
    }
  }
  if (!inProgress_) return start(*f, datagram);

  // The first fragment fixed the count, so every later one has a known size.
  const std::size_t left = totalLength_ - payload_.size();
  const std::size_t expected = f->remaining == 0 ? left : kRequestFragmentPayload;
  if (f->payload.size() != expected) {
    inProgress_ = false;
    return Result::Malformed;
  }
  payload_.append(f->payload.begin(), f->payload.end());
  datagrams_.emplace_back(datagram.begin(), datagram.end());
  if (f->remaining == 0) {
    inProgress_ = false;
    return Result::Complete;
  }
  nextRemaining_ = static_cast<std::uint8_t>(f->remaining - 1);
  return Result::Incomplete;
}

std::vector<Bytes> BuildReplyDatagrams(const std::string& payloadIn, std::uint8_t status,
                                       const std::string& tag, std::size_t chunk) {
  const std::string payload = payloadIn.substr(0, std::min(payloadIn.size(), kMaxPayload));
  const std::size_t total = payload.size();
  chunk = std::max<std::size_t>(chunk, 1);
  chunk = std::max(chunk, (total + 255) / 256);  // at most 256 datagrams
  const std::size_t count = total == 0 ? 1 : (total + chunk - 1) / chunk;

  std::vector<Bytes> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t begin = i * chunk;
    const std::size_t n = std::min(chunk, total - begin);
    Bytes d(kReplyHeaderSize + n, 0);
    d[0] = kReplyMagic;
    d[1] = static_cast<std::uint8_t>(count - 1 - i);
    d[2] = status;
    d[3] = static_cast<std::uint8_t>(total & 0xFF);
    d[4] = static_cast<std::uint8_t>(total >> 8);
    PutText(d, 5, tag, 8);
    std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(begin), n,
                d.begin() + static_cast<std::ptrdiff_t>(kReplyHeaderSize));
    out.push_back(std::move(d));
  }
  return out;
}

Bytes BuildDiscoveryReply(const std::string& identifier, const std::string& name,
                          const std::string& address) {
  Bytes d(kDiscoveryReplySize, 0);
  const std::size_t total = kDiscoveryReplySize - kReplyHeaderSize;
  d[0] = kReplyMagic;
  d[1] = 0;  // nothing follows
  d[2] = 0;  // status
  d[3] = static_cast<std::uint8_t>(total & 0xFF);
  d[4] = static_cast<std::uint8_t>(total >> 8);
  PutText(d, kDiscoveryIdOffset, identifier, kDiscoveryFieldSize);
  PutText(d, 25, "QVR4210", kDiscoveryFieldSize);
  PutText(d, 45, address, kDiscoveryFieldSize);
  PutText(d, kDiscoveryNameOffset, name, kDiscoveryFieldSize);
  return d;
}

}  // namespace qvrsim::wire
