// The wizard's options file: before each wizard start the menu copies it from
// the CD to where the wizard reads its options, and makes the copy writable
// (a file copied from a CD would otherwise stay read-only). Nothing about it
// is reported: the wizard starts whether or not the copy worked.
#pragma once

#include <filesystem>

namespace launcher {

// Below the current directory.
inline constexpr char kOptionsFileSource[] = "Utility/Skyvale/Skyvale.ini";
inline constexpr char kOptionsFileName[] = "Skyvale.ini";

// Copies <currentDirectory>/Utility/Skyvale/Skyvale.ini over `destination`
// (its folder is made when missing). True when the copy is in place; the
// caller goes on either way.
bool CopyOptionsFile(const std::filesystem::path& currentDirectory,
                     const std::filesystem::path& destination);

}  // namespace launcher
