#include "hostnet/windows_family.h"

#include <gtest/gtest.h>

#include "hostnet/fake_process.h"
#include "hostnet/fake_windows_services.h"

namespace hostnet {
namespace {

using namespace std::chrono_literals;
constexpr auto LM = RegistryRoot::LocalMachine;
constexpr auto CU = RegistryRoot::CurrentUser;

class WindowsFamilyTest : public ::testing::Test {
 protected:
  WindowsFamily Make(double timingScale = 1.0) {
    return WindowsFamily({&registry, &processes, &version, &shutdown, &files, "C:\\WINDOWS\\system32", timingScale});
  }
  void AddCard(const std::string& index, const std::string& service, bool hidden = false) {
    const std::string key = std::string(kNetworkCardsKey) + "\\" + index;
    registry.SetString(LM, key, "ServiceName", service);
    if (hidden) registry.SetDword(LM, key, "Hidden", 1);
  }
  void AddConnection(const std::string& service, const std::string& sub, const std::string& name) {
    registry.SetString(LM, std::string(kNetworkConnectionsKey) + service + "\\" + sub, "Name", name);
  }

  FakeRegistry registry;
  FakeProcessStarter processes;
  FakeVersionSource version;
  FakeShutdown shutdown;
  FakeFileProbe files;
};

TEST_F(WindowsFamilyTest, shouldListVisibleCardsAndTheirConnections) {
  AddCard("1", "{AAA}");
  AddCard("2", "{HIDDEN}", true);
  AddCard("3", "{BBB}");
  registry.CreateKey(LM, std::string(kNetworkCardsKey) + "\\4");  // no ServiceName: skipped
  AddConnection("{AAA}", "0", "Local Area Connection");
  AddConnection("{HIDDEN}", "0", "Hidden One");
  AddConnection("{BBB}", "0", "Wireless Network Connection");
  AddConnection("{BBB}", "1", "Second");
  auto windows = Make();

  std::vector<std::string> services;
  EXPECT_TRUE(windows.ListNetworkCardServices(services));
  EXPECT_EQ(services, (std::vector<std::string>{"{AAA}", "{BBB}"}));

  std::vector<std::string> names{"kept"};
  EXPECT_TRUE(windows.ListConnectionNames(names));
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "Local Area Connection", "Wireless Network Connection", "Second"}));
}

TEST_F(WindowsFamilyTest, shouldFailToListCardsWithoutTheirKeyAndSwitchNothing) {
  auto windows = Make();
  std::vector<std::string> services, names;
  EXPECT_FALSE(windows.ListNetworkCardServices(services));
  EXPECT_TRUE(windows.ListConnectionNames(names));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(windows.SwitchConnectionsToDhcp());
  EXPECT_TRUE(processes.Started().empty());
}

TEST_F(WindowsFamilyTest, shouldStartOneNetshPerConnectionWithTheNameInOnePiece) {
  AddCard("1", "{AAA}");
  AddConnection("{AAA}", "0", "Local Area Connection 2");
  AddConnection("{AAA}", "1", "Say \"hi\" & calc");
  auto windows = Make();
  EXPECT_TRUE(windows.SwitchConnectionsToDhcp());
  const auto started = processes.Started();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].program, "C:\\WINDOWS\\system32\\netsh.exe");
  EXPECT_EQ(started[0].arguments,
            (std::vector<std::string>{"interface", "ip", "set", "address", "Local Area Connection 2", "source=dhcp"}));
  EXPECT_EQ(started[0].windowsCommandLine,
            "netsh.exe interface ip set address \"Local Area Connection 2\" source=dhcp");
  EXPECT_EQ(started[1].arguments[4], "Say \"hi\" & calc");
  EXPECT_EQ(started[1].windowsCommandLine,
            "netsh.exe interface ip set address \"Say \\\"hi\\\" & calc\" source=dhcp");
}

TEST_F(WindowsFamilyTest, shouldKillAHangingNetshAtTheScaledTwoMinutesAndFail) {
  AddCard("1", "{AAA}");
  AddConnection("{AAA}", "0", "Fine");
  AddConnection("{AAA}", "1", "Hangs");
  processes.SetRule([](const ProcessLaunch& launch) {
    FakeProgram p;
    p.runTime = launch.arguments[4] == "Hangs" ? FakeProgram::kForever : 10ms;
    return p;
  });
  auto windows = Make(0.005);  // 120 s become 0.6 s
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(windows.SwitchConnectionsToDhcp());
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 600ms);
  ASSERT_EQ(processes.Killed().size(), 1u);
  EXPECT_EQ(processes.Killed()[0].arguments[4], "Hangs");
}

TEST_F(WindowsFamilyTest, shouldFailWhenNetshCannotStartAndStartNoFurther) {
  AddCard("1", "{AAA}");
  for (const char* sub : {"0", "1", "2"}) AddConnection("{AAA}", sub, std::string("C") + sub);
  processes.SetRule([](const ProcessLaunch& launch) {
    FakeProgram p;
    p.failsToStart = launch.arguments[4] == "C1";
    return p;
  });
  EXPECT_FALSE(Make().SwitchConnectionsToDhcp());
  ASSERT_EQ(processes.Started().size(), 1u);
  EXPECT_EQ(processes.Started()[0].arguments[4], "C0");
}

TEST_F(WindowsFamilyTest, shouldIgnoreNetshExitCodes) {
  AddCard("1", "{AAA}");
  AddConnection("{AAA}", "0", "LAN");
  processes.SetRule([](const ProcessLaunch&) { return FakeProgram{false, 1, 0ms, ""}; });
  EXPECT_TRUE(Make().SwitchConnectionsToDhcp());
}

TEST_F(WindowsFamilyTest, shouldResetFixedAddressesAndLeaveTheOthers) {
  const std::string net = kNetTransKey;
  registry.SetString(LM, net + "\\0000", "IPAddress", "0.0.0.0");
  registry.SetString(LM, net + "\\0000", "IPMask", "255.0.0.0");
  registry.SetString(LM, net + "\\0001", "IPAddress", "192.168.0.10");
  registry.SetString(LM, net + "\\0001", "IPMask", "255.255.255.0");
  registry.SetString(LM, net + "\\0002", "DriverDesc", "no address here");
  auto windows = Make();
  EXPECT_TRUE(windows.ClearStaticAddresses9x());
  EXPECT_EQ(registry.StoredString(LM, net + "\\0000", "IPMask"), "255.0.0.0");
  EXPECT_EQ(registry.ReadString(LM, net + "\\0001", "IPAddress", 128), "0.0.0.0");
  EXPECT_EQ(registry.ReadString(LM, net + "\\0001", "IPMask", 128), "0.0.0.0");
  EXPECT_FALSE(registry.HasValue(LM, net + "\\0002", "IPAddress"));
  EXPECT_EQ(registry.WriteCount(), 2);
}

TEST_F(WindowsFamilyTest, shouldNotResetWithoutWriteAccessToNetTrans) {
  registry.SetString(LM, std::string(kNetTransKey) + "\\0000", "IPAddress", "10.1.1.1");
  registry.DenyOpen(LM, kNetTransKey, true);
  EXPECT_FALSE(Make().ClearStaticAddresses9x());
  EXPECT_EQ(registry.WriteCount(), 0);
}

TEST_F(WindowsFamilyTest, shouldWriteTheRestartEntryAndRestart) {
  struct Case {
    const char* what;
    std::string startDirectory;
    bool programBeside;
    std::string entry;
  };
  const Case cases[] = {
      {"program in the start directory", "C:\\Program Files\\Skyvale", true,
       "\"C:\\Program Files\\Skyvale\\Skyvale.exe\""},
      {"started from the CD root", "D:\\", false, "\"D:\\Utility\\Utility\\WIN98_ME\\Skyvale.exe\""},
      {"CD folder without a backslash", "E:\\cd", false, "\"E:\\cd\\Utility\\Utility\\WIN98_ME\\Skyvale.exe\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRegistry reg;
    FakeFileProbe probe;
    FakeShutdown off;
    reg.CreateKey(CU, kRunOnceKey);
    if (c.programBeside) probe.files.insert(JoinWindowsPath(c.startDirectory, "Skyvale.exe"));
    WindowsFamily windows({&reg, &processes, &version, &off, &probe, "C:\\WINDOWS\\SYSTEM", 1.0});
    windows.ScheduleRestartAndReboot(c.startDirectory);
    EXPECT_EQ(reg.StoredString(CU, kRunOnceKey, "Setup"), c.entry);
    EXPECT_EQ(off.rebootCalls, 1);
  }
}

TEST_F(WindowsFamilyTest, shouldRestartEvenWhenRunOnceDoesNotOpen) {
  Make().ScheduleRestartAndReboot("C:\\x");
  EXPECT_EQ(shutdown.rebootCalls, 1);
  EXPECT_EQ(registry.WriteCount(), 0);
}

TEST_F(WindowsFamilyTest, shouldFindThePrintMonitorOnlyWithItsValueAndItsFile) {
  struct Case {
    const char* what;
    std::optional<std::string> driver;
    bool dllPresent;
    bool installed;
  };
  const Case cases[] = {
      {"registered and present", "lanspoold.dll", true, true},
      {"registered, file missing", "lanspoold.dll", false, false},
      {"other case in the value", "LANSPOOLD.DLL", true, false},
      {"no value", std::nullopt, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRegistry reg;
    FakeFileProbe probe;
    if (c.driver) reg.SetString(LM, "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Orvane Print Server", "Driver", *c.driver);
    if (c.dllPresent) probe.files.insert("C:\\WINDOWS\\SYSTEM\\lanspoold.dll");
    EXPECT_EQ(IsPrintMonitorInstalled(reg, probe, "C:\\WINDOWS\\SYSTEM"), c.installed);
  }
}

}  // namespace
}  // namespace hostnet
