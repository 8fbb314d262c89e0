#include <gtest/gtest.h>

#include "hostnet/icmp_echo.h"

namespace hostnet {
namespace {

TEST(IcmpPacketTests, shouldBuildTheEchoRequestByteForByte) {
  const auto packet = BuildEchoRequest(0x1234, 0x0001, kPingData);
  const std::vector<std::uint8_t> expected = {
      0x08,       /* type: echo request */
      0x00,       /* code */
      0x38, 0x46, /* checksum */
      0x12, 0x34, /* identifier */
      0x00, 0x01, /* sequence */
      'P', 'i', 'n', 'g', ' ', 'I', 'P', ' ', 'A', 'd', 'd', 'r', 'e', 's', 's', 0x00 /* data */};
  EXPECT_EQ(packet, expected);
  EXPECT_EQ(IcmpChecksum(packet), 0) << "a packet with its checksum sums to zero";
}

TEST(IcmpPacketTests, shouldChecksumOddLengths) {
  const std::uint8_t odd[] = {0x01, 0x02, 0x03};
  // 0x0102 + 0x0300 = 0x0402, complemented.
  EXPECT_EQ(IcmpChecksum(odd), 0xFBFD);
}

std::vector<std::uint8_t> Reply(std::uint8_t type, std::uint16_t id, std::uint16_t seq) {
  auto packet = BuildEchoRequest(id, seq, kPingData);
  packet[0] = type;
  return packet;
}

TEST(IcmpPacketTests, shouldReadEchoRepliesWithAndWithoutTheIpHeader) {
  EchoReply reply;
  const auto bare = Reply(0, 0xBEEF, 7);
  ASSERT_TRUE(ParseEchoReply(bare, false, reply));
  EXPECT_EQ(reply.identifier, 0xBEEF);
  EXPECT_EQ(reply.sequence, 7);
  EXPECT_EQ(reply.data, std::vector<std::uint8_t>(kPingData.begin(), kPingData.end()));

  // 24-byte IPv4 header (one option word) in front, as a raw socket delivers it.
  std::vector<std::uint8_t> withHeader = {0x46, 0, 0, 0, 0, 0, 0, 0, 64, 1, 0, 0,
                                          10, 0, 0, 2, 10, 0, 0, 1, 1, 1, 1, 1};
  withHeader.insert(withHeader.end(), bare.begin(), bare.end());
  ASSERT_TRUE(ParseEchoReply(withHeader, true, reply));
  EXPECT_EQ(reply.identifier, 0xBEEF);
}

TEST(IcmpPacketTests, shouldRefuseWhatIsNotAnEchoReply) {
  EchoReply reply;
  EXPECT_FALSE(ParseEchoReply(Reply(8, 1, 1), false, reply)) << "our own request";
  EXPECT_FALSE(ParseEchoReply(Reply(3, 1, 1), false, reply)) << "destination unreachable";
  const std::vector<std::uint8_t> tooShort = {0, 0, 0, 0, 0, 1};
  EXPECT_FALSE(ParseEchoReply(tooShort, false, reply));
  const std::vector<std::uint8_t> headerLongerThanPacket = {0x4F, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(ParseEchoReply(headerLongerThanPacket, true, reply));
  const std::vector<std::uint8_t> notIpv4 = {0x65, 0, 0, 0};
  EXPECT_FALSE(ParseEchoReply(notIpv4, true, reply));
}

TEST(IcmpPacketTests, shouldAcceptOnlySingleHostAddressesAsTargets) {
  struct Case {
    const char* address;
    std::optional<std::uint32_t> target;  // host order
  };
  const Case cases[] = {
      {"192.168.1.20", 0xC0A80114u},
      {"10.1", 0x0A000001u},  // inet_aton's short forms stand as they always did
      {"", std::nullopt},
      {"not an address", std::nullopt},
      {"255.255.255.255", std::nullopt},
      {"0.0.0.0", std::nullopt},
      {"224.0.0.1", std::nullopt},
      {"239.255.255.250", std::nullopt},
      {"1234567890123456", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(PingTarget(c.address), c.target);
  }
  EXPECT_EQ(PingAddress("255.255.255.255"), PingResult::NoReply);
}

}  // namespace
}  // namespace hostnet
