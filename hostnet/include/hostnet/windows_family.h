// The host algorithms of the Windows family (95/98/ME and NT): network card
// and connection names from the registry, the netsh switch to DHCP, the
// Windows 95/98/ME address reset and restart entry, the version code, and
// the launcher's print monitor check. They run over the interfaces of
// registry.h, process.h, os_version.h and system_services.h, so they are
// built and tested on every platform; a Windows binding supplies real ones.
#pragma once

#include <string>
#include <vector>

#include "hostnet/os_version.h"
#include "hostnet/process.h"
#include "hostnet/registry.h"
#include "hostnet/system_services.h"

namespace hostnet {

inline constexpr char kNetworkCardsKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards";
inline constexpr char kNetworkConnectionsKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";
inline constexpr char kNetTransKey[] = "System\\CurrentControlSet\\Services\\Class\\NetTrans";
inline constexpr char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr char kRunOnceValueName[] = "Setup";
inline constexpr char kWizardProgramFile[] = "Skyvale.exe";
inline constexpr char kWizardCdPath98[] = "Utility\\Utility\\WIN98_ME\\Skyvale.exe";
inline constexpr char kPrintMonitorKey[] =
    "System\\CurrentControlSet\\control\\Print\\Monitors\\Orvane Print Server";
inline constexpr char kPrintMonitorDriver[] = "lanspoold.dll";

struct WindowsFamilyServices {
  Registry* registry = nullptr;
  ProcessStarter* processStarter = nullptr;
  VersionSource* versionSource = nullptr;
  SystemShutdown* shutdown = nullptr;
  FileProbe* files = nullptr;
  std::string systemDirectory;  // GetSystemDirectoryA, "C:\WINDOWS\system32"
  double timingScale = 1.0;     // multiplies the two-minute netsh limit
};

// `path`, a backslash unless it already ends in one, and `name`.
std::string JoinWindowsPath(const std::string& path, const std::string& name);

// The netsh call that switches one connection to DHCP: program, arguments
// and the command line "netsh.exe interface ip set address "<name>" source=dhcp".
ProcessLaunch NetshDhcpSpec(const std::string& systemDirectory, const std::string& connectionName);

class WindowsFamily {
 public:
  // Every pointer in `services` must outlive this object.
  explicit WindowsFamily(WindowsFamilyServices services);

  int GetOsVersionCode();
  bool IsXpSp2();
  bool ListNetworkCardServices(std::vector<std::string>& out);
  bool ListConnectionNames(std::vector<std::string>& out);
  bool SwitchConnectionsToDhcp();
  bool ClearStaticAddresses9x();
  // Writes the RunOnce entry when the key opens, then restarts in any case.
  void ScheduleRestartAndReboot(const std::string& startDirectory);

 private:
  WindowsFamilyServices services_;
};

// The launcher's check before starting a program on Windows 95/98/ME: the
// print monitor's "Driver" value is exactly "lanspoold.dll" and that file
// lies in the system directory.
bool IsPrintMonitorInstalled(Registry& registry, FileProbe& files,
                             const std::string& systemDirectory);

}  // namespace hostnet
