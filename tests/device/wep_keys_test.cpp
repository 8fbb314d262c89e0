// WEP keys from a passphrase, checked against keys computed independently of
// this code (data/wep_keys.json, passphrases as exact bytes).
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "device/wep_keys.h"

namespace {

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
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
    EXPECT_EQ(DeriveWep128Key(passphrase), c.at("wep128").get<std::string>()) << hex;
  }
}

TEST(WepKeysTest, shouldGiveTheSameKeysForTheSameXorFold) {
  // Bytes i and i+4 swapped fold to the same seed.
  EXPECT_EQ(DeriveWep64Keys("abcdefgh"), DeriveWep64Keys("efghabcd"));
  EXPECT_NE(DeriveWep64Keys("abcdefgh"), DeriveWep64Keys("bbcdefgh"));
  // The 128-bit key does see the order.
  EXPECT_NE(DeriveWep128Key("abcdefgh"), DeriveWep128Key("efghabcd"));
}

TEST(WepKeysTest, shouldUseOnlyLowerCaseHexOfTheRightLength) {
  const char* passphrases[] = {"A", "secret", "0123456789abcdef0123456789abcdef", "\xff\xfe"};
  for (const char* p : passphrases) {
    for (const std::string& key : DeriveWep64Keys(p)) {
      EXPECT_EQ(key.size(), 10u) << p;
      EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    }
    const std::string key128 = DeriveWep128Key(p);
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
  EXPECT_EQ(DeriveWep128Key(""), "");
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

}  // namespace
