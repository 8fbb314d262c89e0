#include "launcher/program_locations.h"

#include <filesystem>
#include <system_error>

namespace launcher {

namespace {

std::string Joined(std::initializer_list<const char*> parts) {
  std::string path;
  for (const char* part : parts) {
    if (!path.empty()) path += kSeparator;
    path += part;
  }
  return path;
}

// WIN98_ME for 1 and 2, WINNT_VISTA for 8, WINNT_XP for every other code.
const char* SystemFolder(int osVersionCode) {
  switch (osVersionCode) {
    case 1:
    case 2: return "WIN98_ME";
    case 8: return "WINNT_VISTA";
    default: return "WINNT_XP";
  }
}

bool Windows9x(int osVersionCode) { return osVersionCode == 1 || osVersionCode == 2; }

}  // namespace

ProgramLocation LocateProgram(LaunchAction action, bool installedMode, int osVersionCode,
                              const std::string& launcherFolder) {
  switch (action) {
    case LaunchAction::Wizard:
    case LaunchAction::PortTool: {
      const char* file = action == LaunchAction::Wizard ? kWizardFile : kPortToolFile;
      if (installedMode) {
        // The installed copy knows no 95/98/ME folder and installs no driver.
        const char* folder = osVersionCode == 8 ? "WINNT_VISTA" : "WINNT_XP";
        return {Joined({".", "Utility", folder, file}), false};
      }
      const char* folder = SystemFolder(osVersionCode);
      if (Windows9x(osVersionCode)) return {Joined({".", "Utility", "Utility", folder, file}), true};
      if (action == LaunchAction::PortTool)
        return {launcherFolder + Joined({"Utility", "Utility", folder, file}), false};
      return {Joined({".", "Utility", "Utility", folder, file}), false};
    }
    case LaunchAction::InstallGuide: return {Joined({".", "Guide", "QIG.pdf"}), false};
    case LaunchAction::Manual: return {Joined({".", "Guide", "Manual.pdf"}), false};
    case LaunchAction::Acrobat:
      return {Joined({".", "Acroread", "AdbeRdr602_distrib_enu.exe"}), false};
  }
  return {};
}

std::string InstalledLayoutFolder(const std::string& launcherFolder) {
  namespace fs = std::filesystem;
  if (launcherFolder.empty()) return {};
  // As packaging/CMakeLists.txt lays it out: bin/tessaly and share/skyvale.
  const fs::path layout =
      (fs::path(launcherFolder) / ".." / "share" / "skyvale").lexically_normal();
  std::error_code error;
  // The menu's own programs are what it is there for; a share/skyvale
  // without them is not its layout.
  if (!fs::is_directory(layout / "Utility", error)) return {};
  std::string folder = layout.string();
  if (folder.empty() || folder.back() != kSeparator) folder += kSeparator;
  return folder;
}

bool InstalledModeFromCommandLine(const std::string& commandLine) {
  return !commandLine.empty() && commandLine.front() == '1';
}

std::string FolderOf(const std::string& programFile) {
  const std::size_t last = programFile.rfind(kSeparator);
  return last == std::string::npos ? std::string() : programFile.substr(0, last + 1);
}

}  // namespace launcher
