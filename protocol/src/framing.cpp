#include "psi/framing.h"

#include <algorithm>
#include <cstring>

#include "psi/byte_reader.h"

namespace psi {
namespace {

constexpr std::size_t kDeviceIdOffset = 5;
constexpr std::size_t kDeviceNameOffset = 69;

void AppendU16Le(Datagram& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

std::array<std::uint8_t, kTargetSize> TargetOf(const DeviceEntry& device) {
  std::array<std::uint8_t, kTargetSize> target{};
  std::memcpy(target.data(), device.deviceId, kTargetSize);
  return target;
}

std::vector<Datagram> FrameRequest(std::span<const std::uint8_t, kTargetSize> target,
                                   std::span<const std::uint8_t> request) {
  std::vector<Datagram> datagrams;
  if (request.size() > kMaxRequestLength) return datagrams;

  const std::size_t count =
      request.empty() ? 1 : (request.size() + kFragmentPayloadSize - 1) / kFragmentPayloadSize;
  datagrams.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t offset = i * kFragmentPayloadSize;
    const std::size_t length = std::min(kFragmentPayloadSize, request.size() - offset);
    Datagram datagram;
    datagram.reserve(kRequestHeaderSize + length);
    datagram.push_back(kRequestMagic);
    datagram.push_back(static_cast<std::uint8_t>(count - 1 - i));
    AppendU16Le(datagram, static_cast<std::uint16_t>(request.size()));
    datagram.insert(datagram.end(), target.begin(), target.end());
    const auto payload = request.subspan(offset, length);
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    datagrams.push_back(std::move(datagram));
  }
  return datagrams;
}

Datagram FrameDiscoveryRequest() {
  static constexpr std::uint8_t kCommand[] = {'9', '0', '0', '7', ':', '\r', '\n'};
  auto datagrams = FrameRequest(kEveryDevice, kCommand);
  return std::move(datagrams.front());
}

std::optional<ReplyHeader> DecodeReplyHeader(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < kReplyHeaderSize) return std::nullopt;
  ByteReader reader(datagram);
  ReplyHeader header;
  if (!reader.Skip(1) || !reader.ReadU8(header.remaining) || !reader.ReadU8(header.status) ||
      !reader.ReadU16Le(header.totalLength)) {
    return std::nullopt;
  }
  return header;
}

ReplyVerdict CheckReplyDatagram(std::span<const std::uint8_t> datagram, int previousRemaining,
                                ReplyHeader& header) {
  if (datagram.size() > kMaxReplyDatagramSize) return ReplyVerdict::kOversized;
  const auto decoded = DecodeReplyHeader(datagram);
  if (!decoded) return ReplyVerdict::kShort;
  header = *decoded;
  if (header.status != 0) return ReplyVerdict::kBadStatus;
  if (previousRemaining - static_cast<int>(header.remaining) > 1) return ReplyVerdict::kLost;
  const std::size_t payloadLength = datagram.size() - kReplyHeaderSize;
  if (header.remaining != 0 && payloadLength == header.totalLength) {
    return ReplyVerdict::kInconsistent;
  }
  return ReplyVerdict::kAccept;
}

std::optional<DiscoveryReply> DecodeDiscoveryReply(std::span<const std::uint8_t> datagram) {
  ByteReader reader(datagram);
  DiscoveryReply reply;
  auto asBytes = [](std::array<char, kPsiTextSize>& text) {
    return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  };
  if (!reader.SeekTo(kDeviceIdOffset)) return std::nullopt;
  if (reader.ReadPadded(asBytes(reply.deviceId)) < 2) return std::nullopt;
  if (reply.deviceId[0] != 'G' || reply.deviceId[1] != 'P') return std::nullopt;
  // A datagram that ends before the name leaves the name all zeros.
  if (reader.SeekTo(kDeviceNameOffset)) reader.ReadPadded(asBytes(reply.deviceName));
  return reply;
}

}  // namespace psi
