// The command line itself and the commands that need no print server.
#include <set>

#include <gtest/gtest.h>

#include <device/wep_keys.h>
#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "cli_runner.h"

namespace cli {
namespace {

using clitest::LineCount;
using clitest::RunInProcess;

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, shouldExitWithTheUsageCodeAndOneLineOnStderr) {
  const auto result = RunInProcess(GetParam().args);
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(LineCount(result.err), 1) << result.err;
  EXPECT_EQ(result.err.rfind("skyvale-cli: ", 0), 0u) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    ::testing::Values(
        UsageCase{"noCommand", {}},
        UsageCase{"unknownCommand", {"reboot"}},
        UsageCase{"unknownOption", {"discover", "--fast"}},
        UsageCase{"showWithoutServer", {"show"}},
        UsageCase{"surveyWithoutServer", {"survey"}},
        UsageCase{"printersWithoutServer", {"printers", "--json"}},
        UsageCase{"twoServers", {"show", "GP1A2B3C", "GP00FFEE"}},
        // The passphrase is never taken from the command line.
        UsageCase{"passphraseAsArgument", {"wep-keys", "secret"}},
        UsageCase{"portOutOfRange", {"discover", "--port", "70000"}},
        UsageCase{"portNotANumber", {"discover", "--port", "x"}},
        UsageCase{"broadcastNotAnAddress", {"discover", "--broadcast", "localhost"}},
        UsageCase{"localAddressNotAnAddress", {"discover", "--local-address", "127.0.0"}},
        UsageCase{"timingScaleZero", {"discover", "--timing-scale", "0"}},
        UsageCase{"timingScaleNegative", {"discover", "--timing-scale", "-1"}}),
    [](const auto& info) { return std::string(info.param.name); });

class HelpTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(HelpTest, shouldPrintUsageOnStdoutAndSucceed) {
  const auto result = RunInProcess(GetParam());
  EXPECT_EQ(result.code, kExitOk);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Usage: skyvale-cli"), std::string::npos) << result.out;
  // Every help names the exit codes, so a script writer finds them anywhere.
  EXPECT_NE(result.out.find("4  print server did not answer"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Commands, HelpTest,
                         ::testing::Values(std::vector<std::string>{"--help"},
                                           std::vector<std::string>{"-h"},
                                           std::vector<std::string>{"discover", "--help"},
                                           std::vector<std::string>{"show", "--help"},
                                           std::vector<std::string>{"survey", "--help"},
                                           std::vector<std::string>{"printers", "--help"},
                                           std::vector<std::string>{"wep-keys", "--help"}));

TEST(HelpTest, shouldDescribeTheCommandsOwnOptions) {
  EXPECT_NE(RunInProcess({"show", "--help"}).out.find("--show-secrets"), std::string::npos);
  EXPECT_NE(RunInProcess({"wep-keys", "--help"}).out.find("--128"), std::string::npos);
  const auto top = RunInProcess({"--help"}).out;
  for (const char* option : {"--port", "--broadcast", "--local-address", "--timing-scale"}) {
    EXPECT_NE(top.find(option), std::string::npos) << option;
  }
}

TEST(ExitCodeTest, shouldGiveEveryCodeItsOwnMeaning) {
  std::set<std::string> meanings;
  for (int code = kExitOk; code <= kLastExitCode; ++code) {
    meanings.insert(ExitCodeMeaning(static_cast<ExitCode>(code)));
  }
  EXPECT_EQ(meanings.size(), static_cast<std::size_t>(kLastExitCode + 1));
  EXPECT_EQ(kExitUsage, 2);
  EXPECT_EQ(kExitNotFound, 3);
  EXPECT_EQ(kExitNoAnswer, 4);
  EXPECT_EQ(kExitBadReply, 5);
}

// Keys computed independently of this project for a few passphrases.
struct WepCase {
  const char* name;
  std::string input;
  std::vector<std::string> wep64;
  std::string wep128;
};

class WepKeysTest : public ::testing::TestWithParam<WepCase> {};

TEST_P(WepKeysTest, shouldDeriveTheKeysOfTheFirstInputLine) {
  const auto& c = GetParam();
  const auto keys64 = RunInProcess({"wep-keys", "--json"}, c.input);
  ASSERT_EQ(keys64.code, kExitOk) << keys64.err;
  const auto json64 = nlohmann::json::parse(keys64.out);
  EXPECT_EQ(json64["bits"], 64);
  EXPECT_EQ(json64["keys"], nlohmann::json(c.wep64));

  const auto keys128 = RunInProcess({"wep-keys", "--128", "--json"}, c.input);
  ASSERT_EQ(keys128.code, kExitOk) << keys128.err;
  const auto json128 = nlohmann::json::parse(keys128.out);
  EXPECT_EQ(json128["bits"], 128);
  EXPECT_EQ(json128["keys"], nlohmann::json::array({c.wep128}));
}

INSTANTIATE_TEST_SUITE_P(
    Passphrases, WepKeysTest,
    ::testing::Values(
        WepCase{"oneLetter", "A\n", {"fa3dc95886", "1af2dc378c", "4ff4a950f4", "7132f48967"},
                "d289a97565bc2d27ac8b8545a5"},
        WepCase{"crLfAndSecondLine", "secret\r\nignored\n",
                {"c93ca31eca", "dc1124096f", "af8c5062bf", "dd15219276"},
                "1c064922046d6517dfef3b7ef3"},
        WepCase{"thirtyTwoBytesNoLineEnd", "abcdefghijklmnopqrstuvwxyz012345",
                {"9b56ef77d5", "0ce39ca51b", "72f4cf4c18", "9c46d10b83"},
                "b1b0e3d0bdf4f1baec195866de"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WepKeysTest, shouldDeriveFromWindows1252BytesAndRefuseACharacterWithoutOne) {
  // "café" in UTF-8 gives the keys of the byte 0xE9, as other systems make them.
  const auto utf8 = RunInProcess({"wep-keys", "--json"}, "caf\xC3\xA9\n");
  ASSERT_EQ(utf8.code, kExitOk) << utf8.err;
  const auto cp1252 = DeriveWep64Keys("caf\xE9");
  EXPECT_EQ(nlohmann::json::parse(utf8.out)["keys"],
            nlohmann::json(std::vector<std::string>(cp1252.begin(), cp1252.end())));
  const auto refused = RunInProcess({"wep-keys"}, "\xC5\x91\n");  // ő
  EXPECT_EQ(refused.code, kExitBadInput);
  EXPECT_NE(refused.err.find("Windows-1252"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
}

TEST(WepKeysTest, shouldPrintATableWithoutThePassphrase) {
  const auto result = RunInProcess({"wep-keys"}, "Passphrase\n");
  ASSERT_EQ(result.code, kExitOk);
  EXPECT_EQ(result.out,
            "Key  WEP 64 bit\n"
            "1    e1ea467fdb\n"
            "2    e0f5fa0d9b\n"
            "3    10070d6a76\n"
            "4    9755ee176d\n");
  EXPECT_EQ(result.err, "");
  const auto wide = RunInProcess({"wep-keys", "--128"}, "Passphrase\n");
  EXPECT_EQ(wide.out, "Key  WEP 128 bit\n1-4  c536e9626a397395af5329928a\n");
}

class BadPassphraseTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BadPassphraseTest, shouldRefuseWithTheBadInputCode) {
  const auto result = RunInProcess({"wep-keys"}, GetParam());
  EXPECT_EQ(result.code, kExitBadInput);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(LineCount(result.err), 1) << result.err;
  // The refused passphrase is not repeated back.
  if (GetParam().size() > 1) {
    EXPECT_EQ(result.err.find(GetParam().substr(0, 20)), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadPassphraseTest,
                         ::testing::Values("", "\n", "\r\n",
                                           std::string(33, 'p') + "\n"));

}  // namespace
}  // namespace cli
