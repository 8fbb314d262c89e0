// The Windows version code the pages and the launcher branch on.
#pragma once

#include <optional>
#include <string>

namespace hostnet {

// What GetVersionExA reports.
struct OsVersionInfo {
  static constexpr int kPlatformWin32s = 0;
  static constexpr int kPlatformWindows = 1;  // 95/98/ME
  static constexpr int kPlatformNt = 2;
  int platformId = kPlatformWin32s;
  unsigned major = 0;
  unsigned minor = 0;
  std::string csdVersion;  // service pack text, "Service Pack 2"
};

class VersionSource {
 public:
  virtual ~VersionSource() = default;
  // Nullopt when the system does not say.
  virtual std::optional<OsVersionInfo> Read() = 0;
};

// 0 not recognised, 1 Windows 95, 2 Windows 98/ME, 3 NT 3.51, 4 NT 4.0,
// 5 Windows 2000, 6 XP, 7 Server 2003, 8 any NT version above 5.
int OsVersionCodeFrom(const OsVersionInfo& info);
// Windows XP whose service pack text is exactly "Service Pack 2".
bool IsXpSp2From(const OsVersionInfo& info);

}  // namespace hostnet
