#include "wizard/summary_file.h"

#include "wizard/profile_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
  ASSERT_EQ(summary::WriteSummaryFile(file.string(), config, "192.168.1.20"),
            summary::SummaryWrite::kWritten);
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
  ASSERT_EQ(summary::WriteSummaryFile(file.string(), config, "10.0.0.9"),
            summary::SummaryWrite::kWritten);
  EXPECT_EQ(Read(file),
            "[Printers]\r\nDefault=Laser\r\n\r\n"
            "[Setting]\r\nSSID=\"My Home Net\"\r\nOwner=me\r\n"
            "PrintServerName=\"PS Office\"\r\n"
            "IPAddress=\"10.0.0.9\"\r\n"
            "SubnetAddress=\"255.255.255.0\"\r\n"
            "SecurityMode=\"\"\r\n"
            "\r\n[Zeta]\nz=1\n");
}

// A line break in a name from the air would start lines of the sender's
// choosing (here a section and key of its own); it is written as blanks.
TEST_F(SummaryFileOnDisk, shouldKeepEachValueOnItsOneLine) {
  auto file = dir / "Config.txt";
  config.ssid = std::string("\r\n[Other]\r\nKey=1");
  config.serverName = std::string("PS\0Office\n", 10);
  ASSERT_EQ(summary::WriteSummaryFile(file.string(), config, "192.168.1.20"),
            summary::SummaryWrite::kWritten);
  EXPECT_EQ(Read(file),
            "[Setting]\r\n"
            "PrintServerName=\"PS Office \"\r\n"
            "IPAddress=\"192.168.1.20\"\r\n"
            "SubnetAddress=\"255.255.255.0\"\r\n"
            "SSID=\"  [Other]  Key=1\"\r\n"
            "SecurityMode=\"WEP 128 Bit\"\r\n");
}

// In a sticky shared folder (as /tmp), a link another user planted under the
// chosen name must not make the save replace the file it points to (the
// user's ~/.bashrc); a link of the user's own is still followed.
TEST_F(SummaryFileOnDisk, shouldNotWriteThroughAnotherUsersLink) {
  namespace fs = std::filesystem;
  if (::geteuid() != 0) GTEST_SKIP() << "planting another user's link takes root";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_NE(nobody->pw_uid, ::geteuid());
  const auto shared = dir / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string before = "alias ls='ls --color'\n";

  struct Case {
    const char* name;
    uid_t linkOwner;
    summary::SummaryWrite result;
    bool written;  // the file the link points to holds the summary
  };
  const Case cases[] = {{"another user's link", nobody->pw_uid, summary::SummaryWrite::kForeignLink,
                         false},
                        {"the user's own link", ::geteuid(), summary::SummaryWrite::kWritten, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto victim = dir / "bashrc";
    const auto link = shared / "Config.txt";
    { std::ofstream(victim, std::ios::binary) << before; }
    fs::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);

    EXPECT_EQ(summary::WriteSummaryFile(link.string(), config, "192.168.1.20"), c.result);
    EXPECT_EQ(profile::WritePrivateProfileString("Setting", "SSID", "\"x\"", link.string()),
              c.written);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), victim);
    if (c.written)
      EXPECT_NE(Read(victim).find("SSID=\"x\"\r\n"), std::string::npos);
    else
      EXPECT_EQ(Read(victim), before);
    // Nothing else was left in the shared folder either (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), {}), 1);
    fs::remove(link);
  }
}

}  // namespace
