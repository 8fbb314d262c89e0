// WEP keys from a passphrase, checked against keys computed independently of
// this code (data/wep_keys.json, passphrases as exact bytes).
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include <openssl/evp.h>

#include "device/wep_keys.h"

namespace {

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string Key128(std::string_view passphrase) {
  std::string key = "not derived";
  EXPECT_TRUE(DeriveWep128Key(passphrase, key));
  return key;
}

nlohmann::json LoadVectors() {
  std::ifstream in(WEP_VECTORS_PATH);
  if (!in) return {};
  return nlohmann::json::parse(in, nullptr, false);
}

TEST(WepKeyVectorsTest, shouldMatchEveryIndependentlyComputedKey) {
  const nlohmann::json vectors = LoadVectors();
  ASSERT_TRUE(vectors.is_object()) << "cannot read " << WEP_VECTORS_PATH;
  const auto& cases = vectors.at("cases");
  ASSERT_GE(cases.size(), 5u);
  for (const auto& c : cases) {
    const std::string hex = c.at("passphrase_hex");
    const std::string passphrase = FromHex(hex);
    ASSERT_EQ(passphrase.size() * 2, hex.size());

    const std::array<std::string, 4> keys = DeriveWep64Keys(passphrase);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(keys[k], c.at("wep64").at(k).get<std::string>()) << hex << " key " << k + 1;
    }
    std::string key128;
    ASSERT_TRUE(DeriveWep128Key(passphrase, key128)) << hex;
    EXPECT_EQ(key128, c.at("wep128").get<std::string>()) << hex;
  }
}

TEST(WepKeysTest, shouldGiveTheSameKeysForTheSameXorFold) {
  // Bytes i and i+4 swapped fold to the same seed.
  EXPECT_EQ(DeriveWep64Keys("abcdefgh"), DeriveWep64Keys("efghabcd"));
  EXPECT_NE(DeriveWep64Keys("abcdefgh"), DeriveWep64Keys("bbcdefgh"));
  // The 128-bit key does see the order.
  EXPECT_NE(Key128("abcdefgh"), Key128("efghabcd"));
}

TEST(WepKeysTest, shouldUseOnlyLowerCaseHexOfTheRightLength) {
  const char* passphrases[] = {"A", "secret", "0123456789abcdef0123456789abcdef", "\xff\xfe"};
  for (const char* p : passphrases) {
    for (const std::string& key : DeriveWep64Keys(p)) {
      EXPECT_EQ(key.size(), 10u) << p;
      EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    }
    const std::string key128 = Key128(p);
    EXPECT_EQ(key128.size(), 26u) << p;
    EXPECT_EQ(key128.find_first_not_of("0123456789abcdef"), std::string::npos) << key128;
  }
}

TEST(WepKeysTest, shouldGiveFourDifferentKeys) {
  const std::array<std::string, 4> keys = DeriveWep64Keys("Passphrase");
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = i + 1; j < 4; ++j) EXPECT_NE(keys[i], keys[j]);
  }
}

TEST(WepKeysTest, shouldGiveEmptyKeysForAnEmptyPassphrase) {
  for (const std::string& key : DeriveWep64Keys("")) EXPECT_EQ(key, "");
  EXPECT_EQ(Key128(""), "");
}

TEST(BlankAllZeroKeyTest, shouldBlankOnlyFullLengthZeroKeys) {
  const std::pair<std::string, std::string> cases[] = {
      {"0000000000", ""},
      {std::string(26, '0'), ""},
      {"0000000001", "0000000001"},
      {"000000000", "000000000"},
      {"", ""},
      {"c93ca31eca", "c93ca31eca"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(BlankAllZeroKey(in), out) << in;
}

TEST(WepKeysTest, shouldReportAnMd5ThatTheCryptoProviderRefuses) {
  // As a FIPS-only configuration does: no MD5 to be had.
  ASSERT_EQ(EVP_set_default_properties(nullptr, "fips=yes"), 1);
  std::string key = "left over";
  const bool derived = DeriveWep128Key("secret passphrase", key);
  EVP_set_default_properties(nullptr, "");
  EXPECT_FALSE(derived);
  EXPECT_EQ(key, "");
  // And the same passphrase derives again once MD5 is back.
  EXPECT_EQ(Key128("secret passphrase").size(), 26u);
}

TEST(WepKeysTest, shouldDeriveFromTheWindows1252BytesOfThePassphrase) {
  struct Case {
    const char* utf8;
    bool convertible;
    std::string bytes;
  };
  const Case cases[] = {
      {"plain ascii", true, "plain ascii"},
      {"caf\xC3\xA9", true, "caf\xE9"},                   // é is 0xE9 in both Latin-1 and 1252
      {"\xE2\x82\xAC" "5 \xE2\x80\x9Cq\xE2\x80\x9D", true, "\x80" "5 \x93q\x94"},  // € and curly quotes
      {"\xC5\x93uvre \xC5\xB8", true, "\x9Cuvre \x9F"},  // œ and Ÿ live in 0x80-0x9F
      {"\xC5\x91", false, ""},                             // ő: no Windows-1252 form
      {"\xE6\x97\xA5\xE6\x9C\xAC", false, ""},         // 日本
      {"\xC2\x81", false, ""},                             // a C1 control Windows-1252 lacks
      {"bad \xE9 utf8", false, ""},                         // not UTF-8 at all
      {"cut \xE2\x82", false, ""},                         // a sequence cut short
      {"\xC0\xAF", false, ""},                             // an overlong "/"
  };
  for (const Case& c : cases) {
    std::string bytes = "stale";
    EXPECT_EQ(PassphraseBytesForKeys(c.utf8, bytes), c.convertible) << c.utf8;
    EXPECT_EQ(bytes, c.bytes) << c.utf8;
  }
  // The keys come from those bytes, not from the UTF-8 text.
  std::string bytes;
  ASSERT_TRUE(PassphraseBytesForKeys("caf\xC3\xA9", bytes));
  EXPECT_EQ(DeriveWep64Keys(bytes), DeriveWep64Keys("caf\xE9"));
  EXPECT_NE(DeriveWep64Keys(bytes), DeriveWep64Keys("caf\xC3\xA9"));
}

}  // namespace
