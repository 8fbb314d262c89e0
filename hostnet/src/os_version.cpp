#include "hostnet/os_version.h"

namespace hostnet {

int OsVersionCodeFrom(const OsVersionInfo& info) {
  if (info.platformId == OsVersionInfo::kPlatformWindows) {
    if (info.major != 4) return 0;
    return info.minor < 10 ? 1 : 2;
  }
  if (info.platformId == OsVersionInfo::kPlatformNt) {
    if (info.major > 5) return 8;
    if (info.major == 3) return info.minor == 51 ? 3 : 0;
    if (info.major == 4) return info.minor == 0 ? 4 : 0;
    if (info.major == 5) {
      switch (info.minor) {
        case 0: return 5;
        case 1: return 6;
        case 2: return 7;
        default: return 0;
      }
    }
  }
  return 0;
}

bool IsXpSp2From(const OsVersionInfo& info) {
  return OsVersionCodeFrom(info) == 6 && info.major == 5 && info.minor == 1 &&
         info.csdVersion == "Service Pack 2";
}

}  // namespace hostnet
