// The skyvale-cli program itself, started as a script would start it: its
// settings from the environment, its exit codes, its standard input, and a
// run against the qvr4210-sim program.
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "cli_runner.h"
#include "process.h"
#include "qvrsim/qvrsim.h"

namespace cli {
namespace {

using clitest::LineCount;
using clitest::ProcessResult;
using nlohmann::json;

constexpr const char* kScale = "0.02";

ProcessResult RunCliProgram(const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env,
                            const std::string& input = {}) {
  return clitest::RunProcess(SKYVALE_CLI_PATH, args, env, input);
}

std::map<std::string, std::string> LoopbackEnvironment(std::uint16_t port) {
  return {{"SKYVALE_PSI_PORT", std::to_string(port)},
          {"SKYVALE_PSI_BROADCAST", "127.0.0.1"},
          {"SKYVALE_PSI_LOCAL_ADDRESSES", "127.0.0.1"},
          {"SKYVALE_TIMING_SCALE", kScale}};
}

class CliProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_.setTimingScale(0.02);
    auto office = qvrsim::DeviceSetup::make("GP1A2B3C", "Office");
    office.printers[0] = {true, "HP LaserJet 1020", '0', "Ready"};
    ASSERT_TRUE(sim_.addDevice(office));
    auto mute = qvrsim::DeviceSetup::make("GP00FFEE", "Mute");
    mute.faults.silent = true;
    ASSERT_TRUE(sim_.addDevice(mute));
    std::string error;
    ASSERT_TRUE(sim_.start(&error)) << error;
  }

  qvrsim::Simulator sim_;
};

TEST_F(CliProgramTest, takesTheProtocolSettingsFromTheEnvironment) {
  const auto result = RunCliProgram({"discover", "--json"}, LoopbackEnvironment(sim_.port()));
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  const json list = json::parse(result.out);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["identifier"], "GP00FFEE");
  EXPECT_EQ(list[1]["identifier"], "GP1A2B3C");
  // stderr is no terminal here: no progress line, no other noise.
  EXPECT_EQ(result.err, "");
}

TEST_F(CliProgramTest, commandLineOptionsWinOverTheEnvironment) {
  auto env = LoopbackEnvironment(sim_.port());
  // Nothing listens there (the simulator's own port is never 9).
  env["SKYVALE_PSI_PORT"] = "9";
  const auto result =
      RunCliProgram({"show", "GP1A2B3C", "--json", "--port", std::to_string(sim_.port())}, env);
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_EQ(json::parse(result.out)["settings"]["serverName"]["value"], "Office");
}

TEST_F(CliProgramTest, unreadableEnvironmentIsAUsageError) {
  for (const char* name : {"SKYVALE_PSI_PORT", "SKYVALE_PSI_BROADCAST",
                           "SKYVALE_PSI_LOCAL_ADDRESSES", "SKYVALE_TIMING_SCALE"}) {
    auto env = LoopbackEnvironment(sim_.port());
    env[name] = "not-a-value";
    const auto result = RunCliProgram({"discover"}, env);
    EXPECT_EQ(result.exitCode, kExitUsage) << name;
    EXPECT_EQ(LineCount(result.err), 1) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

struct ExitCase {
  const char* name;
  std::vector<std::string> args;
  int code;
};

class CliProgramExitTest : public CliProgramTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(CliProgramExitTest, exitCodeSaysWhatFailed) {
  const auto result = RunCliProgram(GetParam().args, LoopbackEnvironment(sim_.port()));
  EXPECT_EQ(result.exitCode, GetParam().code) << result.err;
  if (GetParam().code != kExitOk) {
    EXPECT_EQ(LineCount(result.err), 1) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliProgramExitTest,
    ::testing::Values(ExitCase{"found", {"printers", "Office"}, kExitOk},
                      ExitCase{"unknownServer", {"show", "GP999999"}, kExitNotFound},
                      ExitCase{"silentServer", {"show", "Mute"}, kExitNoAnswer},
                      ExitCase{"ambiguousAddress", {"survey", "127.0.0.1"}, kExitAmbiguous},
                      ExitCase{"usage", {"show"}, kExitUsage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliProgramInputTest, readsThePassphraseFromStandardInput) {
  const auto result = RunCliProgram({"wep-keys", "--128", "--json"}, {}, "secret\n");
  ASSERT_EQ(result.exitCode, kExitOk) << result.err;
  EXPECT_EQ(json::parse(result.out)["keys"][0], "1c064922046d6517dfef3b7ef3");
  EXPECT_EQ(result.out.find("secret"), std::string::npos);
  EXPECT_EQ(result.err, "");

  const auto none = RunCliProgram({"wep-keys"}, {}, "");
  EXPECT_EQ(none.exitCode, kExitBadInput);
  EXPECT_EQ(LineCount(none.err), 1) << none.err;
}

TEST(CliProgramOutputTest, failsWhenTheResultCannotBeWritten) {
  // /dev/full refuses every write, as a full disk does.
  const auto result = clitest::RunProcess(
      "/bin/sh", {"-c", "exec \"$0\" wep-keys --json >/dev/full", SKYVALE_CLI_PATH}, {},
      "secret\n");
  EXPECT_EQ(result.exitCode, kExitFailure) << result.err;
  EXPECT_EQ(LineCount(result.err), 1) << result.err;
  EXPECT_NE(result.err.find("standard output"), std::string::npos) << result.err;
}

TEST(CliAgainstSimProgramTest, listsTheDemoPrintServersOfQvr4210Sim) {
  clitest::BackgroundProcess simProgram(
      QVR4210_SIM_PATH, {"--demo", "--bind", "127.0.0.1", "--port", "0", "--quiet",
                         "--timing-scale", kScale});
  ASSERT_TRUE(simProgram.started());
  const std::string banner = simProgram.readLine(std::chrono::seconds(10));
  std::smatch match;
  ASSERT_TRUE(std::regex_search(banner, match, std::regex(R"(127\.0\.0\.1:(\d+))"))) << banner;
  const auto env = LoopbackEnvironment(static_cast<std::uint16_t>(std::stoi(match[1])));

  const auto discover = RunCliProgram({"discover"}, env);
  ASSERT_EQ(discover.exitCode, kExitOk) << discover.err;
  // Columns are as wide as their longest entry (a ten-byte identifier here).
  // Each demo print server answers from an address of its own on loopback.
  for (const char* row : {R"(PS-1A2B3C +0A4D711A2B3C +127\.\d+\.\d+\.[123] +GP1A2B3C\n)",
                          R"(PS-00FFEE +0A4D7100FFEE +127\.\d+\.\d+\.[123] +GP00FFEE\n)",
                          R"(PS-5A6B7C +0A4D715A6B7C01 +127\.\d+\.\d+\.[123] +GP5A6B7C01\n)"})
    EXPECT_TRUE(std::regex_search(discover.out, std::regex(row))) << row << "\n" << discover.out;

  const auto survey = RunCliProgram({"survey", "GP1A2B3C", "--json"}, env);
  ASSERT_EQ(survey.exitCode, kExitOk) << survey.err;
  const json networks = json::parse(survey.out);
  ASSERT_FALSE(networks.empty());
  for (std::size_t i = 1; i < networks.size(); ++i) {
    EXPECT_GE(networks[i - 1]["signal"].get<int>(), networks[i]["signal"].get<int>());
  }

  const auto printers = RunCliProgram({"printers", "0A4D711A2B3C", "--json"}, env);
  ASSERT_EQ(printers.exitCode, kExitOk) << printers.err;
  EXPECT_EQ(json::parse(printers.out).size(), 2u);

  EXPECT_EQ(simProgram.stop(), 0);
}

}  // namespace
}  // namespace cli
