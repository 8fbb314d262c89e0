// PSISendResp against the test print server on loopback.
#include <chrono>
#include <set>
#include <thread>

#include "loopback_fixture.h"

namespace {

using psitest::FindDevices;
using psitest::LoopbackTest;

constexpr const char* kId = "GP1A2B3C";
// The largest payload a reply datagram can carry.
constexpr std::size_t kMaxPayload = 3072 - 13;

class ExchangeTest : public LoopbackTest {
 protected:
  // One device, discovered, with replies cut into datagrams of `payload` bytes.
  void StartWithDevice(std::size_t payload = 1400, qvrsim::Faults faults = {},
                       std::vector<std::string> locals = {"127.0.0.1"}, double scale = kScale) {
    auto server = qvrsim::DeviceSetup::make(kId, "Office");
    server.replyDatagramPayload = payload;
    server.faults = faults;
    ASSERT_TRUE(sim_.addDevice(server));
    sim_.setTimingScale(scale);
    StartServer(std::move(locals), scale);
    ASSERT_EQ(FindDevices().ids, std::vector<std::string>{kId});
    sim_.clearRecords();
  }
  int Sends() const { return sim_.requestCount(kId, "9100"); }
};

TEST_F(ExchangeTest, ReturnsTheWholeReplyOfOneDatagram) {
  StartWithDevice();
  ASSERT_EQ(Send(kId, "9100:\r\n"), PSI_OK);
  EXPECT_GT(replyLength_, 0);
  EXPECT_LE(replyLength_, 1400);
  EXPECT_NE(ReplyText().find("0001 : Office\r\n"), std::string::npos) << ReplyText();
  EXPECT_EQ(Sends(), 1);
  // Addressed with the identifier's first eight bytes.
  const auto requests = sim_.requests(kId);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, kId);
  EXPECT_EQ(requests[0].payload, "9100:\r\n");
}

TEST_F(ExchangeTest, JoinsAReplyOfManyDatagrams) {
  StartWithDevice(1400);
  ASSERT_EQ(Send(kId, "9100:\r\n"), PSI_OK);
  const std::string whole = ReplyText();
  ASSERT_GT(whole.size(), 200u);

  // The same reply cut into 64-byte datagrams comes out the same.
  sim_.updateDevice(kId, [](qvrsim::DeviceSetup& server) { server.replyDatagramPayload = 64; });
  ASSERT_EQ(Send(kId, "9100:\r\n"), PSI_OK);
  EXPECT_EQ(ReplyText(), whole);
  EXPECT_EQ(Sends(), 2);
}

TEST_F(ExchangeTest, ReceivesA20000ByteReplyInFullSizedDatagrams) {
  qvrsim::Faults faults;
  faults.oversizeReplyBytes = 20000;
  StartWithDevice(kMaxPayload, faults);
  ASSERT_EQ(Send(kId, "9100:\r\n"), PSI_OK);
  EXPECT_EQ(replyLength_, 20000);
  EXPECT_NE(ReplyText().find("0001 : Office\r\n"), std::string::npos);
  EXPECT_EQ(Sends(), 1);
}

TEST_F(ExchangeTest, SendsALongRequestInPiecesOf384Bytes) {
  StartWithDevice();
  std::string request = "9204:";
  while (request.size() < 800) request += "7000 :HomeNet\n";
  ASSERT_EQ(Send(kId, request), PSI_OK);
  const auto requests = sim_.requests(kId);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].payload, request);
  ASSERT_EQ(requests[0].datagrams.size(), 3u);
  EXPECT_EQ(requests[0].datagrams[0].size(), 396u);
  EXPECT_EQ(requests[0].datagrams[1].size(), 396u);
  EXPECT_EQ(requests[0].datagrams[2].size(), 12 + request.size() - 768);
}

TEST_F(ExchangeTest, SendsTheRequestAgainWhenAReplyDatagramIsLost) {
  qvrsim::Faults faults;
  faults.loseDatagram = 2;
  faults.faultyReplies = 1;
  StartWithDevice(64, faults);
  ASSERT_EQ(Send(kId, "9100:\r\n"), PSI_OK);
  EXPECT_EQ(Sends(), 2);
  EXPECT_NE(ReplyText().find("0001 : Office\r\n"), std::string::npos);
}

TEST_F(ExchangeTest, SendsAgainAfterADuplicatedDatagramAndUsesTheCleanReply) {
  qvrsim::Faults faults;
  faults.duplicateDatagram = 1;
  faults.faultyReplies = 1;
  StartWithDevice(64, faults);
  ASSERT_EQ(Send(kId, "9100:\r\n"), PSI_OK);
  EXPECT_EQ(Sends(), 2);
  EXPECT_NE(ReplyText().find("0001 : Office\r\n"), std::string::npos);
}

TEST_F(ExchangeTest, FailsAfterFourSendsWhenEveryReplyIsFaulty) {
  struct Case {
    const char* what;
    qvrsim::Faults faults;
    std::size_t payload = 64;
  };
  Case status1{"status 1", {}};
  status1.faults.status = 1;
  Case duplicate{"a datagram twice", {}};
  duplicate.faults.duplicateDatagram = 1;
  Case oversize{"datagrams longer than 3072 bytes", {}};
  oversize.payload = 3100;
  oversize.faults.oversizeReplyBytes = 4000;
  StartWithDevice();
  for (const Case& c : {status1, duplicate, oversize}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(sim_.setFaults(kId, c.faults));
    ASSERT_TRUE(sim_.updateDevice(
        kId, [&](qvrsim::DeviceSetup& server) { server.replyDatagramPayload = c.payload; }));
    sim_.clearRecords();
    EXPECT_EQ(Send(kId, "9100:\r\n"), FAIL);
    // The fourth sending is not waited for, but it does go out.
    EXPECT_TRUE(sim_.waitForRequests(kId, "9100", 4, std::chrono::seconds(5)));
    EXPECT_EQ(Sends(), 4);
  }
}

TEST_F(ExchangeTest, NeverWritesPastTheReplyArea) {
  qvrsim::Faults faults;
  faults.oversizeReplyBytes = kPsiReplyAreaSize + 1000;
  StartWithDevice(3059, faults);
  // The caller's area followed by a guard region.
  std::vector<char> buffer(kPsiReplyAreaSize + 8192, '\x5A');
  int length = -1;
  const std::string request = "9100:\r\n";
  EXPECT_EQ(PSISendResp(kId, request.data(), static_cast<int>(request.size()), buffer.data(),
                        &length),
            FAIL);
  for (std::size_t i = kPsiReplyAreaSize; i < buffer.size(); ++i) {
    ASSERT_EQ(buffer[i], '\x5A') << "byte " << i << " past the area was written";
  }
  EXPECT_TRUE(sim_.waitForRequests(kId, "9100", 4, std::chrono::seconds(5)));
  EXPECT_EQ(Sends(), 4);
}

TEST_F(ExchangeTest, GivesASilentServerUpAtTheDeadline) {
  qvrsim::Faults faults;
  faults.silent = true;
  StartWithDevice(1400, faults);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Send(kId, "9100:\r\n"), FAIL);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // 9 s and 14 s of waiting pass; the third attempt is cut short at 40 s,
  // and the exchange ends then, not when the worker's current wait would.
  const auto deadline = PSIScaled(std::chrono::milliseconds(40000));
  EXPECT_GE(elapsed, deadline);
  EXPECT_LE(elapsed, deadline * 101 / 100);
  EXPECT_EQ(Sends(), 3);
}

TEST_F(ExchangeTest, EndsAsAFailureWhenAskedToStopAndLeavesLaterExchangesAlone) {
  // At full scale a silent server holds the exchange for 40 s; a stop request
  // from another thread ends it long before.
  qvrsim::Faults faults;
  faults.silent = true;
  faults.faultyReplies = 1;  // the next request is answered again
  StartWithDevice(1400, faults);
  PsiSettings settings = PSIGetSettings();
  settings.timingScale = 1.0;
  PSISetSettings(settings);
  std::thread stopper([this] {
    ASSERT_TRUE(sim_.waitForRequests(kId, "9100", 1, std::chrono::seconds(5)));
    PSIStopPending();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Send(kId, "9100:\r\n"), FAIL);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  stopper.join();
  EXPECT_LT(elapsed, std::chrono::seconds(20));
  EXPECT_EQ(Sends(), 1);
  // The request was for that exchange only.
  EXPECT_EQ(Send(kId, "9100:\r\n"), PSI_OK);
}

TEST_F(ExchangeTest, WaitsLongerForTheReplyAfterEachSending) {
  // The first sending is given 9 s for a reply datagram, the second 14 s. A
  // print server that always answers 12 s late is missed once and heard the
  // second time; one that answers 7 s late is heard at once. The first wait
  // is a run of short polls that a busy machine only makes longer, so it gets
  // the wider margin; both are 0.2 s or more at this scale.
  constexpr double kSlowerScale = 0.1;
  struct Case {
    std::chrono::milliseconds delay;
    int sends;
  };
  StartWithDevice(1400, {}, {"127.0.0.1"}, kSlowerScale);
  for (const Case c : {Case{std::chrono::milliseconds(7000), 1},
                       Case{std::chrono::milliseconds(12000), 2}}) {
    SCOPED_TRACE(c.delay.count());
    qvrsim::Faults late;
    late.delay = c.delay;
    ASSERT_TRUE(sim_.setFaults(kId, late));
    sim_.clearRecords();
    ASSERT_EQ(Send(kId, "9100:\r\n"), PSI_OK);
    EXPECT_NE(ReplyText().find("0001 : Office\r\n"), std::string::npos);
    EXPECT_EQ(Sends(), c.sends);
  }
}

TEST_F(ExchangeTest, PausesTwoHundredMillisecondsAfterEachReplyDatagramButTheLast) {
  // The print server sends all datagrams at once; the worker takes one, then
  // pauses 200 ms before the next. A reply of n datagrams thus takes
  // (n - 1) x 200 ms, and within 10 % of that: no pause after the last.
  constexpr double kPauseScale = 0.25;  // 50 ms a pause
  constexpr std::chrono::milliseconds kPause{200};
  constexpr int kPayload = 48;
  StartWithDevice(kPayload);
  PsiSettings settings = PSIGetSettings();
  settings.timingScale = kPauseScale;
  PSISetSettings(settings);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Send(kId, "9100:\r\n"), PSI_OK);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const int datagrams = (replyLength_ + kPayload - 1) / kPayload;
  ASSERT_GE(datagrams, 6) << "a reply long enough to time";
  const auto pauses = (datagrams - 1) * kPause * kPauseScale;
  EXPECT_GE(elapsed, pauses);
  EXPECT_LT(elapsed, pauses * 1.1);
}

TEST_F(ExchangeTest, AnAddressThatCannotBeBoundDoesNotStopTheOther) {
  // 192.0.2.1 (documentation range) is not on this host: its worker's bind fails.
  StartWithDevice(64, {}, {"192.0.2.1", "127.0.0.1"});
  ASSERT_EQ(Send(kId, "9100:\r\n"), PSI_OK);
  EXPECT_NE(ReplyText().find("0001 : Office\r\n"), std::string::npos);
  EXPECT_EQ(Sends(), 1);
}

TEST_F(ExchangeTest, TwoWorkersBothAskAndTheReplyIsWhole) {
  StartWithDevice(64, {}, {"127.0.0.1", "127.0.0.2"});
  ASSERT_EQ(Send(kId, "9100:\r\n"), PSI_OK);
  EXPECT_NE(ReplyText().find("0001 : Office\r\n"), std::string::npos);
  EXPECT_EQ(static_cast<int>(ReplyText().size()), replyLength_);
  EXPECT_TRUE(sim_.waitForRequests(kId, "9100", 2, std::chrono::seconds(5)));
  std::set<std::string> sources;
  for (const auto& r : sim_.requests(kId)) sources.insert(r.sourceAddress);
  EXPECT_EQ(sources, (std::set<std::string>{"127.0.0.1", "127.0.0.2"}));
}

TEST_F(ExchangeTest, EndsAtOnceWhenTheServerAnsweredBadlyThroughOneOfTwoAddresses) {
  // 127.0.0.2 reaches no print server, so its worker would wait out the
  // deadline; through 127.0.0.1 the server answers every sending, badly.
  // Asked four times, it has given its answer: the exchange fails then, not
  // at the deadline.
  struct Case {
    const char* what;
    std::size_t payload;
    qvrsim::Faults faults;
  };
  Case status{"status 1", 64, {}};
  status.faults.status = 1;
  Case oversize{"a reply longer than the area", kMaxPayload, {}};
  oversize.faults.oversizeReplyBytes = kPsiReplyAreaSize + 1000;
  Case lost{"a datagram lost every time", 64, {}};
  lost.faults.loseDatagram = 2;
  qvrsim::Faults unheard;
  unheard.unheardFrom = {"127.0.0.2"};
  StartWithDevice(64, unheard, {"127.0.0.1", "127.0.0.2"});
  for (Case c : {status, oversize, lost}) {
    SCOPED_TRACE(c.what);
    c.faults.unheardFrom = unheard.unheardFrom;
    ASSERT_TRUE(sim_.setFaults(kId, c.faults));
    ASSERT_TRUE(sim_.updateDevice(
        kId, [&](qvrsim::DeviceSetup& server) { server.replyDatagramPayload = c.payload; }));
    sim_.clearRecords();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send(kId, "9100:\r\n"), FAIL);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, PSIScaled(std::chrono::milliseconds(40000)) / 2);
    // The fourth sending is not waited for; it may reach the server just after.
    EXPECT_TRUE(sim_.waitForRequests(kId, "9100", 4, std::chrono::seconds(5)));
    EXPECT_EQ(Sends(), 4);
  }
}

TEST_F(ExchangeTest, FailsWithoutAnyUsableLocalAddress) {
  StartWithDevice();
  PsiSettings settings = PSIGetSettings();
  settings.localAddresses = {"192.0.2.1"};
  PSISetSettings(settings);
  EXPECT_EQ(Send(kId, "9100:\r\n"), FAIL);
  EXPECT_EQ(Sends(), 0);
}

TEST_F(ExchangeTest, RefusesRequestsItCannotFrame) {
  StartWithDevice();
  std::vector<char> reply(kPsiReplyAreaSize);
  int length = 0;
  const std::string tooLong(65536, 'x');
  EXPECT_EQ(PSISendResp(kId, tooLong.data(), 65536, reply.data(), &length), FAIL);
  EXPECT_EQ(PSISendResp(kId, "9100:", -1, reply.data(), &length), FAIL);
  EXPECT_EQ(PSISendResp(kId, "9100:", 5, nullptr, &length), FAIL);
  EXPECT_EQ(sim_.allRequests().size(), 0u);
}

}  // namespace
