#include "hostnet/linux_host_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "hostnet/fake_process.h"
#include "hostnet/fake_windows_services.h"

namespace hostnet {
namespace {

using namespace std::chrono_literals;

// A NetworkManager that answers nmcli from a table; programs not in the
// table fail to start (as on a machine without them).
class FakeNmcli {
 public:
  std::map<std::string, FakeProgram> commands;

  FakeProcessStarter::Rule Rule() {
    return [this](const ProcessLaunch& launch) {
      const auto it = commands.find(JoinedCommand(launch));
      if (it != commands.end()) return it->second;
      FakeProgram missing;
      missing.failsToStart = true;
      return missing;
    };
  }
  void Answer(const std::string& command, std::string output, int status = 0) {
    commands[command] = FakeProgram{false, status, 0ms, std::move(output)};
  }
  void Runs(const std::string& command, int status = 0, std::chrono::milliseconds runTime = 0ms) {
    commands[command] = FakeProgram{false, status, runTime, ""};
  }
};

// Program and arguments of started processes.
using Argvs = std::vector<std::vector<std::string>>;

// What switching one NetworkManager connection to DHCP runs, and what renewing its lease runs.
Argvs SwitchOf(const std::string& uuid, const std::string& device) {
  return {{"nmcli", "connection", "modify", "uuid", uuid, "ipv4.method", "auto", "ipv4.addresses", "", "ipv4.gateway",
           ""},
          {"nmcli", "connection", "up", "uuid", uuid, "ifname", device}};
}
Argvs RenewalOf(const std::string& uuid, const std::string& device) {
  return {{"nmcli", "connection", "down", "uuid", uuid}, {"nmcli", "connection", "up", "uuid", uuid, "ifname", device}};
}
Argvs Joined(std::initializer_list<Argvs> groups) {
  Argvs all;
  for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
  return all;
}
Argvs SortedCopy(Argvs argvs) {
  std::sort(argvs.begin(), argvs.end());
  return argvs;
}

class LinuxHostNetworkTest : public ::testing::Test {
 protected:
  LinuxHostNetworkTest() : starter(nm.Rule()) {}

  LinuxHostNetwork Make(std::vector<InterfaceAddress> interfaces = {}, std::vector<std::string> up = {}) {
    LinuxHostNetworkOptions options;
    options.timingScale = 0.005;
    options.processStarter = &starter;
    options.files = &files;
    options.readInterfaces = [interfaces](std::vector<InterfaceAddress>& out, std::string&) {
      out = interfaces;
      return true;
    };
    options.upInterfaceNames = [up] { return up; };
    return LinuxHostNetwork(options);
  }
  std::vector<std::string> StartedCommands() const {
    std::vector<std::string> out;
    for (const auto& s : starter.Started()) out.push_back(JoinedCommand(s));
    return out;
  }
  std::vector<std::string> DhclientCommands() const {
    std::vector<std::string> out;
    for (const auto& c : StartedCommands()) {
      if (c.rfind("/sbin/dhclient", 0) == 0) out.push_back(c);
    }
    return out;
  }
  static bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
  static bool IsQuery(const ProcessLaunch& launch) {
    return launch.program == "nmcli" && !launch.arguments.empty() &&
           (launch.arguments[0] == "-t" || launch.arguments[0] == "-g");
  }
  // NetworkManager runs (and nothing else was set up before); `devices` is
  // its "device status" answer and `methods` the ipv4.method of each
  // connection by UUID. Other queries fail, as nmcli does for a UUID it does
  // not know. Every change starts and ends with 0 unless it is one of
  // `failing` (ends with 1), so nothing the code tries goes unseen.
  void GivenNetworkManager(const std::string& devices, const std::map<std::string, std::string>& methods,
                           const std::vector<std::string>& failing = {}) {
    nm.commands.clear();
    nm.Answer("nmcli -t -f RUNNING general", "running\n");
    nm.Answer("nmcli -t -f DEVICE,TYPE,STATE,CON-UUID device status", devices);
    for (const auto& [uuid, method] : methods) {
      nm.Answer("nmcli -g ipv4.method connection show uuid " + uuid, method + "\n");
    }
    for (const auto& command : failing) nm.Runs(command, 1);
    starter.SetRule([rule = nm.Rule()](const ProcessLaunch& launch) {
      FakeProgram p = rule(launch);
      if (p.failsToStart) p = FakeProgram{false, IsQuery(launch) ? 10 : 0, 0ms, ""};
      return p;
    });
  }
  // Program and arguments of everything started from the `from`th start on
  // that is not a query, sorted (the chains run in parallel).
  Argvs Changes(std::size_t from = 0) const {
    Argvs out;
    const auto started = starter.Started();
    for (std::size_t i = from; i < started.size(); ++i) {
      if (IsQuery(started[i])) continue;
      std::vector<std::string> argv{started[i].program};
      argv.insert(argv.end(), started[i].arguments.begin(), started[i].arguments.end());
      out.push_back(std::move(argv));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  FakeNmcli nm;
  FakeProcessStarter starter;
  FakeFileProbe files;
};

TEST_F(LinuxHostNetworkTest, shouldCallFixedOnlyTheCardsNetworkManagerHoldsWithAManualMethod) {
  GivenNetworkManager(
      "eth0:ethernet:connected:u-eth0\n"
      "wlan0:wifi:connecting (getting IP configuration):u-wlan0\n"
      "eth1:ethernet:connected (externally):u-eth1\n"  // set up by something else
      "wlan1:wifi:connected:u-hotspot\n"
      "br0:bridge:connected:u-br0\n"
      "eth2:ethernet:unmanaged:\n"
      "lo:loopback:connected (externally):lo\n",
      {{"u-eth0", "manual"}, {"u-wlan0", "auto"}, {"u-hotspot", "shared"}, {"u-eth1", "manual"}, {"u-br0", "manual"}});
  auto host = Make({{"eth0", "192.168.7.20", "255.255.255.0"},
                    {"wlan0", "0.0.0.0", "0.0.0.0"},
                    {"eth1", "10.1.2.3", "255.255.0.0"},
                    {"wlan1", "10.42.0.1", "255.255.255.0"},
                    {"br0", "172.17.0.1", "255.255.0.0"},
                    {"eth2", "10.9.9.9", "255.0.0.0"},
                    {"tun9", "10.8.0.2", "255.255.255.255"}});
  AdapterList adapters{{"stale", true, "1.1.1.1", "255.0.0.0"}};
  std::string error;
  ASSERT_TRUE(host.RefreshAdapterList(adapters, error));
  EXPECT_EQ(adapters, (AdapterList{{"eth0", false, "192.168.7.20", "255.255.255.0"},
                                   {"wlan0", true, "0.0.0.0", "0.0.0.0"},
                                   {"eth1", true, "10.1.2.3", "255.255.0.0"},
                                   {"wlan1", true, "10.42.0.1", "255.255.255.0"},
                                   {"br0", true, "172.17.0.1", "255.255.0.0"},
                                   {"eth2", true, "10.9.9.9", "255.0.0.0"},
                                   {"tun9", true, "10.8.0.2", "255.255.255.255"}}));
  EXPECT_TRUE(Changes().empty());

  // The one fixed card is what the switch changes, and nothing else.
  EXPECT_TRUE(host.SwitchConnectionsToDhcp());
  EXPECT_EQ(Changes(), SortedCopy(SwitchOf("u-eth0", "eth0")));
}

TEST_F(LinuxHostNetworkTest, shouldCountAdaptersAsDhcpWhenNothingTells) {
  auto host = Make({{"eth0", "192.168.7.20", "255.255.255.0"}});  // no nmcli at all
  AdapterList adapters;
  std::string error;
  ASSERT_TRUE(host.RefreshAdapterList(adapters, error));
  ASSERT_EQ(adapters.size(), 1u);
  EXPECT_TRUE(adapters[0].dhcpEnabled);
  EXPECT_TRUE(AllAdaptersUseDhcp(adapters));
}

TEST_F(LinuxHostNetworkTest, shouldReturnTheSystemTextAndAnEmptyListWhenAdaptersCannotBeRead) {
  LinuxHostNetworkOptions options;
  options.processStarter = &starter;
  options.readInterfaces = [](std::vector<InterfaceAddress>& out, std::string& error) {
    out.push_back({"eth0", "1.2.3.4", "255.0.0.0"});
    error = "Cannot allocate memory";
    return false;
  };
  LinuxHostNetwork host(options);
  AdapterList adapters{{"old", true, "1.1.1.1", "255.0.0.0"}};
  std::string error;
  EXPECT_FALSE(host.RefreshAdapterList(adapters, error));
  EXPECT_TRUE(adapters.empty());
  EXPECT_EQ(error, "Cannot allocate memory");
}

TEST_F(LinuxHostNetworkTest, shouldReadRealAdaptersWithoutChangingAnything) {
  // Read-only: getifaddrs and, where present, nmcli listings.
  LinuxHostNetwork host;
  AdapterList adapters;
  std::string error;
  ASSERT_TRUE(host.RefreshAdapterList(adapters, error)) << error;
  for (const auto& a : adapters) {
    EXPECT_NE(a.name, "lo");
    EXPECT_NE(a.ipAddress.find('.'), std::string::npos);
    EXPECT_NE(a.ipMask.find('.'), std::string::npos);
  }
  EXPECT_EQ(host.GetOsVersionCode(), 0);
  EXPECT_FALSE(host.IsXpSp2());
}

TEST_F(LinuxHostNetworkTest, shouldListActiveCardConnectionsWithTheirNamesWhole) {
  nm.Answer("nmcli -t -f NAME,TYPE connection show --active",
            "Wired connection 1:802-3-ethernet\nCafe\\: \"guest\":802-11-wireless\nlo:loopback\ntun:tun\n");
  auto host = Make();
  std::vector<std::string> names;
  EXPECT_TRUE(host.ListConnectionNames(names));
  EXPECT_EQ(names, (std::vector<std::string>{"Wired connection 1", "Cafe: \"guest\""}));
}

// One machine as NetworkManager describes it, what RenewAllLeases or
// SwitchConnectionsToDhcp must run there and what it must answer.
struct NmCase {
  std::string name;
  std::string devices;                         // "nmcli ... device status" output
  std::map<std::string, std::string> methods;  // uuid -> ipv4.method
  std::vector<std::string> failing;            // commands that end with 1
  Argvs expectedRun;
  bool expectedResult;
};

TEST_F(LinuxHostNetworkTest, shouldRenewTheLeasesOfDhcpConnectionsOnlyAndSayWhetherAllWereRenewed) {
  const std::string eth0 = "eth0:ethernet:connected:u-eth0\n";
  const std::string wlan0 = "wlan0:wifi:connecting (getting IP configuration):u-wlan0\n";
  const std::string notHeld =
      "eth1:ethernet:unmanaged:\neth2:ethernet:connected (externally):u-eth2\n"
      "eth3:ethernet:disconnected:\ndocker0:bridge:connected (externally):u-docker\n";
  const std::vector<NmCase> cases = {
      {"one DHCP connection", eth0, {{"u-eth0", "auto"}}, {}, RenewalOf("u-eth0", "eth0"), true},
      {"two DHCP connections, and devices not held",
       eth0 + wlan0 + notHeld,
       {{"u-eth0", "auto"}, {"u-wlan0", "auto"}, {"u-eth2", "auto"}, {"u-docker", "auto"}},
       {},
       Joined({RenewalOf("u-eth0", "eth0"), RenewalOf("u-wlan0", "wlan0")}),
       true},
      {"one fixed connection", eth0, {{"u-eth0", "manual"}}, {}, {}, false},
      {"fixed and DHCP", eth0 + wlan0, {{"u-eth0", "manual"}, {"u-wlan0", "auto"}}, {}, RenewalOf("u-wlan0", "wlan0"),
       false},
      {"a method that cannot be read", eth0 + wlan0, {{"u-wlan0", "auto"}}, {}, RenewalOf("u-wlan0", "wlan0"), false},
      {"a release fails, so no renewal follows",
       eth0 + wlan0,
       {{"u-eth0", "auto"}, {"u-wlan0", "auto"}},
       {"nmcli connection down uuid u-wlan0"},
       Joined({RenewalOf("u-eth0", "eth0"), {{"nmcli", "connection", "down", "uuid", "u-wlan0"}}}),
       false},
      {"a renewal fails", eth0, {{"u-eth0", "auto"}}, {"nmcli connection up uuid u-eth0 ifname eth0"},
       RenewalOf("u-eth0", "eth0"), false},
      {"only devices NetworkManager does not hold", notHeld, {{"u-eth2", "auto"}, {"u-docker", "auto"}}, {}, {}, false},
      {"no device at all", "", {}, {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GivenNetworkManager(c.devices, c.methods, c.failing);
    const std::size_t before = starter.Started().size();
    EXPECT_EQ(Make().RenewAllLeases(), c.expectedResult);
    EXPECT_EQ(Changes(before), SortedCopy(c.expectedRun));
  }
}

TEST_F(LinuxHostNetworkTest, shouldSwitchOnlyFixedConnectionsAndSayWhetherAllAreOnDhcpNow) {
  const std::string eth0 = "eth0:ethernet:connected:u-eth0\n";
  const std::string wlan0 = "wlan0:wifi:connected:u-wlan0\n";
  const std::string notHeld = "eth1:ethernet:unmanaged:\neth2:ethernet:connected (externally):u-eth2\n";
  const std::vector<NmCase> cases = {
      {"one fixed connection", eth0, {{"u-eth0", "manual"}}, {}, SwitchOf("u-eth0", "eth0"), true},
      {"fixed, DHCP and devices not held",
       eth0 + wlan0 + notHeld,
       {{"u-eth0", "manual"}, {"u-wlan0", "auto"}, {"u-eth2", "manual"}},
       {},
       SwitchOf("u-eth0", "eth0"),
       true},
      {"already on DHCP", eth0 + wlan0, {{"u-eth0", "auto"}, {"u-wlan0", "auto"}}, {}, {}, true},
      {"a method that cannot be read", eth0 + wlan0, {{"u-wlan0", "manual"}}, {}, SwitchOf("u-wlan0", "wlan0"), false},
      {"the change fails, so nothing is brought up",
       eth0 + wlan0,
       {{"u-eth0", "manual"}, {"u-wlan0", "manual"}},
       {"nmcli connection modify uuid u-wlan0 ipv4.method auto ipv4.addresses  ipv4.gateway "},
       Joined({SwitchOf("u-eth0", "eth0"), {SwitchOf("u-wlan0", "wlan0")[0]}}),
       false},
      {"bringing it up fails", eth0, {{"u-eth0", "manual"}}, {"nmcli connection up uuid u-eth0 ifname eth0"},
       SwitchOf("u-eth0", "eth0"), false},
      {"only devices NetworkManager does not hold", notHeld, {{"u-eth2", "manual"}}, {}, {}, false},
      {"no device at all", "", {}, {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GivenNetworkManager(c.devices, c.methods, c.failing);
    const std::size_t before = starter.Started().size();
    EXPECT_EQ(Make().SwitchConnectionsToDhcp(), c.expectedResult);
    EXPECT_EQ(Changes(before), SortedCopy(c.expectedRun));
  }
}

TEST_F(LinuxHostNetworkTest, shouldNotSwitchWithoutNetworkManagerAndFailOnAHang) {
  auto host = Make();
  EXPECT_FALSE(host.SwitchConnectionsToDhcp());  // no NetworkManager: nothing to switch
  EXPECT_TRUE(starter.Started().empty());
  GivenNetworkManager("eth0:ethernet:connected:u-a\neth1:ethernet:connected:u-b\n",
                      {{"u-a", "manual"}, {"u-b", "manual"}});
  nm.commands["nmcli connection modify uuid u-b ipv4.method auto ipv4.addresses  ipv4.gateway "] =
      FakeProgram{false, 0, FakeProgram::kForever, ""};
  EXPECT_FALSE(host.SwitchConnectionsToDhcp());  // 120 s scaled to 0.6 s
  ASSERT_EQ(starter.Killed().size(), 1u);
  EXPECT_EQ(JoinedCommand(starter.Killed()[0]),
            "nmcli connection modify uuid u-b ipv4.method auto ipv4.addresses  ipv4.gateway ");
  EXPECT_TRUE(Has(StartedCommands(), "nmcli connection up uuid u-a ifname eth0"));
}

TEST_F(LinuxHostNetworkTest, shouldChooseTheLeaseToolTheMachineHas) {
  auto host = Make();
  EXPECT_EQ(host.DetectLeaseTool(), LeaseTool::None);
  files.files.insert("/usr/sbin/dhclient");
  EXPECT_EQ(host.DetectLeaseTool(), LeaseTool::Dhclient);
  files.files.insert("/run/systemd/netif/state");
  EXPECT_EQ(host.DetectLeaseTool(), LeaseTool::Networkd);
  nm.Answer("nmcli -t -f RUNNING general", "running\n");
  EXPECT_EQ(host.DetectLeaseTool(), LeaseTool::NetworkManager);
  nm.Answer("nmcli -t -f RUNNING general", "not running\n");
  EXPECT_EQ(host.DetectLeaseTool(), LeaseTool::Networkd);
}

TEST_F(LinuxHostNetworkTest, shouldFailToRenewWithNoWayOrNoInterface) {
  EXPECT_FALSE(Make({}, {"eth0"}).RenewAllLeases());  // no tool
  files.files.insert("/sbin/dhclient");
  EXPECT_FALSE(Make({}, {}).RenewAllLeases());  // no interface
  EXPECT_TRUE(starter.Started().empty());
}

TEST_F(LinuxHostNetworkTest, shouldRenewOnlyAfterASuccessfulReleaseAndSucceedOnlyIfAllDid) {
  files.files.insert("/sbin/dhclient");
  files.files.insert("/run/dhclient.eth0.pid");
  files.files.insert("/run/dhclient.eth1.pid");
  const std::string files0 = "/sbin/dhclient -pf /run/dhclient.eth0.pid -lf /var/lib/dhcp/dhclient.eth0.leases";
  const std::string files1 = "/sbin/dhclient -pf /run/dhclient.eth1.pid -lf /var/lib/dhcp/dhclient.eth1.leases";
  nm.Runs(files0 + " -r eth0");
  nm.Runs(files0 + " -1 eth0");
  nm.Runs(files1 + " -r eth1", 1);  // the release fails
  nm.Runs(files1 + " -1 eth1");
  auto host = Make({}, {"eth0", "eth1"});
  EXPECT_FALSE(host.RenewAllLeases());
  const auto commands = StartedCommands();
  EXPECT_TRUE(Has(commands, files0 + " -1 eth0"));
  EXPECT_FALSE(Has(commands, files1 + " -1 eth1"));
  EXPECT_EQ(commands.size(), 3u);

  nm.Runs(files1 + " -r eth1");
  EXPECT_TRUE(host.RenewAllLeases());
}

TEST_F(LinuxHostNetworkTest, shouldLeaveInterfacesWithoutADhclientLeaseAloneAndReportThem) {
  files.files.insert("/sbin/dhclient");
  files.files.insert("/run/dhclient.eth0.pid");
  const std::string files0 = "/sbin/dhclient -pf /run/dhclient.eth0.pid -lf /var/lib/dhcp/dhclient.eth0.leases";
  nm.Runs(files0 + " -r eth0");
  nm.Runs(files0 + " -1 eth0");
  // Any of these would otherwise be asked for a DHCP lease, whatever is in the chains' programs.
  const auto rule = nm.Rule();
  starter.SetRule([rule](const ProcessLaunch& launch) {
    FakeProgram p = rule(launch);
    p.failsToStart = false;
    return p;
  });
  // eth1 has a fixed address (no dhclient runs there); "../x" cannot name files safely.
  auto host = Make({}, {"eth0", "eth1", "../x"});
  EXPECT_FALSE(host.RenewAllLeases()) << "two interfaces got no new lease";
  EXPECT_EQ(DhclientCommands(), (std::vector<std::string>{files0 + " -r eth0", files0 + " -1 eth0"}));
  // Only a fixed interface is left: nothing to renew at all.
  EXPECT_FALSE(Make({}, {"eth1"}).RenewAllLeases());
  EXPECT_EQ(DhclientCommands().size(), 2u);
}

TEST_F(LinuxHostNetworkTest, shouldKillARenewalThatHangsAtTheLimit) {
  GivenNetworkManager("eth0:ethernet:connected:u-eth0\nwlan0:wifi:connected:u-wlan0\n",
                      {{"u-eth0", "auto"}, {"u-wlan0", "auto"}});
  nm.commands["nmcli connection up uuid u-wlan0 ifname wlan0"] = FakeProgram{false, 0, FakeProgram::kForever, ""};
  auto host = Make();
  EXPECT_FALSE(host.RenewAllLeases());  // 120 s scaled to 0.6 s
  ASSERT_EQ(starter.Killed().size(), 1u);
  EXPECT_EQ(JoinedCommand(starter.Killed()[0]), "nmcli connection up uuid u-wlan0 ifname wlan0");
  EXPECT_TRUE(Has(StartedCommands(), "nmcli connection up uuid u-eth0 ifname eth0"));
}

TEST_F(LinuxHostNetworkTest, shouldNeitherResetNorRestartOnLinux) {
  auto host = Make();
  EXPECT_FALSE(host.ClearStaticAddresses9x());
  host.ScheduleRestartAndReboot("/tmp");
  EXPECT_TRUE(starter.Started().empty());
}

TEST(SplitTerseLineTests, shouldUndoNmcliEscapes) {
  EXPECT_EQ(SplitTerseLine("a:b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitTerseLine("Cafe\\: 2:wifi"), (std::vector<std::string>{"Cafe: 2", "wifi"}));
  EXPECT_EQ(SplitTerseLine("back\\\\:x"), (std::vector<std::string>{"back\\", "x"}));
  EXPECT_EQ(SplitTerseLine(":"), (std::vector<std::string>{"", ""}));
}

}  // namespace
}  // namespace hostnet
