#include "launcher/options_file.h"

#include <system_error>

namespace launcher {

namespace {

namespace fs = std::filesystem;

// FILE_ATTRIBUTE_NORMAL: the owner may read and write the file.
void MakeWritable(const fs::path& file) {
  std::error_code ignored;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                  ignored);
}

}  // namespace

bool CopyOptionsFile(const fs::path& currentDirectory, const fs::path& destination) {
  std::error_code error;
  // A copy left read-only by an earlier start would refuse to be replaced.
  if (fs::exists(destination, error)) MakeWritable(destination);
  const fs::path source = currentDirectory / kOptionsFileSource;
  if (!fs::is_regular_file(source, error)) return false;
  if (destination.has_parent_path()) fs::create_directories(destination.parent_path(), error);
  if (!fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error))
    return false;
  MakeWritable(destination);
  return true;
}

}  // namespace launcher
