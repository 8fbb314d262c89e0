// The simulator over real UDP on 127.0.0.1, driven with datagrams built by
// hand.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

#include "qvrsim/qvrsim.h"
#include "udp_peer.h"

namespace qvrsim {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::ReplyText;
using testing::RequestDatagrams;
using testing::UdpPeer;

constexpr double kScale = 0.01;

class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.setTimingScale(kScale);
    sim.setLogSink([this](const std::string& line) {
      std::lock_guard lock(logMutex);
      log.push_back(line);
    });
    DeviceSetup office = DeviceSetup::make("GP1A2B3C", "Office");
    office.survey = {{"HomeNet", "0013F7A1B2C4", "6", "0", "2", "82", "correct horse"},
                     {"OldLink", "000FB5123456", "1", "0", "1", "35", "c93ca31eca"}};
    office.printers[0] = {true, "HP LaserJet 1020", '0', "Ready"};
    ASSERT_TRUE(sim.addDevice(office));
    ASSERT_TRUE(sim.addDevice(DeviceSetup::make("GP00FFEE", "Den")));
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    ASSERT_NE(sim.port(), 0);
    peer = std::make_unique<UdpPeer>(sim.port());
  }

  // Sends a request and returns the datagrams of its reply.
  std::vector<Bytes> exchange(const std::string& target, const std::string& payload) {
    for (const auto& d : RequestDatagrams(target, payload)) peer->send(d);
    return peer->receiveReply();
  }
  std::string ask(const std::string& target, const std::string& payload) {
    return ReplyText(exchange(target, payload));
  }
  // A reply that must not come: waits a little and says whether one came.
  bool answered(std::chrono::milliseconds wait = 150ms) { return peer->receive(wait).has_value(); }

  std::vector<std::string> logLines() {
    std::lock_guard lock(logMutex);
    return log;
  }

  void TearDown() override { sim.stop(); }

  // Declared before the simulator, whose thread writes into them until it stops.
  std::mutex logMutex;
  std::vector<std::string> log;
  Simulator sim;
  std::unique_ptr<UdpPeer> peer;
};

const Bytes kDiscoveryRequest = {
    0x40,                                    // magic
    0x00,                                    // no datagram follows
    0x07, 0x00,                              // 7 payload bytes, little-endian
    'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X',  // every print server
    '9', '0', '0', '7', ':',                 // discovery command
    0x0D, 0x0A,                              // CR LF
};

TEST_F(SimulatorTest, shouldAnswerDiscoveryFromEveryDeviceWithIdAndName) {
  peer->send(kDiscoveryRequest);
  std::map<std::string, Bytes> replies;
  for (int i = 0; i < 2; ++i) {
    auto d = peer->receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(peer->lastSourcePort, sim.port()) << "answered from the port it was asked on";
    ASSERT_GE(d->size(), 89u);
    replies[std::string(d->begin() + 5, d->begin() + 13)] = *d;
  }
  EXPECT_FALSE(answered()) << "one answer per device";
  ASSERT_EQ(replies.size(), 2u);
  const Bytes& office = replies.at("GP1A2B3C");
  EXPECT_EQ(office[1], 0) << "remaining";
  EXPECT_EQ(office[2], 0) << "status";
  EXPECT_EQ(office[3] | (office[4] << 8), office.size() - 13) << "total length";
  EXPECT_EQ(std::string(office.begin() + 5, office.begin() + 25), "GP1A2B3C" + std::string(12, '\0'));
  EXPECT_EQ(std::string(office.begin() + 69, office.begin() + 89), "Office" + std::string(14, '\0'));
  const Bytes& den = replies.at("GP00FFEE");
  EXPECT_EQ(std::string(den.begin() + 69, den.begin() + 72), "Den");
  EXPECT_EQ(sim.requestCount("GP1A2B3C", "9007"), 1);
  EXPECT_EQ(sim.requestCount("GP00FFEE", "9007"), 1);
}

TEST_F(SimulatorTest, shouldRouteRequestsByTheFirstEightBytesOfTheIdentifier) {
  EXPECT_NE(ask("GP00FFEE", "9100:\r\n").find("0001 : Den\r\n"), std::string::npos);
  EXPECT_NE(ask("GP1A2B3C", "9100:\r\n").find("0001 : Office\r\n"), std::string::npos);
  EXPECT_EQ(sim.requestCount("GP00FFEE", "9100"), 1);
  EXPECT_EQ(sim.requestCount("GP1A2B3C", "9100"), 1);

  for (const auto& d : RequestDatagrams("GP999999", "9100:\r\n")) peer->send(d);
  EXPECT_FALSE(answered()) << "nobody answers for an unknown identifier";
  for (const auto& d : RequestDatagrams("XXXXXXXX", "9100:\r\n")) peer->send(d);
  EXPECT_FALSE(answered()) << "only discovery goes to every device";
  EXPECT_EQ(sim.requestCount("GP1A2B3C", "9100"), 1);
}

TEST_F(SimulatorTest, shouldServeADeviceWithATwentyByteIdentifierByItsFirstEightBytes) {
  const std::string id = "GP5A6B7C0123456789AB";
  ASSERT_TRUE(sim.addDevice(DeviceSetup::make(id, "Lab")));
  peer->send(kDiscoveryRequest);
  std::optional<Bytes> lab;
  for (int i = 0; i < 3; ++i) {
    auto d = peer->receive();
    ASSERT_TRUE(d);
    if (std::string(d->begin() + 5, d->begin() + 7) == "GP" && (*d)[7] == '5') lab = d;
  }
  ASSERT_TRUE(lab);
  EXPECT_EQ(std::string(lab->begin() + 5, lab->begin() + 25), id) << "the whole field, no zero byte";
  EXPECT_EQ(std::string(lab->begin() + 69, lab->begin() + 72), "Lab");

  const auto reply = exchange("GP5A6B7C", "9100:\r\n");
  ASSERT_FALSE(reply.empty());
  EXPECT_EQ(std::string(reply[0].begin() + 5, reply[0].begin() + 13), "GP5A6B7C");
  EXPECT_NE(ReplyText(reply).find("0001 : Lab\r\n"), std::string::npos);
  EXPECT_EQ(sim.requestCount(id, "9100"), 1);
  EXPECT_EQ(sim.requestCount("GP5A6B7C", "9100"), 1);
  EXPECT_EQ(sim.requestCount("GP1A2B3C", "9100"), 0);
}

TEST_F(SimulatorTest, shouldKeepTheRawRequestBytes) {
  const auto sent = RequestDatagrams("GP1A2B3C", "9202:\r\n");
  exchange("GP1A2B3C", "9202:\r\n");
  const auto requests = sim.requests("GP1A2B3C");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].datagrams, sent);
  EXPECT_EQ(requests[0].payload, "9202:\r\n");
  EXPECT_EQ(requests[0].command, "9202");
  EXPECT_EQ(requests[0].target, "GP1A2B3C");
  EXPECT_EQ(requests[0].sourceAddress, "127.0.0.1");
  EXPECT_EQ(requests[0].sourcePort, peer->port());
}

TEST_F(SimulatorTest, shouldReassembleAFragmentedRequest) {
  // Lines with long values: more than two fragments of 384 bytes.
  std::string payload = "9204:7000 :" + std::string(32, 'S') + "\n";
  for (const char* key : {"0001", "7001", "7006", "7007", "7008", "7009", "7018"}) {
    payload += std::string(key) + " :" + std::string(100, '1') + "\n";
  }
  payload += "7019 :" + std::string(63, 'p') + "\n";
  ASSERT_GT(payload.size(), 2 * 384u);
  const auto datagrams = RequestDatagrams("GP1A2B3C", payload);
  ASSERT_EQ(datagrams.size(), 3u);
  for (const auto& d : datagrams) peer->send(d);
  EXPECT_EQ(ReplyText(peer->receiveReply()), "OK\r\n");
  const auto pending = sim.pendingSettings("GP1A2B3C");
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->at("7000"), std::string(32, 'S'));
  EXPECT_EQ(pending->at("7019"), std::string(63, 'p'));
  ASSERT_EQ(sim.requests("GP1A2B3C").size(), 1u);
  EXPECT_EQ(sim.requests("GP1A2B3C")[0].payload, payload);
  EXPECT_EQ(sim.requests("GP1A2B3C")[0].datagrams.size(), 3u);
}

TEST_F(SimulatorTest, shouldReassembleInterleavedRequestsPerSource) {
  UdpPeer other(sim.port());
  const std::string longA = "9204:7000 :" + std::string(500, 'a') + "\n";
  const std::string longB = "9204:7000 :" + std::string(500, 'b') + "\n";
  const auto a = RequestDatagrams("GP1A2B3C", longA);
  const auto b = RequestDatagrams("GP00FFEE", longB);
  peer->send(a[0]);
  other.send(b[0]);
  peer->send(a[1]);
  other.send(b[1]);
  EXPECT_EQ(ReplyText(peer->receiveReply()), "OK\r\n");
  EXPECT_EQ(ReplyText(other.receiveReply()), "OK\r\n");
  EXPECT_EQ(sim.pendingSettings("GP1A2B3C")->at("7000"), std::string(500, 'a'));
  EXPECT_EQ(sim.pendingSettings("GP00FFEE")->at("7000"), std::string(500, 'b'));
}

TEST_F(SimulatorTest, shouldDropMalformedDatagramsAndGoOnServing) {
  peer->send(Bytes{0x40, 0x00, 0x07});  // shorter than a header
  peer->send(Bytes{0x41, 0x00, 0x07, 0x00, 'G', 'P', '1', 'A', '2', 'B', '3', 'C',
                   '9', '1', '0', '0', ':', 0x0D, 0x0A});  // wrong magic
  peer->send(Bytes{0x40, 0x00, 0xFF, 0x00, 'G', 'P', '1', 'A', '2', 'B', '3', 'C',
                   '9', '1', '0', '0', ':'});  // claims 255 bytes, carries 5
  EXPECT_FALSE(answered());
  EXPECT_EQ(sim.malformedCount(), 3);
  EXPECT_NE(ask("GP1A2B3C", "9100:\r\n").find("0001 : Office"), std::string::npos);
}

TEST_F(SimulatorTest, shouldRefuseAMalformedWriteWithAStatusByteAndKeepNothing) {
  ASSERT_EQ(ask("GP1A2B3C", "9204:7000 :HomeNet\n"), "OK\r\n");
  const auto reply =
      exchange("GP1A2B3C", "9204:7000 :Elsewhere\n7019 :correct horse\n7004 :10\n");
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_EQ(reply[0][2], kRefusedStatus) << "status byte";
  EXPECT_EQ(ReplyText(reply), "ERROR\r\n");
  EXPECT_EQ(sim.pendingSettings("GP1A2B3C"), (Settings{{"7000", "HomeNet"}}));
  ask("GP1A2B3C", "9201:\r\n");
  EXPECT_EQ(sim.setting("GP1A2B3C", "7000"), "HomeNet");
  EXPECT_EQ(sim.setting("GP1A2B3C", "7004"), "5");

  sim.stop();  // every line is out
  bool logged = false;
  for (const auto& line : logLines()) {
    EXPECT_EQ(line.find("correct horse"), std::string::npos) << line;
    if (line.find("refused") != std::string::npos) {
      logged = true;
      EXPECT_NE(line.find("7004"), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(logged);
}

TEST_F(SimulatorTest, shouldKeepTheLinkDownWhileToldAndJoinOnceTheSwitchIsOff) {
  sim.updateDevice("GP1A2B3C", [](DeviceSetup& d) { d.joinTime = 0ms; });
  Faults down;
  down.linkNeverUp = true;
  ASSERT_TRUE(sim.setFaults("GP1A2B3C", down));
  ask("GP1A2B3C", "9204:7000 :HomeNet\n7003 :2\n7004 :32\n7019 :correct horse\n");
  ask("GP1A2B3C", "9201:\r\n");
  EXPECT_EQ(ask("GP1A2B3C", "9202:\r\n"), "not connected\r\n");
  EXPECT_FALSE(sim.linkUp("GP1A2B3C"));

  ASSERT_TRUE(sim.setFaults("GP1A2B3C", Faults{}));
  EXPECT_EQ(ask("GP1A2B3C", "9202:\r\n"), "connect ready\r\n");
  EXPECT_TRUE(sim.linkUp("GP1A2B3C"));
}

TEST_F(SimulatorTest, shouldRefuseWritesWithTheStatusByteWhileTold) {
  Faults f;
  f.refuseWrites = true;
  sim.setFaults("GP1A2B3C", f);
  const auto reply = exchange("GP1A2B3C", "9204:7000 :HomeNet\n");
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_EQ(reply[0][2], kRefusedStatus);
  EXPECT_EQ(sim.pendingSettings("GP1A2B3C"), Settings{});
  EXPECT_EQ(exchange("GP1A2B3C", "9100:\r\n").front()[2], 0) << "reads still answered";
  EXPECT_EQ(ask("GP00FFEE", "9204:7000 :HomeNet\n"), "OK\r\n") << "other devices still write";
}

TEST_F(SimulatorTest, shouldSplitALongReplyIntoCountedDatagrams) {
  sim.updateDevice("GP1A2B3C", [](DeviceSetup& d) { d.replyDatagramPayload = 100; });
  const auto datagrams = exchange("GP1A2B3C", "9100:\r\n");
  ASSERT_GE(datagrams.size(), 3u);
  const std::size_t total = datagrams[0][3] | (datagrams[0][4] << 8);
  std::size_t sum = 0;
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    const Bytes& d = datagrams[i];
    EXPECT_EQ(d[1], datagrams.size() - 1 - i) << "remaining counts down to 0";
    EXPECT_EQ(d[2], 0) << "status";
    EXPECT_EQ(static_cast<std::size_t>(d[3] | (d[4] << 8)), total) << "same total in each";
    EXPECT_EQ(std::string(d.begin() + 5, d.begin() + 13), "GP1A2B3C");
    EXPECT_LE(d.size(), kMaxReplyDatagram);
    if (i + 1 < datagrams.size()) {
      EXPECT_EQ(d.size(), 13u + 100);
    }
    sum += d.size() - 13;
  }
  EXPECT_EQ(sum, total);
  EXPECT_NE(ReplyText(datagrams).find("7022 : 0\r\n"), std::string::npos);
}

TEST_F(SimulatorTest, shouldJoinOnlyAfterMatchingSettingsAreApplied) {
  sim.updateDevice("GP1A2B3C", [](DeviceSetup& d) { d.joinTime = 20s; });  // 200 ms here
  EXPECT_EQ(ask("GP1A2B3C", "9202:\r\n"), "not connected\r\n");
  ask("GP1A2B3C", "9204:7000 :HomeNet\n7003 :2\n7004 :32\n7019 :correct horse\n");
  EXPECT_EQ(sim.setting("GP1A2B3C", "7000"), "") << "kept, not yet in use";
  EXPECT_EQ(sim.pendingSettings("GP1A2B3C")->at("7000"), "HomeNet");
  EXPECT_EQ(ask("GP1A2B3C", "9202:\r\n"), "not connected\r\n");

  ask("GP1A2B3C", "9201:\r\n");
  EXPECT_EQ(sim.setting("GP1A2B3C", "7000"), "HomeNet");
  EXPECT_EQ(sim.setting("GP1A2B3C", "4000"), "0.0.0.0") << "DHCP on: address given up";
  EXPECT_EQ(ask("GP1A2B3C", "9202:\r\n"), "not connected\r\n") << "still joining";

  std::string state;
  for (int i = 0; i < 60 && state != "connect ready\r\n"; ++i) {
    std::this_thread::sleep_for(50ms);
    state = ask("GP1A2B3C", "9202:\r\n");
  }
  EXPECT_EQ(state, "connect ready\r\n");
  EXPECT_TRUE(sim.linkUp("GP1A2B3C"));
}

TEST_F(SimulatorTest, shouldNeverJoinWithAWrongPassphrase) {
  sim.updateDevice("GP1A2B3C", [](DeviceSetup& d) { d.joinTime = 0ms; });
  ask("GP1A2B3C", "9204:7000 :HomeNet\n7003 :2\n7019 :correct horsE\n");
  ask("GP1A2B3C", "9201:\r\n");
  EXPECT_EQ(ask("GP1A2B3C", "9202:\r\n"), "not connected\r\n");
  EXPECT_FALSE(sim.linkUp("GP1A2B3C"));
}

struct DhcpCase {
  const char* name;
  bool serverAnswers;
  const char* address;
  const char* serverFound;
};

void PrintTo(const DhcpCase& c, std::ostream* os) { *os << c.name; }

class SimulatorDhcp : public SimulatorTest, public ::testing::WithParamInterface<DhcpCase> {};

TEST_P(SimulatorDhcp, shouldReportTheOutcomeOfTheAddressRequest) {
  sim.updateDevice("GP1A2B3C", [](DeviceSetup& d) {
    d.dhcp.serverAnswers = GetParam().serverAnswers;
    d.dhcp.offeredAddress = "192.168.1.120";
    d.dhcp.delay = 10s;  // 100 ms here
    d.joinTime = 0ms;
  });
  ask("GP1A2B3C", "9204:7000 :HomeNet\n7003 :2\n7004 :32\n7019 :correct horse\n");
  ask("GP1A2B3C", "9201:\r\n");
  ASSERT_EQ(ask("GP1A2B3C", "9202:\r\n"), "connect ready\r\n");
  EXPECT_NE(ask("GP1A2B3C", "9100:\r\n").find("4000 : 0.0.0.0\r\n"), std::string::npos);
  EXPECT_EQ(ask("GP1A2B3C", "9206:\r\n"), "OK\r\n");
  EXPECT_NE(ask("GP1A2B3C", "9100:\r\n").find("4000 : 0.0.0.0\r\n"), std::string::npos)
      << "the DHCP server takes its time";
  std::this_thread::sleep_for(300ms);
  const std::string settings = ask("GP1A2B3C", "9100:\r\n");
  EXPECT_NE(settings.find(std::string("4000 : ") + GetParam().address + "\r\n"), std::string::npos)
      << settings;
  EXPECT_NE(settings.find(std::string("4021 : ") + GetParam().serverFound + "\r\n"),
            std::string::npos)
      << settings;
}

INSTANTIATE_TEST_SUITE_P(Cases, SimulatorDhcp,
                         ::testing::Values(DhcpCase{"serverAnswers", true, "192.168.1.120", "Enable"},
                                           DhcpCase{"noServer", false, "0.0.0.0", "Disable"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimulatorTest, shouldFillTheSurveyListAfterASurvey) {
  sim.updateDevice("GP1A2B3C", [](DeviceSetup& d) { d.surveyTime = 5s; });  // 50 ms here
  EXPECT_EQ(ask("GP1A2B3C", "9107:\r\n"), "OK\r\n");
  std::this_thread::sleep_for(150ms);
  EXPECT_NE(ask("GP1A2B3C", "9100:\r\n")
                .find("7021 : HomeNet\f0013F7A1B2C4\f6\f0\f2\f82\vOldLink\f000FB5123456\f1\f0\f1\f35\v\r\n"),
            std::string::npos);
}

TEST_F(SimulatorTest, shouldAnswerPrinterQueries) {
  const std::string report = ask("GP1A2B3C", "9020:\r\n");
  EXPECT_NE(report.find("STATE"), std::string::npos);
  EXPECT_NE(report.find("PRINTER STATUS:Ready\r\n"), std::string::npos) << report;
  EXPECT_EQ(ask("GP1A2B3C", "9500: P10000Am I a bidirectional printer?\r\n"),
            "0MODEL:HP LaserJet 1020\r\nCLASS:PRINTER\r\n");
  EXPECT_EQ(ask("GP1A2B3C", "9500: P20000Am I a bidirectional printer?\r\n"), "0MODEL:(null)\r\n");
}

// --- faults -----------------------------------------------------------------

TEST_F(SimulatorTest, shouldStaySilentWhenToldAndCountEveryRequest) {
  Faults f;
  f.silent = true;
  sim.setFaults("GP1A2B3C", f);
  for (int i = 0; i < 4; ++i) {
    for (const auto& d : RequestDatagrams("GP1A2B3C", "9100:\r\n")) peer->send(d);
  }
  EXPECT_FALSE(answered(200ms));
  EXPECT_TRUE(sim.waitForRequests("GP1A2B3C", "9100", 4, 2s));
  EXPECT_EQ(sim.requestCount("GP1A2B3C", "9100"), 4);
  peer->send(kDiscoveryRequest);
  EXPECT_TRUE(answered()) << "a silent device is still discovered";
}

TEST_F(SimulatorTest, shouldSetTheStatusByteAndRecoverAfterTheFaultyReplies) {
  Faults f;
  f.status = 1;
  f.faultyReplies = 2;
  sim.setFaults("GP1A2B3C", f);
  EXPECT_EQ(exchange("GP1A2B3C", "9100:\r\n").front()[2], 1);
  EXPECT_EQ(exchange("GP1A2B3C", "9100:\r\n").front()[2], 1);
  EXPECT_EQ(exchange("GP1A2B3C", "9100:\r\n").front()[2], 0);
}

TEST_F(SimulatorTest, shouldApplyFaultsOnlyToTheNamedCommands) {
  Faults f;
  f.silent = true;
  f.commands = {"9202"};
  sim.setFaults("GP1A2B3C", f);
  EXPECT_FALSE(exchange("GP1A2B3C", "9100:\r\n").empty());
  for (const auto& d : RequestDatagrams("GP1A2B3C", "9202:\r\n")) peer->send(d);
  EXPECT_FALSE(answered());
}

TEST_F(SimulatorTest, shouldLoseOrDuplicateTheNamedReplyDatagram) {
  sim.updateDevice("GP1A2B3C", [](DeviceSetup& d) { d.replyDatagramPayload = 100; });
  Faults lose;
  lose.loseDatagram = 2;
  lose.faultyReplies = 1;
  sim.setFaults("GP1A2B3C", lose);
  auto datagrams = exchange("GP1A2B3C", "9100:\r\n");
  ASSERT_GE(datagrams.size(), 2u);
  ASSERT_GE(datagrams[0][1], 2) << "the reply has three datagrams or more";
  const int count = datagrams[0][1] + 1;
  EXPECT_EQ(datagrams.size(), static_cast<std::size_t>(count - 1));
  EXPECT_EQ(datagrams[1][1], count - 3) << "the one with remaining count-2 is missing";

  Faults dup;
  dup.duplicateDatagram = 1;
  sim.setFaults("GP1A2B3C", dup);
  datagrams = exchange("GP1A2B3C", "9100:\r\n");
  ASSERT_EQ(datagrams.size(), static_cast<std::size_t>(count + 1));
  EXPECT_EQ(datagrams[0], datagrams[1]);
}

TEST_F(SimulatorTest, shouldReorderMisnumberOrCutTheNamedReplyDatagram) {
  sim.updateDevice("GP1A2B3C", [](DeviceSetup& d) { d.replyDatagramPayload = 100; });
  const auto clean = exchange("GP1A2B3C", "9100:\r\n");
  ASSERT_GE(clean.size(), 3u);
  // Every datagram that comes, until the device has been quiet for a while
  // (a misnumbered last datagram promises more that never comes).
  const auto everything = [this] {
    std::vector<Bytes> got;
    while (auto d = peer->receive(150ms)) got.push_back(*d);
    return got;
  };
  struct Case {
    const char* what;
    Faults faults;
    std::function<void(std::vector<Bytes>&)> expected;  // applied to the clean reply
  };
  Faults reorder, misnumber, cutHeader, cutPayload, reorderLast;
  reorder.reorderDatagram = 1;
  misnumber.misnumberDatagram = 2;
  cutHeader.cutDatagram = 1;
  cutPayload.cutDatagram = 2;
  cutPayload.cutDatagramTo = 20;
  reorderLast.reorderDatagram = static_cast<int>(clean.size());
  const Case cases[] = {
      {"first after second", reorder, [](auto& d) { std::swap(d[0], d[1]); }},
      {"second one higher", misnumber, [](auto& d) { ++d[1][1]; }},
      {"first cut in its header", cutHeader, [](auto& d) { d[0].resize(7); }},
      {"second cut in its payload", cutPayload, [](auto& d) { d[1].resize(20); }},
      {"the last has nothing to swap with", reorderLast, [](auto&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(sim.setFaults("GP1A2B3C", c.faults));
    for (const auto& d : RequestDatagrams("GP1A2B3C", "9100:\r\n")) peer->send(d);
    auto expected = clean;
    c.expected(expected);
    EXPECT_EQ(everything(), expected);
  }
}

TEST_F(SimulatorTest, shouldNeitherHearNorRecordAnUnheardSource) {
  Faults deaf;
  deaf.unheardFrom = {"127.0.0.1"};  // the peer's address
  sim.setFaults("GP1A2B3C", deaf);
  for (const auto& d : RequestDatagrams("GP1A2B3C", "9100:\r\n")) peer->send(d);
  EXPECT_FALSE(answered());
  peer->send(kDiscoveryRequest);
  const auto heard = peer->receive();
  ASSERT_TRUE(heard) << "the other device still answers";
  EXPECT_EQ(std::string(heard->begin() + 5, heard->begin() + 13), "GP00FFEE");
  EXPECT_FALSE(answered()) << "one answer only";
  EXPECT_EQ(sim.requestCounts("GP1A2B3C"), (std::map<std::string, int>{}));
  EXPECT_EQ(sim.requestCount("GP00FFEE", "9007"), 1);

  deaf.unheardFrom = {"127.0.0.2"};  // some other address: this one is heard again
  sim.setFaults("GP1A2B3C", deaf);
  EXPECT_NE(ask("GP1A2B3C", "9100:\r\n").find("0001 : Office"), std::string::npos);
}

TEST_F(SimulatorTest, shouldHoldTheReplyBackForTheDelay) {
  Faults f;
  f.delay = 40s;  // 400 ms here
  sim.setFaults("GP1A2B3C", f);
  for (const auto& d : RequestDatagrams("GP1A2B3C", "9202:\r\n")) peer->send(d);
  EXPECT_FALSE(answered(100ms));
  EXPECT_EQ(ask("GP00FFEE", "9202:\r\n"), "not connected\r\n") << "other devices are not held up";
  EXPECT_TRUE(answered(3s));
}

TEST_F(SimulatorTest, shouldSendAReplyLongerThanAnyClientArea) {
  Faults f;
  f.oversizeReplyBytes = kClientReplyArea + 1000;
  sim.setFaults("GP1A2B3C", f);
  sim.updateDevice("GP1A2B3C", [](DeviceSetup& d) { d.replyDatagramPayload = 3000; });
  const auto datagrams = exchange("GP1A2B3C", "9100:\r\n");
  ASSERT_FALSE(datagrams.empty());
  EXPECT_EQ(static_cast<std::size_t>(datagrams[0][3] | (datagrams[0][4] << 8)),
            kClientReplyArea + 1000);
  EXPECT_EQ(ReplyText(datagrams).size(), kClientReplyArea + 1000);
  for (const auto& d : datagrams) EXPECT_LE(d.size(), kMaxReplyDatagram);
}

struct DiscoveryFaultCase {
  const char* name;
  DiscoveryFault fault;
  int answers;
  std::size_t size;
  char secondLetter;
};

void PrintTo(const DiscoveryFaultCase& c, std::ostream* os) { *os << c.name; }

class SimulatorDiscoveryFault : public SimulatorTest,
                                public ::testing::WithParamInterface<DiscoveryFaultCase> {};

TEST_P(SimulatorDiscoveryFault, shouldSendTheFaultyDiscoveryReply) {
  sim.removeDevice("GP00FFEE");
  Faults f;
  f.discoveryFault = GetParam().fault;
  f.discoveryAnswers = GetParam().answers;
  sim.setFaults("GP1A2B3C", f);
  peer->send(kDiscoveryRequest);
  for (int i = 0; i < GetParam().answers; ++i) {
    const auto d = peer->receive();
    ASSERT_TRUE(d) << "answer " << i;
    EXPECT_EQ(d->size(), GetParam().size);
    EXPECT_EQ((*d)[5], 'G');
    EXPECT_EQ((*d)[6], GetParam().secondLetter);
  }
  EXPECT_FALSE(answered());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimulatorDiscoveryFault,
    ::testing::Values(DiscoveryFaultCase{"threeTimes", DiscoveryFault::None, 3, 89, 'P'},
                      DiscoveryFaultCase{"wrongPrefix", DiscoveryFault::WrongPrefix, 1, 89, 'Q'},
                      DiscoveryFaultCase{"truncated", DiscoveryFault::Truncated, 1, 40, 'P'},
                      DiscoveryFaultCase{"oversized", DiscoveryFault::Oversized, 1,
                                         kOversizedDiscoveryReply, 'P'},
                      DiscoveryFaultCase{"silent", DiscoveryFault::None, 0, 0, 'P'}),
    [](const auto& info) { return std::string(info.param.name); });

// --- log --------------------------------------------------------------------

TEST_F(SimulatorTest, shouldNeverLogAKeyOrPassphrase) {
  const std::string secrets[] = {"c93ca31eca", "1c064922046d6517dfef3b7ef3", "0badc0ffee",
                                 "feedfacefe", "correct horse battery"};
  ask("GP1A2B3C", "9204:7000 :OldLink\n7003 :1\n7004 :5\n7005 :0\n7006 :" + secrets[0] +
                      "\n7007 :" + secrets[1] + "\n7008 :" + secrets[2] + "\n7009 :" + secrets[3] +
                      "\n7012 :1\n7018 :0\n7019 :" + secrets[4] + "\n7022 :0\n");
  ask("GP1A2B3C", "9201:\r\n");
  ask("GP1A2B3C", "9100:\r\n");
  ask("GP1A2B3C", "9202:\r\n");
  sim.stop();  // every line is out
  const auto lines = logLines();
  bool sawWrite = false;
  for (const auto& line : lines) {
    for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    if (line.find("9204") != std::string::npos) {
      sawWrite = true;
      EXPECT_NE(line.find("7006=********"), std::string::npos) << line;
      EXPECT_NE(line.find("7000=OldLink"), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(sawWrite);
  EXPECT_EQ(sim.requestCount("GP1A2B3C", "9202"), 1);
  for (const auto& d : RequestDatagrams("GP1A2B3C", "9100:\r\n")) peer->send(d);
  EXPECT_FALSE(answered()) << "a stopped simulator answers nothing";
}

TEST(SimulatorStart, shouldRefuseAnAddressItCannotBind) {
  Simulator sim("not-an-address");
  std::string error;
  EXPECT_FALSE(sim.start(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(sim.running());
}

TEST(SimulatorStart, shouldServeAgainAfterARestartAndKeepItsRecords) {
  Simulator sim;
  sim.addDevice(DeviceSetup::make("GP1A2B3C", "A"));
  ASSERT_TRUE(sim.start());
  EXPECT_FALSE(sim.start()) << "already running";
  {
    UdpPeer peer(sim.port());
    for (const auto& d : RequestDatagrams("GP1A2B3C", "9202:\r\n")) peer.send(d);
    EXPECT_FALSE(peer.receiveReply().empty());
  }
  sim.stop();
  EXPECT_FALSE(sim.running());
  ASSERT_TRUE(sim.start());
  UdpPeer peer(sim.port());
  for (const auto& d : RequestDatagrams("GP1A2B3C", "9202:\r\n")) peer.send(d);
  EXPECT_EQ(ReplyText(peer.receiveReply()), "not connected\r\n");
  EXPECT_EQ(sim.requestCount("GP1A2B3C", "9202"), 2);
}

TEST(SimulatorDevices, shouldRefuseInvalidOrRepeatedIdentifiers) {
  Simulator sim;
  EXPECT_TRUE(sim.addDevice(DeviceSetup::make("GP1A2B3C", "A")));
  EXPECT_FALSE(sim.addDevice(DeviceSetup::make("GP1A2B3C", "B")));
  EXPECT_FALSE(sim.addDevice(DeviceSetup::make("XX1A2B3C", "C")));
  EXPECT_FALSE(sim.addDevice(DeviceSetup::make("GP1A2B3C01", "D"))) << "same first eight bytes";
  EXPECT_TRUE(sim.addDevice(DeviceSetup::make("GP00FFEE01", "E")));
  EXPECT_FALSE(sim.addDevice(DeviceSetup::make("GP00FFEE", "F"))) << "same first eight bytes";
  EXPECT_FALSE(sim.addDevice(DeviceSetup::make("GP00FFEE02", "G"))) << "same first eight bytes";
  EXPECT_EQ(sim.deviceIds(), (std::vector<std::string>{"GP00FFEE01", "GP1A2B3C"}));
  EXPECT_EQ(sim.setting("GP00FFEE", "0001"), "E") << "found by the address a request carries";
  EXPECT_FALSE(sim.setting("GP00FFEE02", "0001")) << "a longer identifier must match in full";
  EXPECT_TRUE(sim.removeDevice("GP00FFEE"));
  EXPECT_EQ(sim.deviceIds(), std::vector<std::string>{"GP1A2B3C"});
  EXPECT_EQ(sim.setting("GP1A2B3C", "0001"), "A");
  EXPECT_EQ(sim.setting("GP1A2B3C", "4002"), "255.255.255.0");
  EXPECT_FALSE(sim.setting("GP000000", "0001"));

  // The name and setting 0001 are one value, whichever way it is changed.
  sim.updateDevice("GP1A2B3C", [](DeviceSetup& d) { d.settings["0001"] = "Renamed"; });
  EXPECT_EQ(sim.setting("GP1A2B3C", "0001"), "Renamed");
  sim.updateDevice("GP1A2B3C", [](DeviceSetup& d) { d.name = "Again"; });
  EXPECT_EQ(sim.setting("GP1A2B3C", "0001"), "Again");
}

TEST_F(SimulatorTest, shouldBeDiscoveredUnderTheNameWrittenToIt) {
  ask("GP00FFEE", "9204:0001 :Upstairs\n4000 :192.168.1.9\n4020 :Disable\n");
  ask("GP00FFEE", "9201:\r\n");
  peer->send(kDiscoveryRequest);
  bool found = false;
  for (int i = 0; i < 2; ++i) {
    const auto d = peer->receive();
    ASSERT_TRUE(d);
    if (std::string(d->begin() + 5, d->begin() + 13) != "GP00FFEE") continue;
    found = true;
    EXPECT_EQ(std::string(d->begin() + 69, d->begin() + 77), "Upstairs");
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(sim.setting("GP00FFEE", "4000"), "192.168.1.9");
  EXPECT_EQ(sim.setting("GP00FFEE", "4020"), "Disable");
}

}  // namespace
}  // namespace qvrsim
