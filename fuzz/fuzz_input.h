// What every fuzz target shares: splitting the input into datagrams, and a
// check that stops the run (as a crash libFuzzer reports, with the input that
// caused it) when a property the code promises does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

namespace fuzz {

using Bytes = std::span<const std::uint8_t>;

// Ends the run with `what` on stderr when `condition` is false.
inline void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

// Reads the input front to back; every read is clamped to what is left.
class Input {
 public:
  explicit Input(Bytes bytes) : bytes_(bytes) {}

  std::uint8_t TakeByte() {
    if (bytes_.empty()) return 0;
    const std::uint8_t b = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return b;
  }

  // A two-byte little-endian length, then that many bytes (or fewer when the
  // input ends first).
  Bytes TakeChunk() {
    const std::size_t low = TakeByte();
    const std::size_t high = TakeByte();
    return TakeBytes(low | (high << 8));
  }

  Bytes TakeBytes(std::size_t n) {
    const Bytes taken = bytes_.first(n < bytes_.size() ? n : bytes_.size());
    bytes_ = bytes_.subspan(taken.size());
    return taken;
  }

  Bytes Rest() const { return bytes_; }
  bool empty() const { return bytes_.empty(); }

 private:
  Bytes bytes_;
};

// The input as a sequence of datagrams: each a two-byte little-endian length
// followed by its bytes. A seed file is written the same way (see
// fuzz/make_seeds.py).
inline std::vector<Bytes> SplitDatagrams(Input& input) {
  std::vector<Bytes> datagrams;
  while (!input.empty()) datagrams.push_back(input.TakeChunk());
  return datagrams;
}

inline std::string_view AsText(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace fuzz
