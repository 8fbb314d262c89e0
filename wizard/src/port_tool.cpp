#include "wizard/port_tool.h"

namespace porttool {

std::string ProgramDirectory(const std::string& programPath) {
  std::size_t slash = programPath.rfind('/');
  if (slash == std::string::npos) slash = programPath.rfind('\\');
  return slash == std::string::npos ? std::string() : programPath.substr(0, slash + 1);
}

std::string FallbackPath(int osVersionCode) {
  std::string folder;
  switch (osVersionCode) {
    case 1:
    case 2:
      folder = "WIN98_ME";
      break;
    case 8:
      folder = "WINNT_VISTA";
      break;
    default:
      folder = "WINNT_XP";
      break;
  }
#ifdef _WIN32
  return "\\Utility\\Utility\\" + folder + "\\" + kPortToolFile;
#else
  return "/Utility/Utility/" + folder + "/" + kPortToolFile;
#endif
}

std::string LaunchMessage(int result) {
  switch (result) {
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied access to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 11: return "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
    case 26: return "A sharing violation occurred.";
    case 27: return "The filename association is incomplete or invalid.";
    case 28: return "The DDE transaction could not be completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30:
      return "The DDE transaction could not be completed because other DDE transactions were "
             "being processed.";
    case 31: return "There is no application associated with the given filename extension.";
    case 32: return "The specified dynamic-link library was not found.";
    default: return {};
  }
}

std::string CdTopFolder(const std::string& programPath) {
  const std::string folder = ProgramDirectory(programPath);
  // The wizard is started from <CD>/Utility/Utility/<system folder>/ (the
  // CD's layout); its place says where the CD is, whatever the current folder.
  for (const char* system : {"WIN98_ME", "WINNT_VISTA", "WINNT_XP"}) {
    for (const char separator : {'/', '\\'}) {
      std::string tail;
      for (const char* part : {"Utility", "Utility", system}) {
        tail += separator;
        tail += part;
      }
      tail += separator;
      if (folder.size() > tail.size() &&
          folder.compare(folder.size() - tail.size(), tail.size(), tail) == 0)
        return folder.substr(0, folder.size() - tail.size());
    }
  }
  return {};
}

LaunchOutcome LaunchPortTool(ProgramStarter& starter, const std::string& programPath,
                             const std::string& startDirectory, int osVersionCode) {
  LaunchOutcome outcome;
  const std::vector<std::string> arguments{kPortToolArgument};
  std::string beside = ProgramDirectory(programPath) + kPortToolFile;
  outcome.tried.push_back(beside);
  outcome.result = starter.Start(beside, arguments);
  if (outcome.result == kFileNotFound || outcome.result == kPathNotFound) {
    // The CD as found from the wizard's own place; the start folder only
    // when the wizard does not sit on a CD's layout.
    const std::string cd = CdTopFolder(programPath);
    std::string onCd = (cd.empty() ? startDirectory : cd) + FallbackPath(osVersionCode);
    outcome.tried.push_back(onCd);
    outcome.result = starter.Start(onCd, arguments);
  }
  outcome.message = LaunchMessage(outcome.result);
  return outcome;
}

}  // namespace porttool
