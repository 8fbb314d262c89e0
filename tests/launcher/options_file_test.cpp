// The wizard's options file copied from the CD before each wizard start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "launcher/options_file.h"

namespace {

namespace fs = std::filesystem;

class OptionsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("tessaly-options-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    cd = root / "cd";
    destination = root / "config/Orvane/Skyvale.ini";
    fs::create_directories(cd / "Utility/Skyvale");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
  }
  static void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool OwnerMayWrite(const fs::path& file) {
    return (fs::status(file).permissions() & fs::perms::owner_write) != fs::perms::none;
  }

  fs::path root;
  fs::path cd;           // the CD's root
  fs::path destination;  // where the wizard reads its options
};

TEST_F(OptionsFile, shouldCopyTheCdFileIntoTheWizardsFolderAndMakeItWritable) {
  const fs::path source = cd / launcher::kOptionsFileSource;
  Write(source, "[PSI]\nTransportMode=2\n");
  fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(launcher::CopyOptionsFile(cd, destination));
  EXPECT_EQ(Read(destination), "[PSI]\nTransportMode=2\n");
  EXPECT_TRUE(OwnerMayWrite(destination));  // not left read-only as on the CD
}

TEST_F(OptionsFile, shouldReplaceAReadOnlyCopyLeftByAnEarlierStart) {
  Write(cd / launcher::kOptionsFileSource, "new");
  fs::create_directories(destination.parent_path());
  Write(destination, "old, read-only");
  fs::permissions(destination, fs::perms::owner_read);
  EXPECT_TRUE(launcher::CopyOptionsFile(cd, destination));
  EXPECT_EQ(Read(destination), "new");
  EXPECT_TRUE(OwnerMayWrite(destination));
}

TEST_F(OptionsFile, shouldLeaveTheDestinationAloneWhenTheCdHasNoOptionsFile) {
  fs::create_directories(destination.parent_path());
  Write(destination, "kept");
  EXPECT_FALSE(launcher::CopyOptionsFile(cd, destination));
  EXPECT_EQ(Read(destination), "kept");
}

TEST_F(OptionsFile, shouldFailQuietlyWhenTheDestinationCannotBeWritten) {
  Write(cd / launcher::kOptionsFileSource, "new");
  // A file where the destination's folder should be: nothing can go there,
  // whoever runs the test.
  fs::create_directories(root / "config");
  Write(root / "config/Orvane", "not a folder");
  EXPECT_FALSE(launcher::CopyOptionsFile(cd, destination));
  EXPECT_FALSE(fs::exists(destination));
}

}  // namespace
