#include "wizard/profile_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

struct UpdateCase {
  const char* name;
  std::optional<std::string> before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

class ProfileUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(ProfileUpdate, shouldChangeOnlyWhatTheKeyNeeds) {
  const UpdateCase& c = GetParam();
  EXPECT_EQ(profile::UpdatedText(c.before, c.section, c.key, c.value), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileUpdate,
    ::testing::Values(
        UpdateCase{"newFile", std::nullopt, "Setting", "SSID", "\"x\"",
                   "[Setting]\r\nSSID=\"x\"\r\n"},
        UpdateCase{"emptyFile", std::string(), "Setting", "SSID", "\"x\"",
                   "[Setting]\r\nSSID=\"x\"\r\n"},
        UpdateCase{"replaceKeepsLineEnd", std::string("[Setting]\nSSID=\"old\"\nMore=1\n"),
                   "Setting", "SSID", "\"new\"", "[Setting]\nSSID=\"new\"\nMore=1\n"},
        UpdateCase{"keyAndSectionIgnoreCase", std::string("[setting]\r\n ssid =1\r\n"), "Setting",
                   "SSID", "2", "[setting]\r\nSSID=2\r\n"},
        UpdateCase{"addKeyAfterLastEntryBeforeBlankLines",
                   std::string("[Setting]\r\nA=1\r\n\r\n[Other]\r\nB=2\r\n"), "Setting", "C", "3",
                   "[Setting]\r\nA=1\r\nC=3\r\n\r\n[Other]\r\nB=2\r\n"},
        UpdateCase{"sameKeyInOtherSectionUntouched",
                   std::string("[Other]\r\nSSID=keep\r\n[Setting]\r\nA=1\r\n"), "Setting", "SSID",
                   "x", "[Other]\r\nSSID=keep\r\n[Setting]\r\nA=1\r\nSSID=x\r\n"},
        UpdateCase{"newSectionAtEndOfFileWithoutLineEnd", std::string("; note\r\n[Other]\r\nB=2"),
                   "Setting", "A", "1", "; note\r\n[Other]\r\nB=2\r\n[Setting]\r\nA=1\r\n"},
        UpdateCase{"lastSectionWithoutLineEnd", std::string("[Setting]\r\nA=1"), "Setting", "B",
                   "2", "[Setting]\r\nA=1\r\nB=2\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ProfileFile, shouldCreateAndThenUpdateAFileOnDisk) {
  auto dir = std::filesystem::temp_directory_path() / ("wiz-profile-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "a.ini";
  std::filesystem::remove(file);
  ASSERT_TRUE(profile::WritePrivateProfileString("S", "K", "1", file.string()));
  ASSERT_TRUE(profile::WritePrivateProfileString("S", "K", "2", file.string()));
  ASSERT_TRUE(profile::WritePrivateProfileString("S", "L", "3", file.string()));
  EXPECT_EQ(ReadFile(file), "[S]\r\nK=2\r\nL=3\r\n");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  std::filesystem::remove_all(dir);
}

class ProfileFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("wiz-profile-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  static std::filesystem::perms Perms(const std::filesystem::path& p) {
    return std::filesystem::status(p).permissions() & std::filesystem::perms::mask;
  }
  std::filesystem::path dir;
};

TEST_F(ProfileFileOnDisk, shouldLeaveAReadOnlyFileAsItIs) {
  auto file = dir / "kept.ini";
  { std::ofstream(file, std::ios::binary) << "[Setting]\r\nSSID=\"old\"\r\n"; }
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  EXPECT_FALSE(profile::WritePrivateProfileString("Setting", "SSID", "\"new\"", file.string()));
  EXPECT_EQ(ReadFile(file), "[Setting]\r\nSSID=\"old\"\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(ProfileFileOnDisk, shouldKeepAnExistingFilesPermissionsAndGiveANewOneTheUmasks) {
  namespace fs = std::filesystem;
  auto mine = dir / "mine.ini";
  { std::ofstream(mine, std::ios::binary) << "[S]\r\n"; }
  fs::permissions(mine, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(profile::WritePrivateProfileString("S", "K", "1", mine.string()));
  EXPECT_EQ(Perms(mine), fs::perms::owner_read | fs::perms::owner_write);

  const mode_t old = ::umask(027);
  auto fresh = dir / "fresh.ini";
  const bool written = profile::WritePrivateProfileString("S", "K", "1", fresh.string());
  ::umask(old);
  ASSERT_TRUE(written);
  EXPECT_EQ(Perms(fresh), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ProfileFileOnDisk, shouldUpdateAWritableFileInAFolderWithoutRoomForNewFiles) {
  namespace fs = std::filesystem;
  if (::geteuid() == 0) GTEST_SKIP() << "root may create files in any folder";
  auto file = dir / "kept.ini";
  { std::ofstream(file, std::ios::binary) << "[Other]\r\nA=1\r\n"; }
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  const bool written = profile::WritePrivateProfileString("Setting", "SSID", "\"x\"", file.string());
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadFile(file), "[Other]\r\nA=1\r\n[Setting]\r\nSSID=\"x\"\r\n");
}

TEST_F(ProfileFileOnDisk, shouldUpdateTheFileALinkPointsToAndKeepTheLink) {
  auto real = dir / "real.ini";
  auto link = dir / "link.ini";
  { std::ofstream(real, std::ios::binary) << "[S]\r\nK=0\r\n"; }
  std::filesystem::create_symlink(real, link);
  ASSERT_TRUE(profile::WritePrivateProfileString("S", "K", "1", link.string()));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(real), "[S]\r\nK=1\r\n");
}

TEST(ProfileFile, shouldFailWithoutTouchingAnythingInAMissingFolder) {
  EXPECT_FALSE(profile::WritePrivateProfileString("S", "K", "1", "/nonexistent-folder/x/a.ini"));
}

}  // namespace
