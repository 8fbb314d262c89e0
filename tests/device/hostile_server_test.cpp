// The device layer, the protocol library beneath it and skyvale-cli above it
// against a test print server that misbehaves on purpose. Whatever the
// server sends, every case must end with a clear result code (and, where
// the command line reaches it, a clear message), write nothing outside the
// caller's areas, never report success for a reply that was not whole and
// good, and keep the protocol's deadline: a print server that never gives a
// usable reply is given up at 40 s (scaled), not later.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/run.h"
#include "device/device_commands.h"
#include "psi/psi.h"
#include "qvrsim/qvrsim.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kId = "GP1A2B3C";
// The protocol's own figures, as its description gives them.
constexpr std::chrono::milliseconds kDeadline{40000};
constexpr std::chrono::milliseconds kApplyPauseNominal{5000};

struct CliResult {
  int code = -1;
  std::string out, err;
};

// Bytes laid out as [guard][area][guard], guards and area filled with a
// pattern no reply carries, so that any byte written outside the area (or
// into it without success) shows.
class GuardedBytes {
 public:
  static constexpr std::size_t kGuard = 4096;
  static constexpr char kFill = '\xA5';

  explicit GuardedBytes(std::size_t areaSize)
      : size_(areaSize), bytes_(kGuard + areaSize + kGuard, kFill) {}
  char* area() { return bytes_.data() + kGuard; }
  std::string areaText(std::size_t length) const {
    return std::string(bytes_.data() + kGuard, std::min(length, size_));
  }
  // The offset (from the area's start) of the first guard byte written, or
  // nothing.
  std::optional<std::ptrdiff_t> touchedGuard() const {
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      const bool inArea = i >= kGuard && i < kGuard + size_;
      if (!inArea && bytes_[i] != kFill) {
        return static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(kGuard);
      }
    }
    return std::nullopt;
  }
  bool areaUntouched() const {
    return std::all_of(bytes_.begin() + kGuard, bytes_.begin() + kGuard + size_,
                       [](char c) { return c == kFill; });
  }

 private:
  std::size_t size_;
  std::vector<char> bytes_;
};

// Text a terminal shows as it stands: printable ASCII and line feeds only.
bool PrintableOnly(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '\n' || (byte >= 0x20 && byte < 0x7F);
  });
}

class HostileServerTest : public ::testing::Test {
 protected:
  // 40 s become 2 s, the 12 s of quiet that end a search 0.6 s.
  static constexpr double kScale = 0.05;

  void SetUp() override { sim_.setTimingScale(kScale); }
  void TearDown() override {
    PSICleanup();
    sim_.stop();
    PSISetSettings(PsiSettings{});
  }

  void Start(std::vector<qvrsim::DeviceSetup> devices) {
    for (auto& device : devices) ASSERT_TRUE(sim_.addDevice(std::move(device)));
    std::string error;
    ASSERT_TRUE(sim_.start(&error)) << error;
    settings_.udpPort = sim_.port();
    settings_.broadcastAddress = "127.0.0.1";
    settings_.localAddresses = {"127.0.0.1"};
    settings_.timingScale = kScale;
    StartLibrary();
  }
  void StartLibrary() {
    PSISetSettings(settings_);
    ASSERT_EQ(PSIInit(TRANSPORT_IP, 20), 0);
  }
  // Puts `id` into the device table, as a search does, without listening on.
  void FindQuickly(const std::string& id) {
    std::vector<char> slots(kPsiMaxDevices * kPsiTextSize);
    int count = 0;
    const auto isIt = [&id](const DeviceEntry& heard) {
      return std::strncmp(heard.deviceId, id.c_str(), kPsiTextSize) == 0;
    };
    ASSERT_EQ(PSIFindDevicesUntil(isIt, slots.data(), slots.data(), slots.data(), slots.data(),
                                  &count),
              1)
        << id;
  }

  // skyvale-cli in this process, pointed at the server. It starts and stops
  // the library itself; the library is started again for the test after it.
  CliResult Cli(std::vector<std::string> args, double timingScale = kScale) {
    PSICleanup();
    for (const std::string& option :
         {std::string("--port"), std::to_string(sim_.port()), std::string("--broadcast"),
          std::string("127.0.0.1"), std::string("--local-address"), std::string("127.0.0.1"),
          std::string("--timing-scale"), std::to_string(timingScale)}) {
      args.push_back(option);
    }
    std::vector<const char*> argv = {"skyvale-cli"};
    for (const auto& arg : args) argv.push_back(arg.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    cli::CliIo io{in, out, err};
    CliResult result;
    result.code = cli::RunCli(static_cast<int>(argv.size()), argv.data(), io);
    result.out = out.str();
    result.err = err.str();
    StartLibrary();
    return result;
  }

  int Requests(const std::string& command) const { return sim_.requestCount(kId, command); }
  static Clock::duration Scaled(std::chrono::milliseconds nominal) {
    return std::chrono::duration_cast<Clock::duration>(nominal * kScale);
  }

  qvrsim::Simulator sim_;
  PsiSettings settings_;
};

// --- replies --------------------------------------------------------------

enum class Ends {
  kWithTheFourthSending,  // every sending is answered badly at once
  kAtTheDeadline,         // no usable reply ever comes; given up at 40 s
};

struct ReplyCase {
  const char* what;
  std::size_t payload;  // reply payload bytes per datagram
  // Sets the fault; `datagrams` is how many datagrams the clean reply has.
  std::function<void(qvrsim::Faults&, int datagrams)> fault;
  Ends ends;
  bool faultIsInTheReply;  // false: the device itself always sends it so
};

const ReplyCase kReplyCases[] = {
    {"status byte not 0", 64, [](auto& f, int) { f.status = 1; },
     Ends::kWithTheFourthSending, true},
    {"reply longer than any reply area", 3000,
     [](auto& f, int) { f.oversizeReplyBytes = kPsiReplyAreaSize + 1000; },
     Ends::kWithTheFourthSending, true},
    {"datagrams longer than 3072 bytes", 3100,
     [](auto& f, int) { f.oversizeReplyBytes = 4000; }, Ends::kWithTheFourthSending, false},
    {"a datagram lost", 64, [](auto& f, int) { f.loseDatagram = 2; },
     Ends::kWithTheFourthSending, true},
    {"a datagram twice", 64, [](auto& f, int) { f.duplicateDatagram = 1; },
     Ends::kWithTheFourthSending, true},
    {"a datagram cut inside its header", 64, [](auto& f, int) { f.cutDatagram = 2; },
     Ends::kWithTheFourthSending, true},
    {"a datagram cut inside its payload", 64,
     [](auto& f, int) {
       f.cutDatagram = 1;
       f.cutDatagramTo = 20;
     },
     Ends::kWithTheFourthSending, true},
    {"datagrams out of order", 64, [](auto& f, int) { f.reorderDatagram = 1; },
     Ends::kWithTheFourthSending, true},
    {"the last two datagrams out of order", 64,
     [](auto& f, int datagrams) { f.reorderDatagram = datagrams - 1; },
     Ends::kWithTheFourthSending, true},
    {"a datagram numbered as if one were skipped", 64,
     [](auto& f, int) { f.misnumberDatagram = 1; }, Ends::kWithTheFourthSending, true},
    {"one datagram that says more follow", 3000, [](auto& f, int) { f.misnumberDatagram = 1; },
     Ends::kWithTheFourthSending, true},
    {"the last datagram says more follow", 64,
     [](auto& f, int datagrams) { f.misnumberDatagram = datagrams; }, Ends::kAtTheDeadline,
     true},
    {"silence", 64, [](auto& f, int) { f.silent = true; }, Ends::kAtTheDeadline, true},
};

class HostileReplyTest : public HostileServerTest {
 protected:
  void SetUp() override {
    HostileServerTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Start({qvrsim::DeviceSetup::make(kId, "Office")}));
    FindQuickly(kId);
    // The reply the server gives when it behaves.
    int length = 0;
    ASSERT_EQ(SendDeviceRequest(kId, kReadSettingsRequest, clean_.area(), &length), COMMAND_OK);
    cleanLength_ = static_cast<std::size_t>(length);
    ASSERT_GT(cleanLength_, 3u * 64) << "a reply of several datagrams";
  }

  // Applies the case's fault to that many replies (-1: all of them).
  void Misbehave(const ReplyCase& c, int faultyReplies) {
    const int datagrams = static_cast<int>((cleanLength_ + c.payload - 1) / c.payload);
    qvrsim::Faults faults;
    c.fault(faults, datagrams);
    faults.commands = {"9100"};
    faults.faultyReplies = faultyReplies;
    ASSERT_TRUE(sim_.updateDevice(kId, [&](qvrsim::DeviceSetup& device) {
      device.replyDatagramPayload = c.payload;
    }));
    ASSERT_TRUE(sim_.setFaults(kId, faults));
    sim_.clearRecords();
  }

  GuardedBytes clean_{kReplyBufferSize};
  std::size_t cleanLength_ = 0;
};

TEST_F(HostileReplyTest, FailsClearlyInTimeAndWritesNothing) {
  for (const ReplyCase& c : kReplyCases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Misbehave(c, -1));
    GuardedBytes reply(kReplyBufferSize);
    int length = -1;
    const auto start = Clock::now();
    EXPECT_EQ(SendDeviceRequest(kId, kReadSettingsRequest, reply.area(), &length),
              COMMAND_FAILED);
    const auto elapsed = Clock::now() - start;

    EXPECT_EQ(reply.touchedGuard(), std::nullopt);
    EXPECT_TRUE(reply.areaUntouched()) << "no part of a failed reply is handed over";
    EXPECT_EQ(length, 0);
    if (c.ends == Ends::kAtTheDeadline) {
      EXPECT_GE(elapsed, Scaled(kDeadline));
      EXPECT_LE(elapsed, Scaled(kDeadline) * 1.01);
      // 9 s and 14 s of waiting, then the third sending is cut short.
      EXPECT_EQ(Requests("9100"), 3);
    } else {
      EXPECT_LT(elapsed, Scaled(kDeadline) / 2);
      EXPECT_TRUE(sim_.waitForRequests(kId, "9100", 4, 5s));
      EXPECT_EQ(Requests("9100"), 4);
    }

    // The command line says who failed to give what, in one line.
    const CliResult cli = Cli({"show", kId});
    EXPECT_EQ(cli.code, cli::kExitNoAnswer);
    EXPECT_EQ(cli.err,
              "skyvale-cli: print server GP1A2B3C (Office) did not answer the request for its "
              "settings\n");
    EXPECT_EQ(cli.out, "");
    FindQuickly(kId);
  }
}

TEST_F(HostileReplyTest, TakesTheWholeReplyWhenOnlyTheFirstWasFaulty) {
  for (const ReplyCase& c : kReplyCases) {
    if (!c.faultIsInTheReply) continue;
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Misbehave(c, 1));
    GuardedBytes reply(kReplyBufferSize);
    int length = -1;
    ASSERT_EQ(SendDeviceRequest(kId, kReadSettingsRequest, reply.area(), &length), COMMAND_OK);
    EXPECT_EQ(static_cast<std::size_t>(length), cleanLength_);
    EXPECT_EQ(reply.areaText(cleanLength_), clean_.areaText(cleanLength_));
    EXPECT_EQ(reply.touchedGuard(), std::nullopt);
    EXPECT_EQ(Requests("9100"), 2);
  }
}

TEST_F(HostileReplyTest, TakesAReplyThatFillsTheAreaExactlyButNotOneByteMore) {
  struct Case {
    std::size_t bytes;
    int result;
  };
  ASSERT_TRUE(sim_.updateDevice(
      kId, [](qvrsim::DeviceSetup& device) { device.replyDatagramPayload = 3000; }));
  for (const Case c : {Case{kReplyBufferSize, COMMAND_OK},
                       Case{kReplyBufferSize + 1, COMMAND_FAILED}}) {
    SCOPED_TRACE(c.bytes);
    qvrsim::Faults padded;
    padded.oversizeReplyBytes = c.bytes;
    ASSERT_TRUE(sim_.setFaults(kId, padded));
    GuardedBytes reply(kReplyBufferSize);
    int length = -1;
    EXPECT_EQ(SendDeviceRequest(kId, kReadSettingsRequest, reply.area(), &length), c.result);
    EXPECT_EQ(reply.touchedGuard(), std::nullopt);
    if (c.result == COMMAND_OK) {
      EXPECT_EQ(static_cast<std::size_t>(length), c.bytes);
      EXPECT_EQ(reply.areaText(cleanLength_ - 2), clean_.areaText(cleanLength_ - 2))
          << "the padding follows the settings";
    } else {
      EXPECT_TRUE(reply.areaUntouched());
    }
  }
}

// --- writes -----------------------------------------------------------------

TEST_F(HostileServerTest, AWriteFailsWithoutApplyingWhenTheServerRefusesOrVanishes) {
  struct Case {
    const char* id;
    const char* what;
    std::function<void(qvrsim::Simulator&, const std::string& id)> misbehave;
    Ends ends;
  };
  const Case cases[] = {
      {"GP1A2B3C", "refuses every write",
       [](qvrsim::Simulator& sim, const std::string& id) {
         qvrsim::Faults refuse;
         refuse.refuseWrites = true;
         sim.setFaults(id, refuse);
       },
       Ends::kWithTheFourthSending},
      {"GP00FFEE", "gone since the search",
       [](qvrsim::Simulator& sim, const std::string& id) { sim.removeDevice(id); },
       Ends::kAtTheDeadline},
  };
  ASSERT_NO_FATAL_FAILURE(Start({qvrsim::DeviceSetup::make("GP1A2B3C", "Office"),
                                 qvrsim::DeviceSetup::make("GP00FFEE", "Den")}));
  std::vector<std::string> ids, names, addresses, models;
  ASSERT_TRUE(ListPrintServers(ids, names, addresses, models));
  ASSERT_EQ(ids.size(), 2u);
  DeviceConfig wanted;
  wanted.ssid = "HomeNet";
  wanted.securityMode = kSecurityWpaPsk;
  wanted.keyLength = 32;
  wanted.wpaPassphrase = "correct horse";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = sim_.settings(c.id);
    c.misbehave(sim_, c.id);
    sim_.clearRecords();

    const auto start = Clock::now();
    EXPECT_EQ(WriteWirelessConfig(c.id, wanted), COMMAND_FAILED);
    const auto elapsed = Clock::now() - start;
    if (c.ends == Ends::kAtTheDeadline) {
      EXPECT_GE(elapsed, Scaled(kDeadline));
      EXPECT_LE(elapsed, Scaled(kDeadline) * 1.01);
    } else {
      EXPECT_LT(elapsed, Scaled(kDeadline) / 2);
      EXPECT_TRUE(sim_.waitForRequests(c.id, "9204", 4, 5s));
      EXPECT_EQ(sim_.settings(c.id), before) << "nothing of a refused write is kept";
    }
    // Recorded whatever they addressed, so a request to the vanished server counts too.
    const auto requests = sim_.allRequests();
    EXPECT_GE(std::count_if(requests.begin(), requests.end(),
                            [](const auto& r) { return r.command == "9204"; }),
              3);
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& r) { return r.command == "9201"; }),
              0)
        << "settings that were not written are not applied";
  }
}

// --- the search ---------------------------------------------------------------

TEST_F(HostileServerTest, ListsAt384ServersAndWritesNothingBeyondTheLists) {
  constexpr int kServers = 400;
  std::vector<qvrsim::DeviceSetup> devices;
  for (int i = 0; i < kServers; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "GP%06X", 0xB00000 + i);
    devices.push_back(qvrsim::DeviceSetup::make(id, "many"));
  }
  ASSERT_NO_FATAL_FAILURE(Start(std::move(devices)));
  constexpr std::size_t kListBytes = std::size_t{kPsiMaxDevices} * kPsiTextSize;
  GuardedBytes ids(kListBytes), names(kListBytes), addresses(kListBytes), locals(kListBytes);
  int count = -1;
  ASSERT_EQ(PSIFindDevices(ids.area(), names.area(), addresses.area(), locals.area(), &count), 0);
  EXPECT_EQ(count, kPsiMaxDevices);
  for (const GuardedBytes* list : {&ids, &names, &addresses, &locals}) {
    EXPECT_EQ(list->touchedGuard(), std::nullopt);
  }
  std::set<std::string> listed;
  for (int i = 0; i < count; ++i) {
    const char* slot = ids.area() + i * kPsiTextSize;
    listed.insert(std::string(slot, strnlen(slot, kPsiTextSize)));
  }
  EXPECT_EQ(listed.size(), static_cast<std::size_t>(kPsiMaxDevices)) << "each listed once";
  // Every one listed can be asked.
  DeviceConfig config;
  EXPECT_EQ(ReadDeviceConfig(*listed.rbegin(), config), COMMAND_OK);

  const CliResult cli = Cli({"discover", "--json"});
  ASSERT_EQ(cli.code, cli::kExitOk) << cli.err;
  EXPECT_EQ(nlohmann::json::parse(cli.out).size(), static_cast<std::size_t>(kPsiMaxDevices));
}

TEST_F(HostileServerTest, IgnoresAnAnswerLongerThanTheReceiveArea) {
  auto tooLong = qvrsim::DeviceSetup::make("GP111111", "too long");
  tooLong.faults.discoveryFault = qvrsim::DiscoveryFault::Oversized;
  ASSERT_NO_FATAL_FAILURE(Start({tooLong, qvrsim::DeviceSetup::make("GP222222", "good")}));
  std::vector<std::string> ids, names, addresses, models;
  ASSERT_TRUE(ListPrintServers(ids, names, addresses, models));
  EXPECT_EQ(ids, std::vector<std::string>{"GP222222"});

  const CliResult cli = Cli({"show", "GP111111"});
  EXPECT_EQ(cli.code, cli::kExitNotFound);
  EXPECT_EQ(cli.err,
            "skyvale-cli: no print server 'GP111111' answered the search (1 other answered)\n");
}

TEST_F(HostileServerTest, CarriesNamesWithControlBytesWholeAndNeverPrintsThemRaw) {
  // An escape sequence, a bell, bytes that are not UTF-8, and a name that
  // fills its whole 20-byte field without a terminator.
  const std::string hostile = "\x1b[2J\x07" "Bad\xff\xfe\x9b";
  const std::string full = "ABCDEFGHIJKLMNOPQRST";
  ASSERT_NO_FATAL_FAILURE(Start({qvrsim::DeviceSetup::make(kId, hostile),
                                 qvrsim::DeviceSetup::make("GP00FFEE", full)}));
  std::vector<std::string> ids, names, addresses, models;
  ASSERT_TRUE(ListPrintServers(ids, names, addresses, models));
  EXPECT_EQ(ids, (std::vector<std::string>{"GP00FFEE", kId}));
  EXPECT_EQ(names, (std::vector<std::string>{full, hostile}));

  const CliResult table = Cli({"discover"});
  ASSERT_EQ(table.code, cli::kExitOk) << table.err;
  EXPECT_TRUE(PrintableOnly(table.out)) << table.out;
  EXPECT_NE(table.out.find("\\x1B[2J\\x07Bad\\xFF\\xFE\\x9B"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find(full + "  "), std::string::npos) << table.out;

  const CliResult json = Cli({"discover", "--json"});
  ASSERT_EQ(json.code, cli::kExitOk) << json.err;
  const auto list = nlohmann::json::parse(json.out);  // valid UTF-8, or this throws
  ASSERT_EQ(list.size(), 2u);
  const std::string name = list[1]["name"];
  EXPECT_EQ(name.substr(0, 8), "\x1b[2J\x07" "Bad") << "control characters escaped by JSON";
  EXPECT_NE(name.find("\xef\xbf\xbd"), std::string::npos) << "invalid bytes as U+FFFD";

  // The settings reply carries the same name.
  const CliResult shown = Cli({"show", kId});
  ASSERT_EQ(shown.code, cli::kExitOk) << shown.err;
  EXPECT_TRUE(PrintableOnly(shown.out)) << shown.out;
  EXPECT_NE(shown.out.find("\\x1B[2J\\x07Bad\\xFF\\xFE\\x9B"), std::string::npos) << shown.out;
}

TEST_F(HostileServerTest, ASearchThatNobodyAnswersEndsTwelveSecondsLater) {
  // A server named by its identifier ends the search when it answers; when
  // it does not answer, the command still listens the whole search out.
  auto silent = qvrsim::DeviceSetup::make(kId, "Office");
  silent.faults.silentDiscovery = true;
  ASSERT_NO_FATAL_FAILURE(Start({silent}));
  // The whole command is timed, start and end of the library included, so
  // the search is slowed to 3 s: 5 % of it then leaves room for that work,
  // even under a sanitizer, and still tells 12 s from 13 s (one more repeat).
  constexpr double kSearchScale = 0.25;
  const auto search = std::chrono::duration_cast<Clock::duration>(12000ms * kSearchScale);
  const auto start = Clock::now();
  const CliResult cli = Cli({"show", kId}, kSearchScale);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(cli.code, cli::kExitNotFound);
  EXPECT_EQ(cli.err,
            "skyvale-cli: no print server 'GP1A2B3C' answered the search (none answered)\n");
  EXPECT_GE(elapsed, search);
  EXPECT_LT(elapsed, search * 1.05);
}

// --- the commands' own pauses -------------------------------------------------

TEST_F(HostileServerTest, ApplyingPausesFiveSecondsEvenWhenTheServerAnswersAtOnce) {
  constexpr double kPauseScale = 0.1;  // 500 ms
  ASSERT_NO_FATAL_FAILURE(Start({qvrsim::DeviceSetup::make(kId, "Office")}));
  FindQuickly(kId);
  PsiSettings slower = settings_;
  slower.timingScale = kPauseScale;
  PSISetSettings(slower);
  const auto start = Clock::now();
  ASSERT_EQ(ApplyDeviceConfig(kId), COMMAND_OK);
  const auto elapsed = Clock::now() - start;
  const auto pause = std::chrono::duration_cast<Clock::duration>(kApplyPauseNominal * kPauseScale);
  EXPECT_GE(elapsed, pause);
  EXPECT_LT(elapsed, pause * 1.05);
  EXPECT_EQ(Requests("9201"), 1);
}

}  // namespace
