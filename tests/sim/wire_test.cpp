// The simulator's own reading of request datagrams and writing of replies.
#include "wire.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qvrsim/qvrsim.h"

namespace qvrsim::wire {
namespace {

using Result = Reassembler::Result;

Bytes Fragment(std::uint8_t remaining, std::uint16_t total, const std::string& target,
               const std::string& payload, std::uint8_t magic = 0x40) {
  Bytes d = {magic, remaining, static_cast<std::uint8_t>(total & 0xFF),
             static_cast<std::uint8_t>(total >> 8)};
  d.insert(d.end(), target.begin(), target.end());
  d.insert(d.end(), payload.begin(), payload.end());
  return d;
}

TEST(Reassembler, shouldCompleteOneDatagramRequest) {
  const Bytes datagram = {
      0x40,                                    // magic
      0x00,                                    // nothing follows
      0x07, 0x00,                              // 7 payload bytes, little-endian
      'G', 'P', '1', 'A', '2', 'B', '3', 'C',  // target
      '9', '1', '0', '0', ':', 0x0D, 0x0A,     // "9100:\r\n"
  };
  Reassembler r;
  ASSERT_EQ(r.feed(datagram), Result::Complete);
  EXPECT_EQ(r.request(), "9100:\r\n");
  EXPECT_EQ(r.target(), "GP1A2B3C");
  ASSERT_EQ(r.datagrams().size(), 1u);
  EXPECT_EQ(r.datagrams()[0], datagram);
}

TEST(Reassembler, shouldJoinA385ByteRequestFromTwoFragments) {
  const std::string payload = "9204:" + std::string(379, 'a') + "Z";
  ASSERT_EQ(payload.size(), 385u);
  Reassembler r;
  // 0x81, 0x01 is 385 little-endian; the first fragment announces one more.
  const Bytes first = Fragment(1, 385, "GP1A2B3C", payload.substr(0, 384));
  ASSERT_EQ(first[2], 0x81);
  ASSERT_EQ(first[3], 0x01);
  EXPECT_EQ(r.feed(first), Result::Incomplete);
  EXPECT_EQ(r.feed(Fragment(0, 385, "GP1A2B3C", "Z")), Result::Complete);
  EXPECT_EQ(r.request(), payload);
  EXPECT_EQ(r.datagrams().size(), 2u);
}

TEST(Reassembler, shouldAcceptAnEmptyRequest) {
  Reassembler r;
  EXPECT_EQ(r.feed(Fragment(0, 0, "GP1A2B3C", "")), Result::Complete);
  EXPECT_EQ(r.request(), "");
}

struct BadSequence {
  const char* name;
  std::vector<Bytes> datagrams;
};

void PrintTo(const BadSequence& c, std::ostream* os) { *os << c.name; }

class ReassemblerRefuses : public ::testing::TestWithParam<BadSequence> {};

TEST_P(ReassemblerRefuses, shouldNeverCompleteAMalformedRequest) {
  Reassembler r;
  bool refused = false;
  for (const auto& d : GetParam().datagrams) {
    const Result result = r.feed(d);
    EXPECT_NE(result, Result::Complete);
    refused = refused || result == Result::Malformed || r.droppedRequests() > 0;
  }
  EXPECT_TRUE(refused);
  // A good request afterwards is still served.
  EXPECT_EQ(r.feed(Fragment(0, 7, "GP1A2B3C", "9100:\r\n")), Result::Complete);
  EXPECT_EQ(r.request(), "9100:\r\n");
}

const std::string k384(384, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, ReassemblerRefuses,
    ::testing::Values(
        BadSequence{"empty", {Bytes{}}},
        BadSequence{"shorterThanHeader", {Bytes{0x40, 0, 7, 0, 'G', 'P'}}},
        BadSequence{"wrongMagic", {Fragment(0, 7, "GP1A2B3C", "9100:\r\n", 0x41)}},
        BadSequence{"payloadShorterThanTotal", {Fragment(0, 9, "GP1A2B3C", "9100:\r\n")}},
        BadSequence{"payloadLongerThanTotal", {Fragment(0, 3, "GP1A2B3C", "9100:\r\n")}},
        BadSequence{"countDoesNotFitTotal", {Fragment(1, 300, "GP1A2B3C", std::string(300, 'x'))}},
        BadSequence{"shortFirstFragment", {Fragment(1, 400, "GP1A2B3C", std::string(100, 'x'))}},
        BadSequence{"lastFragmentTooLong",
                    {Fragment(1, 385, "GP1A2B3C", k384), Fragment(0, 385, "GP1A2B3C", "ab")}},
        BadSequence{"totalChanges",
                    {Fragment(1, 385, "GP1A2B3C", k384), Fragment(0, 386, "GP1A2B3C", "a")}},
        BadSequence{"targetChanges",
                    {Fragment(1, 385, "GP1A2B3C", k384), Fragment(0, 385, "GP00FFEE", "a")}},
        BadSequence{"fragmentLost",
                    {Fragment(2, 800, "GP1A2B3C", k384), Fragment(0, 800, "GP1A2B3C", "a")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reassembler, shouldSurviveArbitraryDatagrams) {
  // Random headers and lengths, biased toward plausible ones so that some
  // requests complete; every completed request must have its announced size.
  std::mt19937 random(4210);
  Reassembler r;
  int completed = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::size_t size = random() % 2 == 0 ? random() % 20 : random() % 800;
    Bytes d(size);
    for (auto& b : d) b = static_cast<std::uint8_t>(random());
    if (size >= 4 && random() % 4 != 0) {
      d[0] = 0x40;
      d[1] = static_cast<std::uint8_t>(random() % 3);
      const std::size_t total = random() % 2 == 0 ? size - 12 : random() % 1200;
      d[2] = static_cast<std::uint8_t>(total & 0xFF);
      d[3] = static_cast<std::uint8_t>(total >> 8);
    }
    if (r.feed(d) == Result::Complete) {
      ++completed;
      const Bytes& first = r.datagrams().front();
      EXPECT_EQ(r.request().size(), static_cast<std::size_t>(first[2] | (first[3] << 8)));
    }
  }
  EXPECT_GT(completed, 0);
}

TEST(ReplyDatagrams, shouldSplitAPayloadWithCountingHeaders) {
  std::string payload;
  for (int i = 0; i < 1000; ++i) payload += static_cast<char>('a' + i % 26);
  const auto datagrams = BuildReplyDatagrams(payload, 0, "GP1A2B3C", 400);
  ASSERT_EQ(datagrams.size(), 3u);
  std::string joined;
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    const Bytes& d = datagrams[i];
    EXPECT_EQ(d[0], 0x40);
    EXPECT_EQ(d[1], 2 - i) << "remaining of datagram " << i;
    EXPECT_EQ(d[2], 0) << "status";
    EXPECT_EQ(d[3] | (d[4] << 8), 1000) << "total length, little-endian";
    EXPECT_EQ(std::string(d.begin() + 5, d.begin() + 13), "GP1A2B3C");
    joined.append(d.begin() + 13, d.end());
  }
  EXPECT_EQ(datagrams[0].size(), 13u + 400);
  EXPECT_EQ(datagrams[2].size(), 13u + 200);
  EXPECT_EQ(joined, payload);
}

TEST(ReplyDatagrams, shouldSendAnEmptyReplyAsOneHeader) {
  const auto datagrams = BuildReplyDatagrams("", 3, "GP1A2B3C", 512);
  ASSERT_EQ(datagrams.size(), 1u);
  EXPECT_EQ(datagrams[0], (Bytes{0x40, 0, 3, 0, 0, 'G', 'P', '1', 'A', '2', 'B', '3', 'C'}));
}

TEST(ReplyDatagrams, shouldKeepTheCountWithinTheRemainingByte) {
  const auto datagrams = BuildReplyDatagrams(std::string(60000, 'x'), 0, "GP1A2B3C", 10);
  EXPECT_LE(datagrams.size(), 256u);
  EXPECT_EQ(datagrams.front()[1], datagrams.size() - 1);
  std::size_t sum = 0;
  for (const auto& d : datagrams) sum += d.size() - 13;
  EXPECT_EQ(sum, 60000u);
}

TEST(DiscoveryReply, shouldCarryIdentifierAndNameAtTheirOffsets) {
  const Bytes d = BuildDiscoveryReply("GP1A2B3C", "Office", "192.168.1.37");
  ASSERT_EQ(d.size(), kDiscoveryReplySize);
  EXPECT_EQ(d[0], 0x40);
  EXPECT_EQ(d[1], 0) << "nothing follows";
  EXPECT_EQ(d[2], 0) << "status";
  EXPECT_EQ(d[3] | (d[4] << 8), 89 - 13) << "payload length";
  EXPECT_EQ(std::string(d.begin() + 5, d.begin() + 25), std::string("GP1A2B3C") + std::string(12, '\0'));
  EXPECT_EQ(std::string(d.begin() + 69, d.begin() + 89), std::string("Office") + std::string(14, '\0'));
}

TEST(DiscoveryReply, shouldFillTheIdentifierFieldWithATwentyByteIdentifier) {
  const Bytes d = BuildDiscoveryReply("GP0123456789ABCDEF01", "Office", "192.168.1.37");
  ASSERT_EQ(d.size(), kDiscoveryReplySize);
  EXPECT_EQ(std::string(d.begin() + 5, d.begin() + 25), "GP0123456789ABCDEF01");
  EXPECT_EQ(std::string(d.begin() + 69, d.begin() + 75), "Office");
}

TEST(DiscoveryReply, shouldCutALongNameAtTwentyBytesWithoutTerminator) {
  const Bytes d = BuildDiscoveryReply("GP1A2B3C", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0.0.0.0");
  ASSERT_EQ(d.size(), kDiscoveryReplySize);
  EXPECT_EQ(std::string(d.begin() + 69, d.end()), "ABCDEFGHIJKLMNOPQRST");
}

}  // namespace
}  // namespace qvrsim::wire
