#include "hostnet/windows_family.h"

#include "hostnet/timing.h"

namespace hostnet {
namespace {

constexpr std::size_t kServiceNameBytes = 260;
constexpr std::size_t kConnectionNameBytes = 260;
constexpr std::size_t kIpAddressBytes = 128;
constexpr std::size_t kDriverValueBytes = 255;
constexpr char kNoAddress[] = "0.0.0.0";

std::string SubkeyPath(const std::string& key, const std::string& subkey) {
  return key + "\\" + subkey;
}

}  // namespace

std::string JoinWindowsPath(const std::string& path, const std::string& name) {
  if (!path.empty() && path.back() == '\\') return path + name;
  return path + "\\" + name;
}

ProcessLaunch NetshDhcpSpec(const std::string& systemDirectory, const std::string& connectionName) {
  ProcessLaunch launch;
  launch.program = JoinWindowsPath(systemDirectory, "netsh.exe");
  launch.arguments = {"interface", "ip", "set", "address", connectionName, "source=dhcp"};
  // A name holding a quote would otherwise end the quoted argument early and
  // let the rest of the name act as further netsh arguments.
  launch.windowsCommandLine =
      "netsh.exe interface ip set address " + QuoteWindowsArgument(connectionName) + " source=dhcp";
  return launch;
}

WindowsFamily::WindowsFamily(WindowsFamilyServices services) : services_(std::move(services)) {}

int WindowsFamily::GetOsVersionCode() {
  const auto info = services_.versionSource->Read();
  return info ? OsVersionCodeFrom(*info) : 0;
}

bool WindowsFamily::IsXpSp2() {
  const auto info = services_.versionSource->Read();
  return info && IsXpSp2From(*info);
}

bool WindowsFamily::ListNetworkCardServices(std::vector<std::string>& out) {
  Registry& reg = *services_.registry;
  const auto cards = reg.SubkeyNames(RegistryRoot::LocalMachine, kNetworkCardsKey);
  if (!cards) return false;
  for (const auto& card : *cards) {
    const std::string key = SubkeyPath(kNetworkCardsKey, card);
    if (!reg.CanOpen(RegistryRoot::LocalMachine, key, false)) continue;
    if (reg.HasValue(RegistryRoot::LocalMachine, key, "Hidden")) continue;
    if (auto service = reg.ReadString(RegistryRoot::LocalMachine, key, "ServiceName", kServiceNameBytes)) {
      out.push_back(*service);
    }
  }
  return true;
}

bool WindowsFamily::ListConnectionNames(std::vector<std::string>& out) {
  Registry& reg = *services_.registry;
  std::vector<std::string> services;
  ListNetworkCardServices(services);
  for (const auto& service : services) {
    const std::string key = std::string(kNetworkConnectionsKey) + service;
    const auto subkeys = reg.SubkeyNames(RegistryRoot::LocalMachine, key);
    if (!subkeys) continue;
    for (const auto& sub : *subkeys) {
      if (auto name = reg.ReadString(RegistryRoot::LocalMachine, SubkeyPath(key, sub), "Name",
                                     kConnectionNameBytes)) {
        out.push_back(*name);
      }
    }
  }
  return true;
}

bool WindowsFamily::SwitchConnectionsToDhcp() {
  std::vector<std::string> names;
  ListConnectionNames(names);
  if (names.empty()) return false;
  std::vector<ProcessChain> chains;
  for (const auto& name : names) chains.push_back({NetshDhcpSpec(services_.systemDirectory, name)});
  // netsh's exit codes say nothing reliable about the switch; only that every
  // one of them ran to its end in time counts.
  const auto outcome = RunProcessChains(*services_.processStarter, chains,
                                        Scaled(kProcessGroupLimit, services_.timingScale));
  return outcome.AllFinished();
}

bool WindowsFamily::ClearStaticAddresses9x() {
  Registry& reg = *services_.registry;
  if (!reg.CanOpen(RegistryRoot::LocalMachine, kNetTransKey, true)) return false;
  const auto subkeys = reg.SubkeyNames(RegistryRoot::LocalMachine, kNetTransKey);
  if (!subkeys) return false;
  for (const auto& sub : *subkeys) {
    const std::string key = SubkeyPath(kNetTransKey, sub);
    if (!reg.CanOpen(RegistryRoot::LocalMachine, key, true)) continue;
    const auto address = reg.ReadString(RegistryRoot::LocalMachine, key, "IPAddress", kIpAddressBytes);
    if (!address || *address == kNoAddress) continue;
    reg.WriteString(RegistryRoot::LocalMachine, key, "IPAddress", kNoAddress);
    reg.WriteString(RegistryRoot::LocalMachine, key, "IPMask", kNoAddress);
  }
  return true;
}

void WindowsFamily::ScheduleRestartAndReboot(const std::string& startDirectory) {
  Registry& reg = *services_.registry;
  if (reg.CanOpen(RegistryRoot::CurrentUser, kRunOnceKey, true)) {
    const std::string beside = JoinWindowsPath(startDirectory, kWizardProgramFile);
    const std::string program =
        services_.files->FileExists(beside) ? beside : JoinWindowsPath(startDirectory, kWizardCdPath98);
    reg.WriteString(RegistryRoot::CurrentUser, kRunOnceKey, kRunOnceValueName, "\"" + program + "\"");
  }
  services_.shutdown->Reboot();
}

bool IsPrintMonitorInstalled(Registry& registry, FileProbe& files, const std::string& systemDirectory) {
  const auto driver =
      registry.ReadString(RegistryRoot::LocalMachine, kPrintMonitorKey, "Driver", kDriverValueBytes);
  if (!driver || *driver != kPrintMonitorDriver) return false;
  return files.FileExists(systemDirectory + "\\" + kPrintMonitorDriver);
}

}  // namespace hostnet
