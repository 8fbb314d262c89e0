// Starting the port tool (Tethera), which sets this PC up to print through the
// print server, from the last page of the wizard.
//
// Two places are tried: a copy beside the wizard program, then the copy on the
// product CD under the start directory, in the folder for the running system's
// family. Results are the shell's codes (above 32 success, 2 file not found,
// 3 path not found, 5 access denied, ...), so the messages stay those users know.
#pragma once

#include <string>
#include <vector>

#include <appkit/program_starter.h>

namespace porttool {

// The port tool's file name, with the platform's executable suffix.
#ifdef _WIN32
inline constexpr const char* kPortToolFile = "Tethera.exe";
#else
inline constexpr const char* kPortToolFile = "Tethera";
#endif
// The port tool's single argument.
inline constexpr const char* kPortToolArgument = "2";
// The print server the wizard just set up, handed to the port tool in its
// environment (the command line stays the single "2"), so that the port tool
// preselects it and ends its search as soon as it answers.
inline constexpr const char* kPrintServerVariable = "SKYVALE_PRINT_SERVER";

// Shell-style start results and the program starter, shared with the
// launcher (appkit/program_starter.h).
using appkit::kAccessDenied;
using appkit::kBadFormat;
using appkit::kFileNotFound;
using appkit::kPathNotFound;
using appkit::kStarted;
using appkit::ProgramStarter;

// The directory of a program path: everything up to and including the last
// '/', else the last '\\', else empty.
std::string ProgramDirectory(const std::string& programPath);

// The CD location of the port tool below the start directory for an OS version
// code: the WIN98_ME folder for 1 and 2, WINNT_VISTA for 8, WINNT_XP otherwise.
std::string FallbackPath(int osVersionCode);

// The CD's top folder (without a trailing separator) when `programPath` lies
// in a CD's Utility/Utility/<system folder>/, else empty.
std::string CdTopFolder(const std::string& programPath);

// The message for a start result, empty when there is none to show.
std::string LaunchMessage(int result);

struct LaunchOutcome {
  int result = 0;                    // the final start result
  std::vector<std::string> tried;    // the files tried, in order
  std::string message;               // LaunchMessage(result)
};

// Tries the copy beside `programPath`, and when that one is missing (result 2
// or 3) the CD copy: under the CD that `programPath` lies on (CdTopFolder),
// else under `startDirectory`, so that a wizard started from the CD finds it
// whatever the current folder is.
LaunchOutcome LaunchPortTool(ProgramStarter& starter, const std::string& programPath,
                             const std::string& startDirectory, int osVersionCode);

}  // namespace porttool
