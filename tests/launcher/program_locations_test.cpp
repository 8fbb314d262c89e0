// Where the menu finds the programs and documents, for both layouts and each
// OS version code family.
#include <gtest/gtest.h>

#include "launcher/program_locations.h"

#include <filesystem>
#include <unistd.h>

namespace {

using launcher::LaunchAction;
using launcher::LocateProgram;

const std::string kFolder = "/media/cdrom/";

struct LocationCase {
  LaunchAction action;
  bool installed;
  int code;
  const char* path;
  bool printMonitorFirst;
};

TEST(ProgramLocations, shouldFollowTheTableForBothLayoutsAndEveryCode) {
  const LocationCase cases[] = {
      // The CD: 95/98/ME after the driver step, Vista, and the rest (Linux is 0).
      {LaunchAction::Wizard, false, 0, "./Utility/Utility/WINNT_XP/skyvale", false},
      {LaunchAction::Wizard, false, 1, "./Utility/Utility/WIN98_ME/skyvale", true},
      {LaunchAction::Wizard, false, 2, "./Utility/Utility/WIN98_ME/skyvale", true},
      {LaunchAction::Wizard, false, 6, "./Utility/Utility/WINNT_XP/skyvale", false},
      {LaunchAction::Wizard, false, 8, "./Utility/Utility/WINNT_VISTA/skyvale", false},
      {LaunchAction::PortTool, false, 0, "/media/cdrom/Utility/Utility/WINNT_XP/Tethera", false},
      {LaunchAction::PortTool, false, 1, "./Utility/Utility/WIN98_ME/Tethera", true},
      {LaunchAction::PortTool, false, 2, "./Utility/Utility/WIN98_ME/Tethera", true},
      {LaunchAction::PortTool, false, 8, "/media/cdrom/Utility/Utility/WINNT_VISTA/Tethera", false},
      // Installed: no 95/98/ME folder and no driver step, even on Windows 98.
      {LaunchAction::Wizard, true, 0, "./Utility/WINNT_XP/skyvale", false},
      {LaunchAction::Wizard, true, 1, "./Utility/WINNT_XP/skyvale", false},
      {LaunchAction::Wizard, true, 2, "./Utility/WINNT_XP/skyvale", false},
      {LaunchAction::Wizard, true, 8, "./Utility/WINNT_VISTA/skyvale", false},
      {LaunchAction::PortTool, true, 0, "./Utility/WINNT_XP/Tethera", false},
      {LaunchAction::PortTool, true, 2, "./Utility/WINNT_XP/Tethera", false},
      {LaunchAction::PortTool, true, 8, "./Utility/WINNT_VISTA/Tethera", false},
      // Documents: the same everywhere.
      {LaunchAction::InstallGuide, false, 0, "./Guide/QIG.pdf", false},
      {LaunchAction::InstallGuide, true, 2, "./Guide/QIG.pdf", false},
      {LaunchAction::Manual, false, 1, "./Guide/Manual.pdf", false},
      {LaunchAction::Manual, true, 8, "./Guide/Manual.pdf", false},
      {LaunchAction::Acrobat, false, 8, "./Acroread/AdbeRdr602_distrib_enu.exe", false},
      {LaunchAction::Acrobat, true, 0, "./Acroread/AdbeRdr602_distrib_enu.exe", false},
  };
  for (const LocationCase& c : cases) {
    const auto location = LocateProgram(c.action, c.installed, c.code, kFolder);
    EXPECT_EQ(location.path, c.path) << "installed " << c.installed << " code " << c.code;
    EXPECT_EQ(location.printMonitorFirst, c.printMonitorFirst) << c.path;
  }
}

TEST(ProgramLocations, shouldChooseTheInstalledLayoutByTheFirstCharacterOnly) {
  EXPECT_TRUE(launcher::InstalledModeFromCommandLine("1"));
  EXPECT_TRUE(launcher::InstalledModeFromCommandLine("12 extra"));
  EXPECT_FALSE(launcher::InstalledModeFromCommandLine(""));
  EXPECT_FALSE(launcher::InstalledModeFromCommandLine("2"));
  EXPECT_FALSE(launcher::InstalledModeFromCommandLine(" 1"));
}

TEST(ProgramLocations, shouldTakeTheFolderOfTheMenuProgramWithItsSeparator) {
  EXPECT_EQ(launcher::FolderOf("/media/cdrom/tessaly"), "/media/cdrom/");
  EXPECT_EQ(launcher::FolderOf("tessaly"), "");
}

// The installed layout is found from the menu program's own folder
// (<prefix>/bin/ -> <prefix>/share/skyvale/), never from the current folder.
TEST(ProgramLocations, shouldFindTheInstalledLayoutBesideTheMenuProgram) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/tessaly-layout-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "full/bin");
  fs::create_directories(root / "full/share/skyvale/Utility/WINNT_XP");
  fs::create_directories(root / "bare/bin");
  fs::create_directories(root / "bare/share/skyvale");  // no programs in it
  fs::create_directories(root / "none/bin");
  const struct {
    std::string launcherFolder;
    std::string expected;
  } cases[] = {
      {(root / "full/bin/").string(), (root / "full/share/skyvale/").string()},
      {(root / "bare/bin/").string(), ""},
      {(root / "none/bin/").string(), ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(launcher::InstalledLayoutFolder(c.launcherFolder), c.expected) << c.launcherFolder;
  fs::remove_all(root);
}

}  // namespace
