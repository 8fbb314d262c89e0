#include "wizard/port_tool.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class ScriptedStarter : public porttool::ProgramStarter {
 public:
  int Start(const std::string& file, const std::vector<std::string>& arguments) override {
    files.push_back(file);
    lastArguments = arguments;
    auto it = results.find(file);
    return it == results.end() ? porttool::kStarted : it->second;
  }
  std::map<std::string, int> results;
  std::vector<std::string> files;
  std::vector<std::string> lastArguments;
};

TEST(PortTool, shouldTakeTheDirectoryUpToTheLastSeparator) {
  EXPECT_EQ(porttool::ProgramDirectory("/opt/skyvale/bin/skyvale"), "/opt/skyvale/bin/");
  EXPECT_EQ(porttool::ProgramDirectory("D:\\Utility\\Skyvale.exe"), "D:\\Utility\\");
  EXPECT_EQ(porttool::ProgramDirectory("a/b\\c"), "a/");  // '/' wins
  EXPECT_EQ(porttool::ProgramDirectory("skyvale"), "");
}

TEST(PortTool, shouldPickTheCdFolderByOsVersion) {
  const std::pair<int, const char*> cases[] = {{0, "WINNT_XP"}, {1, "WIN98_ME"}, {2, "WIN98_ME"},
                                               {5, "WINNT_XP"}, {6, "WINNT_XP"}, {7, "WINNT_XP"},
                                               {8, "WINNT_VISTA"}};
  for (auto [code, folder] : cases)
    EXPECT_EQ(porttool::FallbackPath(code),
              std::string("/Utility/Utility/") + folder + "/" + porttool::kPortToolFile)
        << code;
}

TEST(PortTool, shouldNeverTryTheCdWhenACopyIsBesideTheProgram) {
  ScriptedStarter starter;
  auto outcome = porttool::LaunchPortTool(starter, "/opt/sky/skyvale", "/media/cd", 0);
  EXPECT_EQ(starter.files, std::vector<std::string>{"/opt/sky/Tethera"});
  EXPECT_EQ(starter.lastArguments, std::vector<std::string>{"2"});
  EXPECT_EQ(outcome.message, "");
}

TEST(PortTool, shouldFallBackToTheCdOnlyForAMissingFileOrPath) {
  for (int first : {porttool::kFileNotFound, porttool::kPathNotFound}) {
    ScriptedStarter starter;
    starter.results["/opt/sky/Tethera"] = first;
    auto outcome = porttool::LaunchPortTool(starter, "/opt/sky/skyvale", "/media/cd", 8);
    ASSERT_EQ(starter.files.size(), 2u);
    EXPECT_EQ(starter.files[1], "/media/cd/Utility/Utility/WINNT_VISTA/Tethera");
    EXPECT_EQ(outcome.result, porttool::kStarted);
    EXPECT_EQ(outcome.message, "");
  }
  ScriptedStarter denied;
  denied.results["/opt/sky/Tethera"] = porttool::kAccessDenied;
  auto outcome = porttool::LaunchPortTool(denied, "/opt/sky/skyvale", "/media/cd", 0);
  EXPECT_EQ(denied.files.size(), 1u);
  EXPECT_EQ(outcome.message, "The operating system denied access to the specified file.");
}

TEST(PortTool, shouldReportTheSecondAttemptsResult) {
  ScriptedStarter starter;
  starter.results["/opt/sky/Tethera"] = porttool::kFileNotFound;
  starter.results["/cd/Utility/Utility/WINNT_XP/Tethera"] = porttool::kPathNotFound;
  auto outcome = porttool::LaunchPortTool(starter, "/opt/sky/skyvale", "/cd", 0);
  EXPECT_EQ(outcome.result, porttool::kPathNotFound);
  EXPECT_EQ(outcome.message, "The specified path was not found.");
}

// A wizard on the CD started from another current folder (a file manager, a
// shell elsewhere) still finds the CD's port tool: the CD is where the wizard is.
TEST(PortTool, shouldLookForTheCdWhereTheWizardIsNotInTheCurrentFolder) {
  const struct {
    const char* program;
    int code;
    const char* fallback;
  } cases[] = {
      {"/media/cd/Utility/Utility/WINNT_XP/skyvale", 8, "/media/cd/Utility/Utility/WINNT_VISTA/Tethera"},
      {"/media/cd/Utility/Utility/WINNT_VISTA/skyvale", 2, "/media/cd/Utility/Utility/WIN98_ME/Tethera"},
      {"/media/cd/Utility/Utility/WIN98_ME/skyvale", 0, "/media/cd/Utility/Utility/WINNT_XP/Tethera"},
      // Not on a CD's layout: the start folder, as before.
      {"/opt/sky/skyvale", 0, "/home/user/Utility/Utility/WINNT_XP/Tethera"},
      {"/media/cd/Utility/WINNT_XP/skyvale", 8, "/home/user/Utility/Utility/WINNT_VISTA/Tethera"},
  };
  for (const auto& c : cases) {
    ScriptedStarter starter;
    starter.results[porttool::ProgramDirectory(c.program) + porttool::kPortToolFile] =
        porttool::kFileNotFound;
    const auto outcome = porttool::LaunchPortTool(starter, c.program, "/home/user", c.code);
    ASSERT_EQ(starter.files.size(), 2u) << c.program;
    EXPECT_EQ(starter.files[1], c.fallback) << c.program;
    EXPECT_EQ(outcome.result, porttool::kStarted);
  }
  EXPECT_EQ(porttool::CdTopFolder("D:\\Utility\\Utility\\WINNT_XP\\Skyvale.exe"), "D:");
}

TEST(PortTool, shouldGiveAMessageOnlyForTheListedFailures) {
  const std::pair<int, const char*> cases[] = {
      {2, "The specified file was not found."},
      {8, "There was not enough memory to complete the operation."},
      {11, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
      {31, "There is no application associated with the given filename extension."},
      {32, "The specified dynamic-link library was not found."},
      {0, ""}, {1, ""}, {33, ""}, {42, ""}};
  for (auto [code, text] : cases) EXPECT_EQ(porttool::LaunchMessage(code), text) << code;
}

}  // namespace
