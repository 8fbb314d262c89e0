#include "hostnet/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stop_token>
#include <thread>

#include "hostnet/fake_process.h"

namespace hostnet {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

ProcessLaunch Launch(std::string program, std::vector<std::string> args = {}) {
  ProcessLaunch launch;
  launch.program = std::move(program);
  launch.arguments = std::move(args);
  return launch;
}

// Splits a Windows command line as the C runtime does, to check what the
// started program would see.
std::vector<std::string> ParseWindowsCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::string current;
  bool inQuotes = false, any = false;
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == '\\') {
      std::size_t n = 0;
      while (i < line.size() && line[i] == '\\') ++n, ++i;
      if (i < line.size() && line[i] == '"') {
        current.append(n / 2, '\\');
        if (n % 2) {
          current.push_back('"');
          ++i;
        }
      } else {
        current.append(n, '\\');
      }
      any = true;
    } else if (c == '"') {
      inQuotes = !inQuotes;
      any = true;
      ++i;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (any) args.push_back(current);
      current.clear();
      any = false;
      ++i;
    } else {
      current.push_back(c);
      any = true;
      ++i;
    }
  }
  if (any) args.push_back(current);
  return args;
}

TEST(QuoteWindowsArgumentTests, shouldComeBackWholeFromTheRuntimeParser) {
  const std::string names[] = {"Local Area Connection", "LAN", "a \"quoted\" name", "ends in backslash\\",
                               "back\\\\slashes\\\" mixed", "name\" source=static & calc", ""};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto quoted = QuoteWindowsArgument(name);
    EXPECT_EQ(ParseWindowsCommandLine("netsh.exe " + quoted + " source=dhcp"),
              (std::vector<std::string>{"netsh.exe", name, "source=dhcp"}));
  }
  EXPECT_EQ(QuoteWindowsArgument("Local Area Connection"), "\"Local Area Connection\"");
}

TEST(PosixProcessStarterTests, shouldPassEachArgumentWholeWithoutAShell) {
  PosixProcessStarter starter;
  const std::vector<std::string> tricky = {"Wired connection 1", "it's \"quoted\"", "$(touch /tmp/x)", "a;b|c",
                                           "*", ""};
  std::vector<std::string> args = {"%s|\\n"};
  args.insert(args.end(), tricky.begin(), tricky.end());
  const auto output = RunForOutput(starter, Launch("printf", args), 5s);
  ASSERT_TRUE(output.has_value());
  std::string expected;
  for (const auto& t : tricky) expected += t + "|\n";
  EXPECT_EQ(*output, expected);
}

TEST(PosixProcessStarterTests, shouldReportExitStatusAndMissingPrograms) {
  PosixProcessStarter starter;
  auto child = starter.Start(Launch("sh", {"-c", "exit 3"}));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->WaitUntil(Clock::now() + 5s), 3);
  EXPECT_EQ(starter.Start(Launch("/nonexistent/skyvale-no-such-program")), nullptr);
  EXPECT_EQ(RunForOutput(starter, Launch("false"), 5s), std::nullopt);
}

TEST(PosixProcessStarterTests, shouldKillAProcessAndWhatItStarted) {
  PosixProcessStarter starter;
  char dir[] = "/tmp/hostnet-kill-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string marker = std::string(dir) + "/late";
  // The grandchild would write the marker after 1 s unless the kill reaches it too.
  auto child = starter.Start(Launch("sh", {"-c", "(sleep 1; touch '" + marker + "') & sleep 100"}));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->WaitUntil(Clock::now() + 100ms), std::nullopt);
  child->Kill();
  EXPECT_EQ(child->WaitUntil(Clock::now()), 128 + 9);
  ::sleep(2);
  struct stat st {};
  EXPECT_NE(::stat(marker.c_str(), &st), 0) << "a grandchild outlived the kill";
  ::rmdir(dir);
}

TEST(RunProcessChainsTests, shouldKillWhatHangsAtTheLimitAndCountTheOthersFinished) {
  FakeProcessStarter starter([](const ProcessLaunch& launch) {
    FakeProgram p;
    p.runTime = launch.arguments.at(0) == "hang" ? FakeProgram::kForever : 50ms;
    return p;
  });
  const auto begin = Clock::now();
  const auto outcome = RunProcessChains(starter, {{Launch("x", {"quick"})}, {Launch("x", {"hang"})}, {Launch("x", {"quick"})}}, 600ms);
  const auto took = Clock::now() - begin;
  EXPECT_TRUE(outcome.timedOut);
  EXPECT_FALSE(outcome.AllFinished());
  ASSERT_EQ(outcome.chains.size(), 3u);
  EXPECT_TRUE(outcome.chains[0].finished);
  EXPECT_FALSE(outcome.chains[1].finished);
  EXPECT_TRUE(outcome.chains[2].finished);
  ASSERT_EQ(starter.Killed().size(), 1u);
  EXPECT_EQ(starter.Killed()[0].arguments[0], "hang");
  EXPECT_GE(took, 600ms);
}

TEST(RunProcessChainsTests, shouldKillEverythingWhenAStopIsRequested) {
  // A renewal that hangs while the wizard closes: the stop ends it long
  // before its limit, and nothing is left running.
  FakeProcessStarter starter([](const ProcessLaunch& launch) {
    FakeProgram p;
    p.runTime = launch.program == "hang" ? FakeProgram::kForever : 50ms;
    return p;
  });
  std::stop_source closing;
  std::jthread closer([&closing] {
    std::this_thread::sleep_for(200ms);
    closing.request_stop();
  });
  const auto begin = Clock::now();
  const auto outcome = RunProcessChains(
      starter, {{Launch("quick"), Launch("hang")}, {Launch("hang")}}, 60s, closing.get_token());
  const auto took = Clock::now() - begin;
  EXPECT_TRUE(outcome.stopped);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_FALSE(outcome.AllFinished());
  EXPECT_FALSE(outcome.AllSucceeded());
  EXPECT_EQ(starter.Killed().size(), 2u);
  EXPECT_LT(took, 30s) << "the stop, not the 60 s limit, ended it";

  // Asked to stop before it began: nothing is started.
  FakeProcessStarter untouched([](const ProcessLaunch&) { return FakeProgram{}; });
  const auto skipped = RunProcessChains(untouched, {{Launch("a")}}, 60s, closing.get_token());
  EXPECT_TRUE(skipped.stopped);
  EXPECT_TRUE(untouched.Started().empty());
}

TEST(RunProcessChainsTests, shouldStartAllChainsBeforeWaitingForAny) {
  // None of them ever ends; all four must still have been started.
  FakeProcessStarter starter([](const ProcessLaunch&) { return FakeProgram{false, 0, FakeProgram::kForever, ""}; });
  const auto outcome = RunProcessChains(starter, {{Launch("a")}, {Launch("b")}, {Launch("c")}, {Launch("d")}}, 100ms);
  EXPECT_EQ(starter.Started().size(), 4u);
  EXPECT_EQ(starter.Killed().size(), 4u);
  EXPECT_TRUE(outcome.allStarted);
  EXPECT_TRUE(outcome.timedOut);
}

TEST(RunProcessChainsTests, shouldStopStartingAtTheFirstFailureAndStillEndTheStartedOnes) {
  FakeProcessStarter starter([](const ProcessLaunch& launch) {
    FakeProgram p;
    p.failsToStart = launch.program == "broken";
    p.runTime = 100ms;
    return p;
  });
  const auto outcome = RunProcessChains(starter, {{Launch("a")}, {Launch("broken")}, {Launch("c")}}, 5s);
  EXPECT_FALSE(outcome.allStarted);
  EXPECT_FALSE(outcome.AllFinished());
  ASSERT_EQ(starter.Started().size(), 1u);
  EXPECT_EQ(starter.Started()[0].program, "a");
  EXPECT_TRUE(outcome.chains[0].finished);
  EXPECT_FALSE(outcome.chains[2].started);
  EXPECT_TRUE(starter.Killed().empty());
}

TEST(RunProcessChainsTests, shouldRunALaterStepOnlyAfterTheEarlierSucceeded) {
  FakeProcessStarter starter([](const ProcessLaunch& launch) {
    FakeProgram p;
    p.exitStatus = launch.arguments == std::vector<std::string>{"release", "eth1"} ? 1 : 0;
    return p;
  });
  const auto outcome = RunProcessChains(starter,
                                        {{Launch("t", {"release", "eth0"}), Launch("t", {"renew", "eth0"})},
                                         {Launch("t", {"release", "eth1"}), Launch("t", {"renew", "eth1"})}},
                                        5s);
  EXPECT_TRUE(outcome.AllFinished());
  EXPECT_FALSE(outcome.AllSucceeded());
  EXPECT_TRUE(outcome.chains[0].succeeded);
  EXPECT_FALSE(outcome.chains[1].succeeded);
  std::vector<std::string> commands;
  for (const auto& s : starter.Started()) commands.push_back(JoinedCommand(s));
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "t renew eth1"), 0);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "t renew eth0"), 1);
}

TEST(RunProcessChainsTests, shouldKillARealHangingProcessAtTheLimit) {
  PosixProcessStarter starter;
  const auto outcome = RunProcessChains(starter, {{Launch("true")}, {Launch("sleep", {"100"})}}, 300ms);
  EXPECT_TRUE(outcome.timedOut);
  EXPECT_TRUE(outcome.chains[0].succeeded);
  EXPECT_FALSE(outcome.chains[1].finished);
}

}  // namespace
}  // namespace hostnet
