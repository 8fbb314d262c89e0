#include "device/wep_keys.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <cstdio>

namespace {

#define SKYVALE_TEXT_OF(x) #x
#define SKYVALE_TEXT(x) SKYVALE_TEXT_OF(x)
constexpr const char* kLibcrypto = "libcrypto.so." SKYVALE_TEXT(OPENSSL_SHLIB_VERSION);

// The parts of libcrypto that a WEP-128 passphrase needs. The library is
// loaded on the first passphrase rather than with the program: only that
// one step needs it, and loading it costs every start of the wizard and of
// skyvale-cli about a millisecond. An already loaded libcrypto (a program
// linked to it) is the one used.
struct Md5Functions {
  decltype(&EVP_Digest) digest = nullptr;
  decltype(&EVP_md5) md5 = nullptr;
};

// Null when libcrypto or one of its functions cannot be had.
const Md5Functions* LoadMd5Functions() {
  static const Md5Functions* const loaded = []() -> const Md5Functions* {
    void* library = dlopen(kLibcrypto, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Md5Functions functions;
    functions.digest = reinterpret_cast<decltype(&EVP_Digest)>(dlsym(library, "EVP_Digest"));
    functions.md5 = reinterpret_cast<decltype(&EVP_md5)>(dlsym(library, "EVP_md5"));
    if (!functions.digest || !functions.md5) return nullptr;
    return &functions;
  }();
  return loaded;
}

// Overwrites passphrase material through volatile writes, which the
// compiler keeps although the bytes are not read again.
void Cleanse(unsigned char* bytes, std::size_t count) {
  volatile unsigned char* p = bytes;
  while (count-- > 0) *p++ = 0;
}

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

bool DeriveWep128Key(std::string_view passphrase, std::string& key) {
  key.clear();
  if (passphrase.empty()) return true;

  const Md5Functions* crypto = LoadMd5Functions();
  if (crypto == nullptr) return false;

  std::array<unsigned char, 64> block{};
  for (std::size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<unsigned char>(passphrase[i % passphrase.size()]);
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digestLength = 0;
  const EVP_MD* md5 = crypto->md5();
  const int ok = md5 == nullptr ? 0
                                : crypto->digest(block.data(), block.size(), digest.data(),
                                                 &digestLength, md5, nullptr);
  // The block is passphrase material; clear it before it goes out of scope.
  Cleanse(block.data(), block.size());
  if (ok != 1 || digestLength < 13) return false;
  key = BlankAllZeroKey(ToHex(digest.data(), 13));
  Cleanse(digest.data(), digest.size());
  return true;
}

namespace {

// Windows-1252's characters at 0x80-0x9F (0 where the code page has none);
// 0xA0-0xFF are the Latin-1 characters of the same value.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes one UTF-8 sequence at `i`; false for a malformed one.
bool NextCodePoint(std::string_view text, std::size_t& i, char32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int extra = 0;
  if (lead < 0x80) {
    cp = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    cp = lead & 0x1F, extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    cp = lead & 0x0F, extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    cp = lead & 0x07, extra = 3;
  } else {
    return false;
  }
  if (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are not text.
  constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += static_cast<std::size_t>(extra) + 1;
  return true;
}

}  // namespace

bool PassphraseBytesForKeys(std::string_view utf8, std::string& bytes) {
  bytes.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    if (!NextCodePoint(utf8, i, cp)) {
      std::fill(bytes.begin(), bytes.end(), '\0');
      bytes.clear();
      return false;
    }
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      bytes.push_back(static_cast<char>(cp));
      continue;
    }
    const auto* hit = std::find(std::begin(kCp1252High), std::end(kCp1252High), cp);
    if (hit == std::end(kCp1252High)) {
      std::fill(bytes.begin(), bytes.end(), '\0');
      bytes.clear();
      return false;
    }
    bytes.push_back(static_cast<char>(0x80 + (hit - std::begin(kCp1252High))));
  }
  return true;
}
