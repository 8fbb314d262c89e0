// A writer for profile ("ini") files that follows the rules the Windows
// profile functions apply, so a file the wizard updates looks as it would on
// Windows:
//  - a file that does not exist (or is empty) gets the section line and the
//    key line, each ending in CR LF;
//  - in an existing file only the key's line in the section is replaced, or a
//    key line is added after the section's last non-blank line; a missing
//    section is added at the end; every other byte stays as it was.
// Section and key names compare without regard to case or surrounding blanks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace profile {

// The text of a profile file after setting `key` in `section` to `value`.
// `existing` is the file's current content, nullopt when there is no file.
// CR, LF and NUL in `value` are written as blanks, so the value never spills
// onto lines of its own.
std::string UpdatedText(const std::optional<std::string>& existing, std::string_view section,
                        std::string_view key, std::string_view value);

// Sets one key in a profile file on disk, creating the file when needed. The
// new content replaces the old one in one step (a temporary file renamed over
// it), so a failed write never leaves a half-written file behind. Returns
// false when the file cannot be read or written, also when it is read-only
// (no write permission for anyone): the user's protection stands, even for root.
// A new file gets the permissions the process's umask allows; an existing one
// keeps its own.
// Also false, with nothing read or written, when `path` is a symbolic link
// that belongs to someone other than the user (see IsForeignLink); a link of
// the user's own is followed and the file it points to updated.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path);

// True when `path` itself is a symbolic link not owned by the user running
// the program: one someone else may have planted in a shared folder.
bool IsForeignLink(const std::string& path);

}  // namespace profile
