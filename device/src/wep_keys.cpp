#include "device/wep_keys.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <cstdio>

namespace {

std::string ToHex(const unsigned char* bytes, std::size_t count) {
  std::string text;
  text.reserve(count * 2);
  char pair[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text.append(pair, 2);
  }
  return text;
}

}  // namespace

std::string BlankAllZeroKey(std::string_view keyText) {
  const bool keyLength = keyText.size() == 10 || keyText.size() == 26;
  if (keyLength && keyText.find_first_not_of('0') == std::string_view::npos) return {};
  return std::string(keyText);
}

std::array<std::string, 4> DeriveWep64Keys(std::string_view passphrase) {
  std::array<std::string, 4> keys;
  if (passphrase.empty()) return keys;

  std::array<std::uint8_t, 4> seed{};
  for (std::size_t i = 0; i < passphrase.size(); ++i) {
    seed[i % 4] ^= static_cast<std::uint8_t>(passphrase[i]);
  }
  std::uint32_t x = static_cast<std::uint32_t>(seed[0]) |
                    static_cast<std::uint32_t>(seed[1]) << 8 |
                    static_cast<std::uint32_t>(seed[2]) << 16 |
                    static_cast<std::uint32_t>(seed[3]) << 24;

  for (std::string& key : keys) {
    std::array<unsigned char, 5> bytes{};
    for (unsigned char& b : bytes) {
      x = x * 214013u + 2531011u;  // wraps modulo 2^32
      b = static_cast<unsigned char>((x >> 16) & 0xFF);
    }
    key = BlankAllZeroKey(ToHex(bytes.data(), bytes.size()));
  }
  return keys;
}

std::string DeriveWep128Key(std::string_view passphrase) {
  if (passphrase.empty()) return {};

  std::array<unsigned char, 64> block{};
  for (std::size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<unsigned char>(passphrase[i % passphrase.size()]);
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digestLength = 0;
  const int ok = EVP_Digest(block.data(), block.size(), digest.data(), &digestLength,
                            EVP_md5(), nullptr);
  // The block is passphrase material; clear it before it goes out of scope.
  OPENSSL_cleanse(block.data(), block.size());
  if (ok != 1 || digestLength < 13) return {};
  return BlankAllZeroKey(ToHex(digest.data(), 13));
}
