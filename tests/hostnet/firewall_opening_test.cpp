#include "hostnet/firewall_opening.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace hostnet {
namespace {

using namespace std::chrono_literals;

const ReplyPath kEth0{"eth0", "10.0.0.2"};
constexpr PortRange kLocalPorts{32768, 60999};  // the test helper's system

// Opens through the test helper (fake_firewall_helper.cpp), a real process
// that logs the commands it would run instead of running them.
class FirewallOpeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("skyvale-fw-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    log_ = (dir_ / "log").string();
    ::setenv("FAKE_FIREWALL_LOG", log_.c_str(), 1);
    ::unsetenv("FAKE_NFT_CHAINS");
    options_.helperPath = FAKE_FIREWALL_HELPER_PATH;
    options_.viaPkexec = false;
  }
  void TearDown() override {
    ::unsetenv("FAKE_FIREWALL_LOG");
    std::filesystem::remove_all(dir_);
  }

  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The log once it holds `line`, or as it is after a generous while.
  std::vector<std::string> LogOnceItHas(const std::string& line) const {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      auto lines = Log();
      if (std::find(lines.begin(), lines.end(), line) != lines.end() ||
          std::chrono::steady_clock::now() > deadline)
        return lines;
      std::this_thread::sleep_for(20ms);
    }
  }

  std::filesystem::path dir_;
  std::string log_;
  FirewallOpeningOptions options_;
};

std::string Text(const std::vector<std::string>& argv) {
  std::string text;
  for (const auto& a : argv) text += (text.empty() ? "" : " ") + a;
  return text;
}

TEST_F(FirewallOpeningTest, theRuleIsInWhileOpenAndOutOnceClosed) {
  std::string error;
  auto opening = FirewallOpening::Open(FirewallKind::Ufw, {kEth0}, options_, error);
  ASSERT_TRUE(opening) << error;
  EXPECT_EQ(opening->RemovalCommands(),
            std::vector<std::string>{ShellCommandText(UfwRuleCommand(kEth0, kLocalPorts, false))});
  EXPECT_EQ(Log(), std::vector<std::string>{Text(UfwRuleCommand(kEth0, kLocalPorts, true))});
  EXPECT_TRUE(opening->Close());
  EXPECT_EQ(Log(), (std::vector<std::string>{Text(UfwRuleCommand(kEth0, kLocalPorts, true)),
                                             Text(UfwRuleCommand(kEth0, kLocalPorts, false))}));
  EXPECT_TRUE(opening->Close());  // once is enough
  EXPECT_EQ(Log().size(), 2u);
}

TEST_F(FirewallOpeningTest, theRuleComesOutWhenTheOpeningGoesOutOfScope) {
  {
    std::string error;
    auto opening = FirewallOpening::Open(FirewallKind::Nftables, {kEth0}, options_, error);
    ASSERT_TRUE(opening) << error;
    EXPECT_EQ(opening->RemovalCommands(),
              std::vector<std::string>{"nft delete rule inet filter input handle 1"});
  }
  EXPECT_EQ(Log().back(), "nft delete rule inet filter input handle 1");
}

TEST_F(FirewallOpeningTest, theRuleComesOutWhenTheProgramThatOpenedItIsKilled) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    ::close(ready[0]);
    std::string error;
    auto opening = FirewallOpening::Open(FirewallKind::Ufw, {kEth0}, options_, error);
    const char answer = opening ? 'o' : 'x';
    [[maybe_unused]] const auto n = ::write(ready[1], &answer, 1);
    ::pause();  // until killed: no destructor, no Close
    ::_exit(0);
  }
  ::close(ready[1]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(answer, 'o');
  ASSERT_EQ(Log(), std::vector<std::string>{Text(UfwRuleCommand(kEth0, kLocalPorts, true))});

  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  EXPECT_EQ(LogOnceItHas(Text(UfwRuleCommand(kEth0, kLocalPorts, false))),
            (std::vector<std::string>{Text(UfwRuleCommand(kEth0, kLocalPorts, true)),
                                      Text(UfwRuleCommand(kEth0, kLocalPorts, false))}));
}

TEST_F(FirewallOpeningTest, withoutRootItAsksThroughPkexecForTheFixedHelper) {
  // A "pkexec" first in the search path: the test helper under that name.
  const auto fakePkexec = dir_ / "pkexec";
  std::filesystem::create_symlink(FAKE_FIREWALL_HELPER_PATH, fakePkexec);
  const std::string oldPath = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", (dir_.string() + ":" + oldPath).c_str(), 1);
  options_.viaPkexec = true;
  std::string error;
  auto opening = FirewallOpening::Open(FirewallKind::Ufw, {kEth0}, options_, error);
  ::setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(opening) << error;
  EXPECT_EQ(Log(), (std::vector<std::string>{std::string("pkexec ") + FAKE_FIREWALL_HELPER_PATH,
                                             Text(UfwRuleCommand(kEth0, kLocalPorts, true))}));
}

TEST_F(FirewallOpeningTest, aDismissedOrRefusedPkexecIsToldApart) {
  std::filesystem::create_symlink(FAKE_FIREWALL_HELPER_PATH, dir_ / "pkexec");
  const std::string oldPath = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", (dir_.string() + ":" + oldPath).c_str(), 1);
  options_.viaPkexec = true;
  for (const auto& [status, text] : {std::pair{"126", "the request for administrator rights was dismissed"},
                                     std::pair{"127", "administrator rights were not granted"}}) {
    ::setenv("FAKE_PKEXEC_STATUS", status, 1);
    std::string error;
    EXPECT_FALSE(FirewallOpening::Open(FirewallKind::Ufw, {kEth0}, options_, error));
    EXPECT_EQ(error, text);
  }
  ::unsetenv("FAKE_PKEXEC_STATUS");
  ::setenv("PATH", oldPath.c_str(), 1);
  // pkexec ran nothing.
  EXPECT_EQ(Log(), (std::vector<std::string>(2, std::string("pkexec ") + FAKE_FIREWALL_HELPER_PATH)));
}

TEST_F(FirewallOpeningTest, aHelperThatCannotOpenGivesItsReasonAndLeavesNothing) {
  ::setenv("FAKE_NFT_CHAINS", R"({"nftables": []})", 1);
  std::string error;
  EXPECT_FALSE(FirewallOpening::Open(FirewallKind::Nftables, {kEth0}, options_, error));
  EXPECT_EQ(error, "no nftables input chain drops these replies");
  EXPECT_EQ(Log(), std::vector<std::string>{"nft -j list chains"});
}

TEST_F(FirewallOpeningTest, aHelperThatCannotBeStartedIsReported) {
  options_.helperPath = (dir_ / "missing").string();
  std::string error;
  EXPECT_FALSE(FirewallOpening::Open(FirewallKind::Ufw, {kEth0}, options_, error));
  EXPECT_FALSE(error.empty());
}

// Only a program that runs from a development build's folder may start the
// helper built there; an installed one, or any program of a build without
// the fallback, starts the installed helper (or reports it missing).
TEST(FirewallHelperPathTest, theBuildFoldersHelperOnlyForAProgramInThatFolder) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("skyvale-fw-path-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path build = root / "build", installedDir = root / "usr/libexec/skyvale";
  for (const auto& dir : {build / "hostnet", build / "cli", installedDir, root / "usr/bin"})
    fs::create_directories(dir);
  const auto program = [](const fs::path& file) {
    std::ofstream(file) << "#!/bin/sh\n";
    fs::permissions(file, fs::perms::owner_all);
    return file.string();
  };
  const std::string built = program(build / "hostnet/skyvale-firewall-helper");
  const std::string inBuild = program(build / "cli/skyvale-cli");
  const std::string installedProgram = program(root / "usr/bin/skyvale-cli");
  const std::string installed = (installedDir / "skyvale-firewall-helper").string();
  const std::string beside = (root / "build-other/cli/skyvale-cli").string();  // a name that starts alike
  fs::create_directories(root / "build-other/cli");
  program(beside);
  fs::create_directory_symlink(build, root / "link-to-build");

  const FirewallHelperPlaces withFallback{installed, built, build.string()};
  const FirewallHelperPlaces withoutFallback{installed, "", ""};
  const struct {
    const char* what;
    FirewallHelperPlaces places;
    std::string program;
    std::string chosen;
  } cases[] = {
      {"a program in the build folder", withFallback, inBuild, built},
      {"reached through a link to the folder", withFallback, (root / "link-to-build/cli/skyvale-cli").string(), built},
      {"an installed program", withFallback, installedProgram, installed},
      {"a program in a folder whose name begins alike", withFallback, beside, installed},
      {"a program that is not there", withFallback, (build / "cli/missing").string(), installed},
      {"a build without the fallback", withoutFallback, inBuild, installed},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseFirewallHelperPath(c.places, c.program), c.chosen) << c.what;

  // The installed helper, once there, is always the one.
  program(installed);
  EXPECT_EQ(ChooseFirewallHelperPath(withFallback, inBuild), installed);
  fs::remove_all(root);
}

TEST(ManualRemovalTextTest, namesEachCommandWithSudo) {
  EXPECT_EQ(ManualRemovalText(FirewallKind::Nftables, {"nft delete rule inet filter input handle 7"}),
            "If it stays after the program ends, take it out with:\n"
            "    sudo nft delete rule inet filter input handle 7");
}

}  // namespace
}  // namespace hostnet
