// PSIFindDevices and the device table against test print servers on loopback.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "loopback_fixture.h"

namespace {

using psitest::FindDevices;
using psitest::LoopbackTest;

class DiscoveryTest : public LoopbackTest {
 protected:
  // Discovery listens 12 s after the last answer: 0.6 s here.
  static constexpr double kDiscoveryScale = 0.05;
  void SetUp() override { sim_.setTimingScale(kDiscoveryScale); }
  void Start(std::vector<std::string> locals = {"127.0.0.1"}) {
    StartServer(std::move(locals), kDiscoveryScale);
  }
  void Add(const std::string& id, const std::string& name, qvrsim::Faults faults = {}) {
    auto server = qvrsim::DeviceSetup::make(id, name);
    server.faults = faults;
    ASSERT_TRUE(sim_.addDevice(server));
  }
};

TEST_F(DiscoveryTest, ListsEachServerWithNameAndAddresses) {
  Add("GP1A2B3C", "Office");
  Start();
  const auto found = FindDevices();
  ASSERT_EQ(found.ids, std::vector<std::string>{"GP1A2B3C"});
  EXPECT_EQ(found.names, std::vector<std::string>{"Office"});
  EXPECT_EQ(found.addresses, std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(found.localAddresses, std::vector<std::string>{"127.0.0.1"});
  DeviceEntry entry{};
  ASSERT_EQ(PSIGetDevice("GP1A2B3C", &entry), 1);
  EXPECT_EQ(entry.transport, TRANSPORT_IP);
  EXPECT_STREQ(entry.deviceName, "Office");
}

TEST_F(DiscoveryTest, OrdersIdentifiersByByteValue) {
  Add("GP0A1B2C", "second");
  Add("GP00FFEE", "first");
  Add("GPFFFFFF", "third");
  Start();
  const auto found = FindDevices();
  EXPECT_EQ(found.ids, (std::vector<std::string>{"GP00FFEE", "GP0A1B2C", "GPFFFFFF"}));
  EXPECT_EQ(found.names, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(DiscoveryTest, SendsThreeTimesAndListsAServerThatAnswersRepeatedlyOnce) {
  qvrsim::Faults faults;
  faults.discoveryAnswers = 3;
  Add("GP1A2B3C", "Office", faults);
  Start();
  EXPECT_EQ(FindDevices().ids, std::vector<std::string>{"GP1A2B3C"});
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9007"), 3);
}

TEST_F(DiscoveryTest, IgnoresAnswersWithoutGP) {
  qvrsim::Faults gq;
  gq.discoveryFault = qvrsim::DiscoveryFault::WrongPrefix;
  Add("GP111111", "wrong prefix", gq);
  Add("GP222222", "good");
  Start();
  EXPECT_EQ(FindDevices().ids, std::vector<std::string>{"GP222222"});
}

TEST_F(DiscoveryTest, IgnoresAnAnswerLongerThanTheReceiveAreaAndListensOn) {
  // No print server sends more than 3072 bytes; a longer datagram is not an
  // answer, even though its first bytes look like one.
  qvrsim::Faults oversized;
  oversized.discoveryFault = qvrsim::DiscoveryFault::Oversized;
  Add("GP111111", "too long", oversized);
  Add("GP222222", "good");
  Start();
  EXPECT_EQ(FindDevices().ids, std::vector<std::string>{"GP222222"});
}

TEST_F(DiscoveryTest, ListsAShortAnswerWithAnEmptyName) {
  qvrsim::Faults cut;
  cut.discoveryFault = qvrsim::DiscoveryFault::Truncated;
  Add("GP333333", "cut off", cut);
  Start();
  const auto found = FindDevices();
  ASSERT_EQ(found.ids, std::vector<std::string>{"GP333333"});
  EXPECT_EQ(found.names, std::vector<std::string>{""});
}

TEST_F(DiscoveryTest, ListsAServerHeardThroughTwoAddressesOnce) {
  Add("GP1A2B3C", "Office");
  Start({"127.0.0.1", "127.0.0.2"});
  const auto found = FindDevices();
  ASSERT_EQ(found.ids, std::vector<std::string>{"GP1A2B3C"});
  EXPECT_TRUE(found.localAddresses[0] == "127.0.0.1" || found.localAddresses[0] == "127.0.0.2")
      << found.localAddresses[0];
  // Both workers asked.
  std::set<std::string> sources;
  for (const auto& r : sim_.requests("GP1A2B3C")) sources.insert(r.sourceAddress);
  EXPECT_EQ(sources, (std::set<std::string>{"127.0.0.1", "127.0.0.2"}));
}

TEST_F(DiscoveryTest, FindsNothingWhenNoServerAnswers) {
  qvrsim::Faults silent;
  silent.silentDiscovery = true;
  Add("GP1A2B3C", "Office", silent);
  Start();
  EXPECT_TRUE(FindDevices().ids.empty());
  DeviceEntry entry{};
  EXPECT_EQ(PSIGetDevice("GP1A2B3C", &entry), 0);
}

TEST_F(DiscoveryTest, EndsWhenAskedToStopWithWhatItHeardSoFar) {
  // At full scale discovery listens twelve seconds after the last answer.
  Add("GP1A2B3C", "Office");
  StartServer({"127.0.0.1"}, 1.0);
  sim_.setTimingScale(1.0);
  std::thread stopper([this] {
    ASSERT_TRUE(sim_.waitForRequests("GP1A2B3C", "9007", 1, std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PSIStopPending();
  });
  const auto start = std::chrono::steady_clock::now();
  const auto found = FindDevices();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  stopper.join();
  EXPECT_LT(elapsed, std::chrono::seconds(8));
  EXPECT_EQ(found.ids, std::vector<std::string>{"GP1A2B3C"});
}

TEST_F(DiscoveryTest, AddressesOnlyWhatTheLatestDiscoveryFound) {
  Add("GP1A2B3C", "Office");
  Start();
  std::string reply(kPsiReplyAreaSize, '\0');
  int length = 0;
  // Before any discovery: nothing is known, nothing is sent.
  EXPECT_EQ(PSISendResp("GP1A2B3C", "9100:\r\n", 7, reply.data(), &length), ERR_DEVICE_NOTFOUND);
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9100"), 0);

  ASSERT_EQ(FindDevices().ids.size(), 1u);
  EXPECT_EQ(PSISendResp("GP1A2B3C", "9100:\r\n", 7, reply.data(), &length), PSI_OK);
  // Twenty equal bytes name the same device, whatever follows.
  EXPECT_EQ(PSISendResp("GP1A2B3C\0trailing", "9100:\r\n", 7, reply.data(), &length), PSI_OK);
  EXPECT_EQ(PSISendResp("GP1A2B3D", "9100:\r\n", 7, reply.data(), &length), ERR_DEVICE_NOTFOUND);

  ASSERT_TRUE(sim_.removeDevice("GP1A2B3C"));
  sim_.clearRecords();
  EXPECT_TRUE(FindDevices().ids.empty());
  EXPECT_EQ(PSISendResp("GP1A2B3C", "9100:\r\n", 7, reply.data(), &length), ERR_DEVICE_NOTFOUND);
  EXPECT_TRUE(sim_.allRequests().empty() ||
              sim_.allRequests().back().command == "9007");
}

TEST_F(DiscoveryTest, AfterCleanupNothingIsKnownAndASecondCleanupDoesNothing) {
  Add("GP1A2B3C", "Office");
  Start();
  ASSERT_EQ(FindDevices().ids.size(), 1u);
  PSICleanup();
  PSICleanup();
  DeviceEntry entry{};
  EXPECT_EQ(PSIGetDevice("GP1A2B3C", &entry), 0);
  // Started again, the library knows nothing until it discovers.
  ASSERT_EQ(PSIInit(TRANSPORT_IP, 20), 0);
  EXPECT_EQ(PSIGetDevice("GP1A2B3C", &entry), 0);
}

TEST_F(DiscoveryTest, ListensUntilTwelveSecondsAfterTheLastAnswer) {
  // Requests go out at 0, 1 and 2 s. A server that answers each 16 s late is
  // missed when nothing else answers (listening ends at 12 s), and heard when
  // another server's answers, 8 s late, keep the listening open until 22 s.
  constexpr double kSlowerScale = 0.1;  // margins of 4 s and more (nominal): 0.4 s here
  auto lateFor = [](std::chrono::milliseconds delay) {
    qvrsim::Faults faults;
    faults.commands = {"9007"};
    faults.delay = delay;
    return faults;
  };
  Add("GP0000BB", "late", lateFor(std::chrono::milliseconds(16000)));
  sim_.setTimingScale(kSlowerScale);
  StartServer({"127.0.0.1"}, kSlowerScale);
  EXPECT_TRUE(FindDevices().ids.empty());

  Add("GP0000AA", "early", lateFor(std::chrono::milliseconds(8000)));
  const auto found = FindDevices();
  EXPECT_EQ(found.ids, (std::vector<std::string>{"GP0000AA", "GP0000BB"}));
  EXPECT_EQ(found.names, (std::vector<std::string>{"early", "late"}));
}

// Looking for one print server by its identifier: the search ends when it
// answers, with what was heard until then; without it, the search runs its
// full course.
TEST_F(DiscoveryTest, FindDevicesUntilEndsAsSoonAsTheWantedServerAnswers) {
  // At real timing, so that the repeat a second later shows whether the
  // search went on. Another server answers only 5 s late, and a second local
  // address reaches no server at all: neither may hold the search.
  qvrsim::Faults unheard;
  unheard.unheardFrom = {"127.0.0.2"};
  qvrsim::Faults late = unheard;
  late.commands = {"9007"};
  late.delay = std::chrono::milliseconds(5000);
  Add("GP1A2B3C", "Office", unheard);
  Add("GP0000BB", "late", late);
  sim_.setTimingScale(1.0);
  StartServer({"127.0.0.1", "127.0.0.2"}, 1.0);

  std::vector<char> ids(kPsiMaxDevices * kPsiTextSize), names(ids.size()),
      addresses(ids.size()), locals(ids.size());
  int count = -1;
  int calls = 0;
  const auto office = [&calls](const DeviceEntry& heard) {
    ++calls;
    return std::strncmp(heard.deviceId, "GP1A2B3C", kPsiTextSize) == 0;
  };
  EXPECT_EQ(PSIFindDevicesUntil(office, ids.data(), names.data(), addresses.data(),
                                locals.data(), &count),
            1);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(psitest::Slot(ids, 0), "GP1A2B3C");
  EXPECT_EQ(psitest::Slot(names, 0), "Office");
  EXPECT_EQ(psitest::Slot(locals, 0), "127.0.0.1");
  EXPECT_EQ(calls, 1) << "asked once for each server listed";
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9007"), 1)
      << "the repeat a second later never went out";
  // The table holds what was heard: the wanted server can be asked at once.
  std::vector<char> reply(kPsiReplyAreaSize);
  int length = 0;
  EXPECT_EQ(PSISendResp("GP1A2B3C", "9100:\r\n", 7, reply.data(), &length), PSI_OK);
  EXPECT_EQ(PSISendResp("GP0000BB", "9100:\r\n", 7, reply.data(), &length),
            ERR_DEVICE_NOTFOUND);
}

TEST_F(DiscoveryTest, FindDevicesUntilRunsItsFullCourseWhenTheWantedServerStaysSilent) {
  Add("GP1A2B3C", "Office");
  Add("GP0000BB", "Den");
  Start();
  std::vector<char> ids(kPsiMaxDevices * kPsiTextSize), names(ids.size()),
      addresses(ids.size()), locals(ids.size());
  int count = -1;
  const auto nobody = [](const DeviceEntry& heard) {
    return std::strncmp(heard.deviceId, "GP999999", kPsiTextSize) == 0;
  };
  EXPECT_EQ(PSIFindDevicesUntil(nobody, ids.data(), names.data(), addresses.data(),
                                locals.data(), &count),
            0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(psitest::Slot(ids, 0), "GP0000BB");
  EXPECT_EQ(psitest::Slot(ids, 1), "GP1A2B3C");
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9007"), 3) << "every request went out";
}

// Discovery's own figures, pinned at a tenth of real time: the request goes
// out three times, a second apart, and listening ends twelve seconds after
// the last answer (or after the start, when nothing answers) - not before,
// and not more than 5 % later.
class DiscoveryTimingTest : public DiscoveryTest {
 protected:
  static constexpr double kTimingScale = 0.1;
  static constexpr std::chrono::milliseconds kIdleEnd{12000};
  static constexpr std::chrono::milliseconds kRepeat{1000};
  void SetUp() override { sim_.setTimingScale(kTimingScale); }
  void Start() { StartServer({"127.0.0.1"}, kTimingScale); }
  static std::chrono::nanoseconds Scaled(std::chrono::milliseconds nominal) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(nominal * kTimingScale);
  }
};

TEST_F(DiscoveryTimingTest, EndsTwelveSecondsAfterTheLastAnswer) {
  struct Case {
    const char* what;
    bool answers;
    std::chrono::milliseconds delay;
  };
  Add("GP1A2B3C", "Office");
  Start();
  for (const Case c : {Case{"nothing answers", false, {}},
                       Case{"answers at once", true, {}},
                       Case{"answers 3 s late", true, std::chrono::milliseconds(3000)}}) {
    SCOPED_TRACE(c.what);
    qvrsim::Faults faults;
    faults.silentDiscovery = !c.answers;
    faults.commands = {"9007"};
    faults.delay = c.delay;
    ASSERT_TRUE(sim_.setFaults("GP1A2B3C", faults));
    sim_.clearRecords();
    const auto start = std::chrono::steady_clock::now();
    const auto found = FindDevices();
    const auto end = std::chrono::steady_clock::now();
    EXPECT_EQ(found.ids.size(), c.answers ? 1u : 0u);
    // The last answer leaves the server `delay` after the last request.
    auto lastAnswer = start;
    for (const auto& request : sim_.requests("GP1A2B3C")) {
      if (c.answers) lastAnswer = std::max(lastAnswer, request.received + Scaled(c.delay));
    }
    EXPECT_GE(end - lastAnswer, Scaled(kIdleEnd));
    EXPECT_LT(end - lastAnswer, Scaled(kIdleEnd) * 1.05);
  }
}

TEST_F(DiscoveryTimingTest, SendsTheRequestThreeTimesOneSecondApart) {
  Add("GP1A2B3C", "Office");
  Start();
  FindDevices();
  const auto requests = sim_.requests("GP1A2B3C");
  ASSERT_EQ(requests.size(), 3u);
  for (std::size_t i = 1; i < requests.size(); ++i) {
    const auto gap = requests[i].received - requests[i - 1].received;
    EXPECT_GE(gap, Scaled(kRepeat) * 0.9) << "request " << i;
    EXPECT_LT(gap, Scaled(kRepeat) * 1.1) << "request " << i;
  }
}

TEST_F(DiscoveryTest, ListsAtMost384Servers) {
  for (int i = 0; i < 385; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "GP%06X", 0xA00000 + i);
    Add(id, "many");
  }
  Start();
  const auto found = FindDevices();
  ASSERT_EQ(found.ids.size(), static_cast<std::size_t>(kPsiMaxDevices));
  EXPECT_TRUE(std::is_sorted(found.ids.begin(), found.ids.end()));
  EXPECT_EQ(std::set<std::string>(found.ids.begin(), found.ids.end()).size(), found.ids.size());
}

// A responder that never falls silent: it answers the first discovery
// request and then keeps sending the same answer every 20 ms until stopped.
class EndlessResponder {
 public:
  EndlessResponder() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~EndlessResponder() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  void Serve() {
    std::uint8_t answer[89] = {};
    std::memcpy(answer + 5, "GP777777", 8);
    std::memcpy(answer + 69, "chatty", 6);
    sockaddr_in peer{};
    bool known = false;
    while (!stop_) {
      pollfd entry{fd_, POLLIN, 0};
      if (poll(&entry, 1, 20) == 1) {
        std::uint8_t request[512];
        socklen_t length = sizeof peer;
        recvfrom(fd_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&peer), &length);
        known = true;
      }
      if (known) {
        sendto(fd_, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
      }
    }
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(DiscoveryDeadline, EndsAtTheDeadlineWhenAnswersNeverStop) {
  EndlessResponder responder;
  PsiSettings settings;
  settings.udpPort = responder.port();
  settings.broadcastAddress = "127.0.0.1";
  settings.localAddresses = {"127.0.0.1"};
  settings.timingScale = 0.05;  // 12 s idle end: 0.6 s; 40 s deadline: 2 s
  PSISetSettings(settings);
  ASSERT_EQ(PSIInit(TRANSPORT_IP, 20), 0);
  std::vector<DeviceEntry> results(kPsiMaxDevices);
  int count = 0;
  const auto start = std::chrono::steady_clock::now();
  // Cut off at the deadline the discovery counts as failed, but keeps what it heard.
  EXPECT_EQ(PSIUdpDiscover(results.data(), &count), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, PSIScaled(std::chrono::milliseconds(40000)));
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(results[0].deviceName, "chatty");
  PSICleanup();
  PSISetSettings(PsiSettings{});
}

TEST(PsiInit, ReportsUnofferedTransportsAndAcceptsIp) {
  EXPECT_EQ(PSIInit(TRANSPORT_IP, 20), 0);
  PSICleanup();
  EXPECT_EQ(PSIInit(TRANSPORT_IP | TRANSPORT_NETBIOS, 20), 0x14);
  PSICleanup();
  EXPECT_EQ(PSIInit(TRANSPORT_IPX, 20), 0x11);
  PSICleanup();
  PSICleanup();
}

}  // namespace
