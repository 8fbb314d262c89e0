#include "wizard/profile_file.h"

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

TEST(ProfileFile, shouldFailWithoutTouchingAnythingInAMissingFolder) {
  EXPECT_FALSE(profile::WritePrivateProfileString("S", "K", "1", "/nonexistent-folder/x/a.ini"));
}

}  // namespace
