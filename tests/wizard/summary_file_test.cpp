#include "wizard/summary_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

struct ModeCase {
  int mode;
  int keyLength;
  const char* text;
};

TEST(SummaryFile, shouldNameTheSecurityModeByModeAndKeyLength) {
  const ModeCase cases[] = {{0, 0, "Disable"},      {0, 13, "Disable"},    {1, 5, "WEP 64 Bit"},
                            {1, 13, "WEP 128 Bit"}, {1, 0, "WEP 128 Bit"}, {2, 32, "WPA-PSK"},
                            {3, 5, ""},             {-1, 5, ""}};
  for (const ModeCase& c : cases)
    EXPECT_EQ(summary::SecurityModeText(c.mode, c.keyLength), c.text)
        << "mode " << c.mode << " key length " << c.keyLength;
}

class SummaryFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("wiz-summary-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    config.serverName = "PS Office";
    config.subnetMask = "255.255.255.0";
    config.ssid = "My Home Net";
    config.securityMode = 1;
    config.keyLength = 13;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path dir;
  DeviceConfig config;
};

TEST_F(SummaryFileOnDisk, shouldWriteSixCrLfLinesToANewFile) {
  auto file = dir / "Config.txt";
  ASSERT_TRUE(summary::WriteSummaryFile(file.string(), config, "192.168.1.20"));
  EXPECT_EQ(Read(file),
            "[Setting]\r\n"
            "PrintServerName=\"PS Office\"\r\n"
            "IPAddress=\"192.168.1.20\"\r\n"
            "SubnetAddress=\"255.255.255.0\"\r\n"
            "SSID=\"My Home Net\"\r\n"
            "SecurityMode=\"WEP 128 Bit\"\r\n");
}

TEST_F(SummaryFileOnDisk, shouldKeepOtherSectionsAndKeysOfAnExistingFile) {
  auto file = dir / "mine.ini";
  {
    std::ofstream out(file, std::ios::binary);
    out << "[Printers]\r\nDefault=Laser\r\n\r\n[Setting]\r\nSSID=\"old\"\r\nOwner=me\r\n"
           "\r\n[Zeta]\nz=1\n";
  }
  config.securityMode = 3;  // a mode the wizard has no name for: two quotes
  ASSERT_TRUE(summary::WriteSummaryFile(file.string(), config, "10.0.0.9"));
  EXPECT_EQ(Read(file),
            "[Printers]\r\nDefault=Laser\r\n\r\n"
            "[Setting]\r\nSSID=\"My Home Net\"\r\nOwner=me\r\n"
            "PrintServerName=\"PS Office\"\r\n"
            "IPAddress=\"10.0.0.9\"\r\n"
            "SubnetAddress=\"255.255.255.0\"\r\n"
            "SecurityMode=\"\"\r\n"
            "\r\n[Zeta]\nz=1\n");
}

}  // namespace
