#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stop_token>
#include <thread>

#include "hostnet/icmp_echo.h"
#include "hostnet/linux_host_network.h"
#include "netns_support.h"

namespace hostnet {
namespace {

using namespace std::chrono_literals;
using testing::Ip;
using testing::NamespacePair;

class PingNetnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto reason = pair.Create();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }
  PingResult PingFromA(const std::string& address, IcmpSocketKind kind,
                       std::chrono::milliseconds attemptTimeout = 500ms) {
    PingResult result = PingResult::CannotOpen;
    PingOptions options;
    options.socketKind = kind;
    options.attemptTimeout = attemptTimeout;
    EXPECT_TRUE(NamespacePair::RunInside(pair.a(), [&] { result = PingAddress(address, options); }));
    return result;
  }
  NamespacePair pair;
};

TEST_F(PingNetnsTest, shouldHearAPeerThatAnswersOverEitherSocket) {
  EXPECT_EQ(PingFromA("10.99.0.2", IcmpSocketKind::Raw), PingResult::Reply);
  EXPECT_EQ(PingFromA("10.99.0.2", IcmpSocketKind::Automatic), PingResult::Reply);
  ASSERT_TRUE(Ip({"netns", "exec", pair.a(), "sysctl", "-qw", "net.ipv4.ping_group_range=0 2147483647"}));
  EXPECT_EQ(PingFromA("10.99.0.2", IcmpSocketKind::Datagram), PingResult::Reply);
}

TEST_F(PingNetnsTest, shouldReportThatNoSocketOpensWhenDatagramsAreNotAllowed) {
  // A new namespace allows ICMP datagram sockets to no group.
  ASSERT_TRUE(Ip({"netns", "exec", pair.a(), "sysctl", "-qw", "net.ipv4.ping_group_range=1 0"}));
  EXPECT_EQ(PingFromA("10.99.0.2", IcmpSocketKind::Datagram), PingResult::CannotOpen);
}

TEST_F(PingNetnsTest, shouldGiveUpAfterThreeSilentAttempts) {
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(PingFromA("10.99.0.77", IcmpSocketKind::Automatic), PingResult::NoReply);
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(took, 1400ms) << "three attempts of 500 ms";
  EXPECT_LT(took, 3000ms);
}

TEST_F(PingNetnsTest, shouldEndSoonAfterAStopRequest) {
  std::stop_source stopper;
  PingOptions options;
  options.stop = stopper.get_token();
  PingResult result = PingResult::Reply;
  std::chrono::steady_clock::duration took{};
  std::thread stopLater([&] {
    std::this_thread::sleep_for(100ms);
    stopper.request_stop();
  });
  ASSERT_TRUE(NamespacePair::RunInside(pair.a(), [&] {
    const auto begin = std::chrono::steady_clock::now();
    result = PingAddress("10.99.0.77", options);  // nobody there: 1.5 s without the stop
    took = std::chrono::steady_clock::now() - begin;
  }));
  stopLater.join();
  EXPECT_EQ(result, PingResult::NoReply);
  EXPECT_LT(took, 1000ms);
}

TEST_F(PingNetnsTest, shouldNotTakeAnIcmpErrorForAReply) {
  // No route at all: the request cannot even be sent.
  EXPECT_EQ(PingFromA("10.98.0.1", IcmpSocketKind::Automatic, 200ms), PingResult::NoReply);
  // Now b takes the request and answers "network unreachable" (ICMP type 3).
  ASSERT_TRUE(Ip({"-n", pair.a(), "route", "add", "10.98.0.0/16", "via", "10.99.0.2"}));
  ASSERT_TRUE(Ip({"netns", "exec", pair.b(), "sysctl", "-qw", "net.ipv4.ip_forward=1"}));
  ASSERT_TRUE(Ip({"-n", pair.b(), "route", "add", "unreachable", "10.98.0.0/16"}));
  PingResult result = PingResult::Reply;
  bool errorArrived = false;
  ASSERT_TRUE(NamespacePair::RunInside(pair.a(), [&] {
    // A second raw socket sees all ICMP that reaches a, to prove the error came.
    const int watch = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    result = PingAddress("10.98.0.1", {IcmpSocketKind::Raw, 3, 200ms});
    std::uint8_t packet[1500];
    ssize_t n;
    while ((n = ::recv(watch, packet, sizeof packet, MSG_DONTWAIT)) > 20) {
      const std::size_t ipHeader = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
      if (static_cast<std::size_t>(n) > ipHeader && packet[ipHeader] == 3) errorArrived = true;
    }
    ::close(watch);
  }));
  EXPECT_TRUE(errorArrived) << "b did not answer with destination unreachable";
  EXPECT_EQ(result, PingResult::NoReply);
  ASSERT_TRUE(Ip({"netns", "exec", pair.a(), "sysctl", "-qw", "net.ipv4.ping_group_range=0 2147483647"}));
  EXPECT_EQ(PingFromA("10.98.0.1", IcmpSocketKind::Datagram, 200ms), PingResult::NoReply);
}

TEST_F(PingNetnsTest, shouldPingThroughTheHostNetworkBinding) {
  PingResult result = PingResult::CannotOpen;
  ASSERT_TRUE(NamespacePair::RunInside(pair.a(), [&] { result = LinuxHostNetwork().PingAddress("10.99.0.2"); }));
  EXPECT_EQ(result, PingResult::Reply);
}

}  // namespace
}  // namespace hostnet
