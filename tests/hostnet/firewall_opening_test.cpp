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
            std::vector<std::string>{ShellCommandText(UfwRuleCommand(kEth0, false))});
  EXPECT_EQ(Log(), std::vector<std::string>{Text(UfwRuleCommand(kEth0, true))});
  EXPECT_TRUE(opening->Close());
  EXPECT_EQ(Log(), (std::vector<std::string>{Text(UfwRuleCommand(kEth0, true)),
                                             Text(UfwRuleCommand(kEth0, false))}));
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
  ASSERT_EQ(Log(), std::vector<std::string>{Text(UfwRuleCommand(kEth0, true))});

  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  EXPECT_EQ(LogOnceItHas(Text(UfwRuleCommand(kEth0, false))),
            (std::vector<std::string>{Text(UfwRuleCommand(kEth0, true)),
                                      Text(UfwRuleCommand(kEth0, false))}));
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
                                             Text(UfwRuleCommand(kEth0, true))}));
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

TEST(ManualRemovalTextTest, namesEachCommandWithSudo) {
  EXPECT_EQ(ManualRemovalText(FirewallKind::Nftables, {"nft delete rule inet filter input handle 7"}),
            "If it stays after the program ends, take it out with:\n"
            "    sudo nft delete rule inet filter input handle 7");
}

}  // namespace
}  // namespace hostnet
