// Where the CD menu finds what it starts, for both layouts of the files:
// the CD (the programs under Utility/Utility/<system folder>) and an installed
// copy (Utility/<system folder>), chosen by the command line. Paths that begin
// with "." are relative to the current directory (the starters resolve them
// there, as the shell does): on the CD the menu is started from the CD's top
// folder, and an installed menu makes its installed layout's folder the
// current one (see InstalledLayoutFolder). The port tool on the CD of the NT
// family is looked up beside the menu program itself.
#pragma once

#include <string>

namespace launcher {

enum class LaunchAction { Wizard, PortTool, InstallGuide, Manual, Acrobat };

// Program file names, with this platform's executable naming.
#ifdef _WIN32
inline constexpr char kWizardFile[] = "Skyvale.exe";
inline constexpr char kPortToolFile[] = "Tethera.exe";
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kWizardFile[] = "skyvale";
inline constexpr char kPortToolFile[] = "Tethera";
inline constexpr char kSeparator = '/';
#endif
// The argument the wizard and the port tool are started with.
inline constexpr char kProgramArgument[] = "2";

struct ProgramLocation {
  std::string path;
  // Windows 95/98/ME from the CD: the print monitor driver is installed first.
  bool printMonitorFirst = false;
};

// The location of `action` for the layout and the OS version code (1 Windows
// 95, 2 Windows 98/ME, 8 Vista and later, anything else the NT family or
// unknown, which on Linux is always 0). `launcherFolder` is the directory of
// the menu program with its trailing separator.
ProgramLocation LocateProgram(LaunchAction action, bool installedMode, int osVersionCode,
                              const std::string& launcherFolder);

// The folder of the installed layout, with its trailing separator: what an
// installed copy of the CD looks like (Utility/WINNT_XP/skyvale and Tethera,
// Utility/Skyvale/Skyvale.ini, Guide/), kept in <prefix>/share/skyvale while
// the menu program is <prefix>/bin/tessaly. Found from `launcherFolder` (the
// menu program's folder with its trailing separator); empty when there is no
// such folder there (a menu that is not installed, or only partly).
std::string InstalledLayoutFolder(const std::string& launcherFolder);

// The installed layout is chosen by a command line whose first character is "1".
bool InstalledModeFromCommandLine(const std::string& commandLine);

// The directory of a program file, up to and including its last separator.
std::string FolderOf(const std::string& programFile);

}  // namespace launcher
