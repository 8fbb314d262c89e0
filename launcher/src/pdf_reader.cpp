#include "launcher/pdf_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace launcher {

namespace fs = std::filesystem;

namespace {

using Group = std::map<std::string, std::string>;
using KeyFile = std::map<std::string, Group>;

std::string Trimmed(const std::string& text) {
  const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), space);
  auto end =
      std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), space).base();
  return std::string(begin, end);
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    std::string part = Trimmed(text.substr(start, end - start));
    if (!part.empty()) parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

// The groups and keys of a desktop entry or mimeapps.list file. Comments and
// lines that are neither a group nor a key are skipped; a key given twice
// keeps its first value. Empty when the file cannot be read.
KeyFile ReadKeyFile(const fs::path& path) {
  KeyFile file;
  std::ifstream in(path);
  if (!in) return file;
  Group* group = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      group = &file[line.substr(1, line.size() - 2)];
      continue;
    }
    const std::size_t equals = line.find('=');
    if (group == nullptr || equals == std::string::npos) continue;
    group->emplace(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
  }
  return file;
}

std::string Value(const KeyFile& file, const std::string& group, const std::string& key) {
  const auto g = file.find(group);
  if (g == file.end()) return {};
  const auto k = g->second.find(key);
  return k == g->second.end() ? std::string() : k->second;
}

// A desktop file's ID: its path below the applications folder, with "-" for
// each folder separator ("kde4/okular.desktop" is "kde4-okular.desktop").
std::string DesktopId(const fs::path& relative) {
  std::string id = relative.generic_string();
  std::replace(id.begin(), id.end(), '/', '-');
  return id;
}

// Every desktop file below one applications folder with its ID, by ID.
std::vector<std::pair<std::string, fs::path>> DesktopFilesIn(const fs::path& folder) {
  std::vector<std::pair<std::string, fs::path>> files;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().extension() != ".desktop" || !it->is_regular_file(error)) continue;
    files.emplace_back(DesktopId(it->path().lexically_relative(folder)), it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The file of `desktopId` in one applications folder: directly in it, or in
// a subfolder that the ID's dashes stand for.
std::optional<fs::path> DesktopFileIn(const fs::path& folder, const std::string& desktopId) {
  std::error_code error;
  const fs::path direct = folder / desktopId;
  if (fs::is_regular_file(direct, error)) return direct;
  if (desktopId.find('-') == std::string::npos) return std::nullopt;
  for (const auto& [id, path] : DesktopFilesIn(folder))
    if (id == desktopId) return path;
  return std::nullopt;
}

// The mimeapps.list files, most important first: the user's configuration,
// the system's, then the (older) places in the data folders; in each folder
// the current desktops' own lists before the common one.
std::vector<fs::path> MimeAppsFiles(const XdgDirs& dirs) {
  std::vector<fs::path> files;
  const auto addFolder = [&](const fs::path& folder) {
    if (folder.empty()) return;
    for (const std::string& desktop : dirs.desktops)
      files.push_back(folder / (desktop + "-mimeapps.list"));
    files.push_back(folder / "mimeapps.list");
  };
  addFolder(dirs.configHome);
  for (const fs::path& folder : dirs.configDirs) addFolder(folder);
  for (const fs::path& folder : dirs.ApplicationDirs()) addFolder(folder);
  return files;
}

std::vector<fs::path> AbsolutePaths(const char* variable, std::vector<fs::path> fallback) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return fallback;
  std::vector<fs::path> paths;
  for (const std::string& part : Split(value, ':'))
    if (fs::path(part).is_absolute()) paths.emplace_back(part);
  return paths;
}

fs::path AbsolutePath(const char* variable, const fs::path& fallback) {
  const std::vector<fs::path> paths = AbsolutePaths(variable, {fallback});
  return paths.empty() ? fallback : paths.front();
}

}  // namespace

std::string PdfViewerFoundText(const std::string& viewerName) {
  return viewerName + " will open the guides. No PDF reader needs to be installed.";
}

XdgDirs XdgDirs::FromEnvironment() {
  XdgDirs dirs;
  const char* home = std::getenv("HOME");
  const fs::path homePath =
      home != nullptr && fs::path(home).is_absolute() ? fs::path(home) : fs::path();
  dirs.configHome =
      AbsolutePath("XDG_CONFIG_HOME", homePath.empty() ? fs::path() : homePath / ".config");
  dirs.configDirs = AbsolutePaths("XDG_CONFIG_DIRS", {"/etc/xdg"});
  dirs.dataHome =
      AbsolutePath("XDG_DATA_HOME", homePath.empty() ? fs::path() : homePath / ".local/share");
  dirs.dataDirs = AbsolutePaths("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"});
  if (const char* desktops = std::getenv("XDG_CURRENT_DESKTOP")) {
    for (std::string desktop : Split(desktops, ':')) {
      std::transform(desktop.begin(), desktop.end(), desktop.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      dirs.desktops.push_back(std::move(desktop));
    }
  }
  return dirs;
}

std::vector<fs::path> XdgDirs::ApplicationDirs() const {
  std::vector<fs::path> folders;
  if (!dataHome.empty()) folders.push_back(dataHome / "applications");
  for (const fs::path& folder : dataDirs) folders.push_back(folder / "applications");
  return folders;
}

bool NeedsInstallByHand(InstallOutcome outcome) {
  return outcome == InstallOutcome::Unavailable || outcome == InstallOutcome::Failed;
}

std::optional<std::string> ApplicationName(const XdgDirs& dirs, const std::string& desktopId) {
  if (desktopId.empty() || desktopId.find('/') != std::string::npos) return std::nullopt;
  for (const fs::path& folder : dirs.ApplicationDirs()) {
    const std::optional<fs::path> file = DesktopFileIn(folder, desktopId);
    if (!file) continue;
    // This folder's entry hides those of the folders after it, a deleted
    // (Hidden) one included.
    const KeyFile entry = ReadKeyFile(*file);
    const std::string name = Value(entry, "Desktop Entry", "Name");
    if (Value(entry, "Desktop Entry", "Hidden") == "true" ||
        Value(entry, "Desktop Entry", "Type") != "Application" || name.empty())
      return std::nullopt;
    return name;
  }
  return std::nullopt;
}

std::string DefaultApplicationFromFiles(const XdgDirs& dirs, const std::string& mimeType) {
  std::vector<KeyFile> lists;
  for (const fs::path& path : MimeAppsFiles(dirs)) lists.push_back(ReadKeyFile(path));

  for (const KeyFile& list : lists)
    for (const std::string& id : Split(Value(list, "Default Applications", mimeType), ';'))
      if (ApplicationName(dirs, id)) return id;

  // The associations, from the least important list up: a more important
  // list's additions and removals override the others', and within one list a
  // removal beats an addition.
  std::vector<std::string> added;  // most important first
  std::set<std::string> removed;
  for (auto list = lists.rbegin(); list != lists.rend(); ++list) {
    const std::vector<std::string> adds = Split(Value(*list, "Added Associations", mimeType), ';');
    for (auto id = adds.rbegin(); id != adds.rend(); ++id) {
      std::erase(added, *id);
      added.insert(added.begin(), *id);
      removed.erase(*id);
    }
    for (const std::string& id : Split(Value(*list, "Removed Associations", mimeType), ';')) {
      std::erase(added, id);
      removed.insert(id);
    }
  }
  std::vector<std::string> candidates = added;
  std::set<std::string> seen;
  for (const fs::path& folder : dirs.ApplicationDirs()) {
    for (const auto& [id, path] : DesktopFilesIn(folder)) {
      if (!seen.insert(id).second) continue;  // a more important folder has this ID
      const std::vector<std::string> types =
          Split(Value(ReadKeyFile(path), "Desktop Entry", "MimeType"), ';');
      if (std::find(types.begin(), types.end(), mimeType) != types.end()) candidates.push_back(id);
    }
  }
  for (const std::string& id : candidates)
    if (!removed.contains(id) && ApplicationName(dirs, id)) return id;
  return {};
}

std::optional<PdfViewer> FindPdfViewer(MimeDefaultQuery& query, const XdgDirs& dirs) {
  const std::optional<std::string> answer = query.DefaultApplication(kPdfMimeType);
  const std::string id = answer ? *answer : DefaultApplicationFromFiles(dirs, kPdfMimeType);
  if (id.empty()) return std::nullopt;
  std::optional<std::string> name = ApplicationName(dirs, id);
  if (!name) return std::nullopt;
  return PdfViewer{id, std::move(*name)};
}

}  // namespace launcher
