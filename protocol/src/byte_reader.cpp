#include "psi/byte_reader.h"

#include <algorithm>

namespace psi {

bool ByteReader::ReadU8(std::uint8_t& out) {
  if (remaining() < 1) return false;
  out = bytes_[position_++];
  return true;
}

bool ByteReader::ReadU16Le(std::uint16_t& out) {
  if (remaining() < 2) return false;
  out = static_cast<std::uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
  position_ += 2;
  return true;
}

bool ByteReader::ReadBytes(std::span<std::uint8_t> out) {
  if (remaining() < out.size()) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), out.size(), out.begin());
  position_ += out.size();
  return true;
}

std::size_t ByteReader::ReadPadded(std::span<std::uint8_t> out) {
  const std::size_t real = std::min(out.size(), remaining());
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), real, out.begin());
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(real), out.end(), std::uint8_t{0});
  position_ += real;
  return real;
}

bool ByteReader::Skip(std::size_t count) {
  if (remaining() < count) return false;
  position_ += count;
  return true;
}

bool ByteReader::SeekTo(std::size_t offset) {
  if (offset > bytes_.size()) return false;
  position_ = offset;
  return true;
}

}  // namespace psi
