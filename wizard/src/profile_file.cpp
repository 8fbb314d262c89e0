#include "wizard/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

namespace profile {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// One line of the file: its text without the line end, and the line end as it
// was ("\r\n", "\n", or empty for a last line without one).
struct Line {
  std::string text;
  std::string end;
};

std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t nl = content.find('\n', pos);
    if (nl == std::string::npos) {
      lines.push_back({content.substr(pos), ""});
      break;
    }
    std::size_t textEnd = nl;
    if (textEnd > pos && content[textEnd - 1] == '\r') --textEnd;
    lines.push_back({content.substr(pos, textEnd - pos), content.substr(textEnd, nl + 1 - textEnd)});
    pos = nl + 1;
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The section name of a "[name]" line, nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view text) {
  std::string_view t = Trim(text);
  if (t.empty() || t.front() != '[') return std::nullopt;
  t.remove_prefix(1);
  std::size_t close = t.find(']');
  return close == std::string_view::npos ? t : t.substr(0, close);
}

// The key of a "key=value" line, nullopt for a line without '='.
std::optional<std::string_view> KeyName(std::string_view text) {
  std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return text.substr(0, eq);
}

// The process's file creation mask (reading it means setting it for a moment).
mode_t CurrentUmask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

bool IsBlank(std::string_view text) { return Trim(text).empty(); }

std::string Join(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) {
    out += line.text;
    out += line.end;
  }
  return out;
}

}  // namespace

std::string UpdatedText(const std::optional<std::string>& existing, std::string_view section,
                        std::string_view key, std::string_view value) {
  // A line break or NUL in a value (an SSID from the air may hold any byte)
  // would end the key's line and start lines of the sender's choosing, such
  // as a section of their own: each becomes a blank and the value stays on
  // its one line.
  std::string oneLine(value);
  for (char& c : oneLine)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  std::string keyLine = std::string(Trim(key)) + "=" + oneLine;
  std::string sectionLine = "[" + std::string(Trim(section)) + "]";
  if (!existing || existing->empty()) {
    return sectionLine + std::string(kLineEnd) + keyLine + std::string(kLineEnd);
  }

  std::vector<Line> lines = SplitLines(*existing);
  // Find the section: its header line and the line after its last line.
  std::size_t header = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionName(lines[i].text);
    if (name && SameName(*name, section)) {
      header = i;
      break;
    }
  }
  if (header == lines.size()) {
    if (!lines.back().end.size()) lines.back().end = std::string(kLineEnd);
    lines.push_back({sectionLine, std::string(kLineEnd)});
    lines.push_back({keyLine, std::string(kLineEnd)});
    return Join(lines);
  }
  std::size_t lastContent = header;  // the section's last non-blank line
  std::size_t i = header + 1;
  for (; i < lines.size() && !SectionName(lines[i].text); ++i) {
    auto name = KeyName(lines[i].text);
    if (name && SameName(*name, key)) {
      lines[i].text = keyLine;  // keeps the line's own line end
      return Join(lines);
    }
    if (!IsBlank(lines[i].text)) lastContent = i;
  }
  if (lines[lastContent].end.empty()) lines[lastContent].end = std::string(kLineEnd);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastContent) + 1,
               Line{keyLine, std::string(kLineEnd)});
  return Join(lines);
}

bool IsForeignLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid != ::geteuid();
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // In a folder others may create names in (a sticky /tmp), a link someone
  // else planted would make this write replace whatever file of the user it
  // points to (a ~/.bashrc): such a link is never followed. A link of the
  // user's own is followed so the file it points to is the one updated.
  if (IsForeignLink(path)) return false;
  fs::path target = fs::path(path);
  if (fs::is_symlink(target, ec)) {
    fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved;
  }
  // From here on no link is followed at the target's place: one that appears
  // there after the check above makes the open fail (ELOOP) instead of
  // reading or writing through it.
  std::optional<std::string> existing;
  struct stat existingStat {};
  // Not blocking: a pipe planted under the name is refused below, not waited on.
  const int in = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) {
    // A link of the user's own that leads nowhere is replaced by the file, as
    // before (the rename below replaces the link itself, never its target).
    const int error = errno;
    const bool danglingOwnLink = error == ELOOP && !IsForeignLink(target.string());
    if (error != ENOENT && !danglingOwnLink) return false;
  } else {
    // A file the user cannot write (or made read-only) stays as it is, as it
    // would where the file is written in place.
    bool readable = ::fstat(in, &existingStat) == 0 && S_ISREG(existingStat.st_mode) &&
                    (existingStat.st_mode & 0222) != 0 && ::access(target.c_str(), W_OK) == 0;
    std::string text;
    char buffer[8192];
    while (readable) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        readable = n == 0;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(in);
    if (!readable) return false;
    existing = std::move(text);
  }
  const std::string content = UpdatedText(existing, section, key, value);

  // Written to a new file of a unique name beside the target (created
  // exclusively, so nothing planted under a guessable name is followed), then
  // renamed over it: a failed write never leaves a half-written file behind.
  std::string temp = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    // A folder the user may not create files in, holding a file the user may
    // write: that file is rewritten in place.
    if (!existing) return false;
    const int out = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (out < 0) return false;
    bool written = true;
    for (std::size_t done = 0; written && done < content.size();) {
      const ssize_t n = ::write(out, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      written = n > 0;
      if (written) done += static_cast<std::size_t>(n);
    }
    return ::close(out) == 0 && written;
  }
  bool ok = true;
  for (std::size_t done = 0; ok && done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The permissions the user gave the file, or those a newly created file gets.
  const mode_t mode = existing ? (existingStat.st_mode & 07777) : (0666 & ~CurrentUmask());
  ok = ::fchmod(fd, mode) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

}  // namespace profile
