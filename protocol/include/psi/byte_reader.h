// Bounds-checked reading of received datagrams. Every read says whether it
// succeeded; nothing ever looks past the end of the bytes it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace psi {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ReadU8(std::uint8_t& out);
  bool ReadU16Le(std::uint16_t& out);
  // Copies exactly out.size() bytes, or nothing when fewer are left.
  bool ReadBytes(std::span<std::uint8_t> out);
  // Copies out.size() bytes; those beyond the end read as zeros. Returns the
  // number of bytes that really came from the datagram.
  std::size_t ReadPadded(std::span<std::uint8_t> out);
  bool Skip(std::size_t count);
  bool SeekTo(std::size_t offset);
  // Everything not yet read.
  std::span<const std::uint8_t> Rest() const { return bytes_.subspan(position_); }

  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace psi
