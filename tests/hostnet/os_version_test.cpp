#include "hostnet/os_version.h"

#include <gtest/gtest.h>

#include "hostnet/fake_windows_services.h"
#include "hostnet/windows_family.h"

namespace hostnet {
namespace {

constexpr int k9x = OsVersionInfo::kPlatformWindows;
constexpr int kNt = OsVersionInfo::kPlatformNt;

struct Case {
  const char* what;
  OsVersionInfo info;
  int code;
  bool xpSp2;
};

TEST(OsVersionTests, shouldMapEveryVersionToItsCode) {
  const Case cases[] = {
      {"Windows 95", {k9x, 4, 0, ""}, 1, false},
      {"Windows 95 OSR2", {k9x, 4, 3, ""}, 1, false},
      {"Windows 98", {k9x, 4, 10, ""}, 2, false},
      {"Windows Me", {k9x, 4, 90, ""}, 2, false},
      {"9x other than version 4", {k9x, 5, 0, ""}, 0, false},
      {"NT 3.51", {kNt, 3, 51, ""}, 3, false},
      {"NT 3.5", {kNt, 3, 50, ""}, 0, false},
      {"NT 4.0", {kNt, 4, 0, "Service Pack 6"}, 4, false},
      {"NT 4 with a minor version", {kNt, 4, 1, ""}, 0, false},
      {"Windows 2000", {kNt, 5, 0, "Service Pack 2"}, 5, false},
      {"Windows XP SP2", {kNt, 5, 1, "Service Pack 2"}, 6, true},
      {"Windows XP SP3", {kNt, 5, 1, "Service Pack 3"}, 6, false},
      {"Windows XP without service pack", {kNt, 5, 1, ""}, 6, false},
      {"service pack text in other case", {kNt, 5, 1, "service pack 2"}, 6, false},
      {"Server 2003", {kNt, 5, 2, "Service Pack 2"}, 7, false},
      {"NT 5.3", {kNt, 5, 3, ""}, 0, false},
      {"Vista", {kNt, 6, 0, ""}, 8, false},
      {"Windows 10", {kNt, 10, 0, ""}, 8, false},
      {"Win32s", {OsVersionInfo::kPlatformWin32s, 3, 10, ""}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OsVersionCodeFrom(c.info), c.code);
    EXPECT_EQ(IsXpSp2From(c.info), c.xpSp2);
  }
}

TEST(OsVersionTests, shouldGiveZeroWhenTheSystemDoesNotSay) {
  FakeVersionSource version;  // no answer
  WindowsFamilyServices services;
  services.versionSource = &version;
  WindowsFamily windows(services);
  EXPECT_EQ(windows.GetOsVersionCode(), 0);
  EXPECT_FALSE(windows.IsXpSp2());
  version.info = OsVersionInfo{kNt, 5, 1, "Service Pack 2"};
  EXPECT_EQ(windows.GetOsVersionCode(), 6);
  EXPECT_TRUE(windows.IsXpSp2());
}

}  // namespace
}  // namespace hostnet
