// Request framing and reply decoding, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "psi/byte_reader.h"
#include "psi/framing.h"

namespace {

using psi::Datagram;

constexpr std::array<std::uint8_t, 8> kTarget = {'G', 'P', '1', 'A', '2', 'B', '3', 'C'};

std::vector<std::uint8_t> Counting(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

Datagram Header(std::uint8_t remaining, std::uint16_t total) {
  return {0x40,                 /* magic */
          remaining,            /* datagrams still following */
          static_cast<std::uint8_t>(total & 0xFF), static_cast<std::uint8_t>(total >> 8),
          'G', 'P', '1', 'A', '2', 'B', '3', 'C' /* target */};
}

TEST(FrameRequest, SendsA384ByteRequestAsOneDatagram) {
  const auto request = Counting(384);
  const auto datagrams = psi::FrameRequest(kTarget, request);
  ASSERT_EQ(datagrams.size(), 1u);
  Datagram expected = Header(0, 384);  // 0x80, 0x01
  EXPECT_EQ(expected[2], 0x80);
  EXPECT_EQ(expected[3], 0x01);
  expected.insert(expected.end(), request.begin(), request.end());
  EXPECT_EQ(datagrams[0], expected);
}

TEST(FrameRequest, SplitsA385ByteRequestIntoTwo) {
  const auto request = Counting(385);
  const auto datagrams = psi::FrameRequest(kTarget, request);
  ASSERT_EQ(datagrams.size(), 2u);

  Datagram first = Header(1, 385);  // one more follows; 385 = 0x0181
  EXPECT_EQ(first[2], 0x81);
  EXPECT_EQ(first[3], 0x01);
  first.insert(first.end(), request.begin(), request.begin() + 384);
  EXPECT_EQ(datagrams[0], first);

  Datagram second = Header(0, 385);
  second.push_back(request[384]);
  EXPECT_EQ(datagrams[1], second);
  EXPECT_EQ(datagrams[1].size(), 13u);
}

TEST(FrameRequest, CountsDatagramsAndSizesForEveryLength) {
  struct Case {
    std::size_t length;
    std::size_t datagrams;
    std::size_t lastPayload;
  };
  for (const Case c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{768, 2, 384}, Case{769, 3, 1},
                       Case{65535, 171, 65535 - 170 * 384}}) {
    SCOPED_TRACE(c.length);
    const auto request = Counting(c.length);
    const auto datagrams = psi::FrameRequest(kTarget, request);
    ASSERT_EQ(datagrams.size(), c.datagrams);
    std::vector<std::uint8_t> joined;
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
      const Datagram& d = datagrams[i];
      ASSERT_GE(d.size(), psi::kRequestHeaderSize);
      EXPECT_LE(d.size(), 396u);
      EXPECT_EQ(d[0], 0x40);
      EXPECT_EQ(d[1], datagrams.size() - 1 - i);
      EXPECT_EQ(d[2] | (d[3] << 8), static_cast<int>(c.length));
      EXPECT_TRUE(std::equal(kTarget.begin(), kTarget.end(), d.begin() + 4));
      joined.insert(joined.end(), d.begin() + 12, d.end());
    }
    EXPECT_EQ(datagrams.back().size() - 12, c.lastPayload);
    EXPECT_EQ(joined, request);
  }
}

TEST(FrameRequest, RefusesARequestLongerThan65535Bytes) {
  EXPECT_TRUE(psi::FrameRequest(kTarget, Counting(65536)).empty());
}

TEST(FrameRequest, TakesTheFirstEightBytesOfTheIdentifierAsTarget) {
  DeviceEntry device{};
  std::memcpy(device.deviceId, "GP0A1B2C-and-more!!", 20);
  EXPECT_EQ(psi::TargetOf(device),
            (std::array<std::uint8_t, 8>{'G', 'P', '0', 'A', '1', 'B', '2', 'C'}));
  DeviceEntry shortId{};
  std::memcpy(shortId.deviceId, "GP12", 4);
  EXPECT_EQ(psi::TargetOf(shortId),
            (std::array<std::uint8_t, 8>{'G', 'P', '1', '2', 0, 0, 0, 0}));
}

TEST(FrameDiscoveryRequest, IsThe19Bytes9007) {
  const Datagram expected = {
      0x40,                                    /* magic */
      0x00,                                    /* no datagram follows */
      0x07, 0x00,                              /* 7 payload bytes, little-endian */
      'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X',  /* every print server */
      '9', '0', '0', '7', ':', 0x0D, 0x0A,     /* "9007:" CR LF */
  };
  EXPECT_EQ(psi::FrameDiscoveryRequest(), expected);
}

// --- replies -----------------------------------------------------------------

Datagram Reply(std::uint8_t remaining, std::uint8_t status, std::uint16_t total,
               std::size_t payload) {
  Datagram d = {0xAA,      /* not examined */
                remaining, /* datagrams still following */
                status,    /* 0 good */
                static_cast<std::uint8_t>(total & 0xFF), static_cast<std::uint8_t>(total >> 8),
                1, 2, 3, 4, 5, 6, 7, 8 /* not examined */};
  d.resize(d.size() + payload, 'r');
  return d;
}

TEST(DecodeReplyHeader, ReadsRemainingStatusAndLittleEndianLength) {
  const auto header = psi::DecodeReplyHeader(Reply(2, 7, 0x1234, 0));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->remaining, 2);
  EXPECT_EQ(header->status, 7);
  EXPECT_EQ(header->totalLength, 0x1234);
}

TEST(DecodeReplyHeader, RefusesDatagramsShorterThanTheHeader) {
  Datagram d = Reply(0, 0, 0, 0);
  for (std::size_t size = 0; size < 13; ++size) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(psi::DecodeReplyHeader(std::span(d.data(), size)));
  }
  EXPECT_TRUE(psi::DecodeReplyHeader(std::span(d.data(), 13)));
}

TEST(CheckReplyDatagram, JudgesEachDatagramAsTheExchangeDoes) {
  using psi::ReplyVerdict;
  struct Case {
    const char* what;
    Datagram datagram;
    int previousRemaining;
    ReplyVerdict verdict;
  };
  Datagram tooLong = Reply(0, 0, 3060, 3060);  // 3073 bytes
  const Case cases[] = {
      {"single good", Reply(0, 0, 5, 5), 0, ReplyVerdict::kAccept},
      {"first of three", Reply(2, 0, 30, 10), 0, ReplyVerdict::kAccept},
      {"next in order", Reply(1, 0, 30, 10), 2, ReplyVerdict::kAccept},
      {"same again (duplicate)", Reply(1, 0, 30, 10), 1, ReplyVerdict::kAccept},
      {"one lost", Reply(0, 0, 30, 10), 2, ReplyVerdict::kLost},
      {"status 1", Reply(0, 1, 5, 5), 0, ReplyVerdict::kBadStatus},
      {"status 255", Reply(0, 255, 5, 5), 0, ReplyVerdict::kBadStatus},
      {"non-last with whole reply", Reply(1, 0, 10, 10), 0, ReplyVerdict::kInconsistent},
      {"header only, empty reply", Reply(0, 0, 0, 0), 0, ReplyVerdict::kAccept},
      {"twelve bytes", Datagram(12, 0), 0, ReplyVerdict::kShort},
      {"empty", Datagram{}, 0, ReplyVerdict::kShort},
      {"3072 bytes", Reply(0, 0, 3059, 3059), 0, ReplyVerdict::kAccept},
      {"3073 bytes", tooLong, 0, ReplyVerdict::kOversized},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    psi::ReplyHeader header;
    EXPECT_EQ(psi::CheckReplyDatagram(c.datagram, c.previousRemaining, header), c.verdict);
  }
}

// --- discovery replies -----------------------------------------------------

Datagram DiscoveryAnswer(const char* id, const char* name) {
  Datagram d(89, 0);
  d[0] = 0x00;
  d[1] = 0x00; /* last */
  d[2] = 0x00; /* status */
  std::memcpy(d.data() + 5, id, std::strlen(id));
  std::fill(d.begin() + 25, d.begin() + 69, 0xEE); /* not examined */
  std::memcpy(d.data() + 69, name, std::strlen(name));
  return d;
}

std::string Text(const std::array<char, 20>& field) {
  return std::string(field.data(), strnlen(field.data(), field.size()));
}

TEST(DecodeDiscoveryReply, ReadsIdentifierAndNameAtTheirOffsets) {
  const auto reply = psi::DecodeDiscoveryReply(DiscoveryAnswer("GP1A2B3C", "Office"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(Text(reply->deviceId), "GP1A2B3C");
  EXPECT_EQ(Text(reply->deviceName), "Office");
}

TEST(DecodeDiscoveryReply, KeepsAllTwentyBytesOfFullFields) {
  const auto reply = psi::DecodeDiscoveryReply(
      DiscoveryAnswer("GP0123456789ABCDEFGH", "NameThatFills20Bytes"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(std::string(reply->deviceId.data(), 20), "GP0123456789ABCDEFGH");
  EXPECT_EQ(std::string(reply->deviceName.data(), 20), "NameThatFills20Bytes");
}

TEST(DecodeDiscoveryReply, ReadsMissingBytesOfShortDatagramsAsZeros) {
  const Datagram full = DiscoveryAnswer("GP1A2B3C", "Office");
  struct Case {
    std::size_t size;
    bool listed;
    std::string id;
    std::string name;
  };
  for (const Case& c : {Case{0, false, "", ""}, Case{5, false, "", ""}, Case{6, false, "", ""},
                        Case{7, true, "GP", ""}, Case{10, true, "GP1A2", ""},
                        Case{40, true, "GP1A2B3C", ""}, Case{69, true, "GP1A2B3C", ""},
                        Case{72, true, "GP1A2B3C", "Off"}, Case{89, true, "GP1A2B3C", "Office"}}) {
    SCOPED_TRACE(c.size);
    // A copy of exactly `size` bytes, so that a read past it would be caught by ASan.
    const std::vector<std::uint8_t> cut(full.begin(), full.begin() + c.size);
    const auto reply = psi::DecodeDiscoveryReply(cut);
    ASSERT_EQ(reply.has_value(), c.listed);
    if (!reply) continue;
    EXPECT_EQ(Text(reply->deviceId), c.id);
    EXPECT_EQ(Text(reply->deviceName), c.name);
    // Every byte past the datagram's end is zero.
    for (std::size_t i = c.size > 5 ? c.size - 5 : 0; i < 20; ++i) EXPECT_EQ(reply->deviceId[i], 0);
  }
}

TEST(DecodeDiscoveryReply, IgnoresIdentifiersThatDoNotStartWithGP) {
  for (const char* id : {"GQ1A2B3C", "gp1A2B3C", "PG1A2B3C", "XP1A2B3C", "G"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(psi::DecodeDiscoveryReply(DiscoveryAnswer(id, "Office")));
  }
}

// --- the reader underneath ---------------------------------------------------

TEST(ByteReader, NeverReadsPastItsEnd) {
  const std::uint8_t bytes[] = {0x01, 0x34, 0x12};
  psi::ByteReader reader(bytes);
  std::uint8_t u8 = 0;
  std::uint16_t u16 = 0;
  EXPECT_TRUE(reader.ReadU8(u8));
  EXPECT_EQ(u8, 0x01);
  EXPECT_TRUE(reader.ReadU16Le(u16));
  EXPECT_EQ(u16, 0x1234);
  EXPECT_FALSE(reader.ReadU8(u8));
  EXPECT_FALSE(reader.ReadU16Le(u16));
  EXPECT_FALSE(reader.Skip(1));
  EXPECT_TRUE(reader.SeekTo(2));
  EXPECT_FALSE(reader.ReadU16Le(u16));  // one byte left: nothing read
  EXPECT_EQ(reader.position(), 2u);
  std::uint8_t two[2] = {9, 9};
  EXPECT_FALSE(reader.ReadBytes(two));
  EXPECT_EQ(reader.ReadPadded(two), 1u);
  EXPECT_EQ(two[0], 0x12);
  EXPECT_EQ(two[1], 0x00);
  EXPECT_FALSE(reader.SeekTo(4));
}

}  // namespace
