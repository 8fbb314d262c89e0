// Which PDF viewer the menu names: the desktop's answer, or the mimeapps.list
// files and desktop entries when it cannot be asked; and the viewer's name
// from its desktop entry. Every folder is the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "launcher/pdf_reader.h"

namespace {

namespace fs = std::filesystem;
using launcher::XdgDirs;

// A config and a data folder of the user's and one of each of the system's,
// in a temporary folder, with files written relative to it.
class XdgFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessaly-pdf-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    dirs.configHome = root / "home/config";
    dirs.configDirs = {root / "etc/xdg"};
    dirs.dataHome = root / "home/data";
    dirs.dataDirs = {root / "usr/local/share", root / "usr/share"};
    dirs.desktops = {"gnome"};
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const std::string& relative, const std::string& content) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << content;
  }
  // A viewer's desktop entry.
  void Entry(const std::string& relative, const std::string& name,
             const std::string& extra = "MimeType=application/pdf;\n") {
    Write(relative, "[Desktop Entry]\nType=Application\nName=" + name + "\nName[de]=Lokal\n" +
                        "Exec=viewer %U\n" + extra);
  }

  fs::path root;
  XdgDirs dirs;
};

class FakeMimeQuery final : public launcher::MimeDefaultQuery {
 public:
  std::optional<std::string> DefaultApplication(const std::string& mimeType) override {
    asked.push_back(mimeType);
    return answer;
  }
  std::optional<std::string> answer;  // nullopt: no xdg-mime here
  std::vector<std::string> asked;
};

TEST_F(XdgFolders, shouldTakeTheNameFromTheFirstFolderThatHasTheEntry) {
  Entry("usr/share/applications/org.gnome.Evince.desktop", "Document Viewer");
  Entry("usr/local/share/applications/org.gnome.Evince.desktop", "Local Evince");
  Entry("usr/share/applications/kde4/okular.desktop", "Okular");
  Entry("usr/share/applications/atril.desktop", "Atril");
  Write("home/data/applications/atril.desktop",
        "[Desktop Entry]\nType=Application\nName=Atril\nHidden=true\n");
  Write("usr/share/applications/nameless.desktop", "[Desktop Entry]\nType=Application\n");
  Write("usr/share/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=A link\n");
  Write("usr/share/applications/other-group.desktop", "[Desktop Action x]\nName=Not an entry\n");
  Write("usr/share/applications/spaced.desktop",
        "# a comment\n\n[Desktop Entry]\n Type = Application \nName = Spaced Viewer \n");
  const struct {
    const char* id;
    std::optional<std::string> name;
  } cases[] = {
      {"org.gnome.Evince.desktop", "Local Evince"},  // /usr/local before /usr
      {"kde4-okular.desktop", "Okular"},             // a subfolder's entry by its ID
      {"atril.desktop", std::nullopt},               // deleted by the user's own copy
      {"nameless.desktop", std::nullopt},
      {"link.desktop", std::nullopt},
      {"other-group.desktop", std::nullopt},
      {"spaced.desktop", "Spaced Viewer"},
      {"missing.desktop", std::nullopt},
      {"", std::nullopt},
      {"../applications/atril.desktop", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(launcher::ApplicationName(dirs, c.id), c.name) << c.id;
}

TEST_F(XdgFolders, shouldFindTheDefaultInTheMimeappsListsInTheirOrder) {
  Entry("usr/share/applications/org.gnome.Evince.desktop", "Document Viewer");
  Entry("usr/share/applications/okular.desktop", "Okular");
  Entry("usr/share/applications/atril.desktop", "Atril");
  Write("usr/share/applications/gimp.desktop",
        "[Desktop Entry]\nType=Application\nName=GIMP\nMimeType=image/png;\n");
  const std::string pdf = "application/pdf";
  // Each case: the files written, and the default they make.
  const struct {
    const char* what;
    std::map<std::string, std::string> files;
    const char* expected;
  } cases[] = {
      {"the user's default before the system's",
       {{"home/config/mimeapps.list", "[Default Applications]\napplication/pdf=okular.desktop\n"},
        {"etc/xdg/mimeapps.list", "[Default Applications]\napplication/pdf=atril.desktop\n"}},
       "okular.desktop"},
      {"the desktop's own list first",
       {{"home/config/mimeapps.list", "[Default Applications]\napplication/pdf=okular.desktop\n"},
        {"home/config/gnome-mimeapps.list",
         "[Default Applications]\napplication/pdf=atril.desktop\n"}},
       "atril.desktop"},
      {"a default that is not installed is passed over",
       {{"home/config/mimeapps.list",
         "[Default Applications]\napplication/pdf=gone.desktop;atril.desktop;\n"}},
       "atril.desktop"},
      {"the lists in the data folders count too",
       {{"usr/share/applications/mimeapps.list",
         "[Default Applications]\nimage/png=gimp.desktop\napplication/pdf=okular.desktop\n"}},
       "okular.desktop"},
      {"without a default, an added association",
       {{"home/config/mimeapps.list", "[Added Associations]\napplication/pdf=atril.desktop;\n"}},
       "atril.desktop"},
      {"a removal in a more important list beats an addition in a lesser one",
       {{"home/config/mimeapps.list", "[Removed Associations]\napplication/pdf=atril.desktop;\n"},
        {"etc/xdg/mimeapps.list",
         "[Added Associations]\napplication/pdf=atril.desktop;okular.desktop;\n"}},
       "okular.desktop"},
      {"without any list, the first entry that takes the type", {}, "atril.desktop"},
      {"removed entries' own types do not count",
       {{"home/config/mimeapps.list",
         "[Removed "
         "Associations]\napplication/"
         "pdf=atril.desktop;okular.desktop;org.gnome.Evince.desktop;\n"}},
       ""},
  };
  for (const auto& c : cases) {
    for (const char* list : {"home/config/mimeapps.list", "home/config/gnome-mimeapps.list",
                             "etc/xdg/mimeapps.list", "usr/share/applications/mimeapps.list"})
      fs::remove(root / list);
    for (const auto& [path, content] : c.files) Write(path, content);
    EXPECT_EQ(launcher::DefaultApplicationFromFiles(dirs, pdf), c.expected) << c.what;
  }
}

TEST_F(XdgFolders, shouldNameTheViewerTheDesktopOrItsFilesRegistered) {
  Entry("usr/share/applications/org.gnome.Evince.desktop", "Document Viewer");
  Write("home/config/mimeapps.list",
        "[Default Applications]\napplication/pdf=org.gnome.Evince.desktop\n");
  const struct {
    const char* what;
    std::optional<std::string> xdgMime;
    std::optional<std::string> name;
  } cases[] = {
      {"the desktop's answer", "org.gnome.Evince.desktop", "Document Viewer"},
      {"no xdg-mime: the files", std::nullopt, "Document Viewer"},
      {"the desktop knows none", "", std::nullopt},
      {"the registered viewer is not installed", "gone.desktop", std::nullopt},
  };
  for (const auto& c : cases) {
    FakeMimeQuery query;
    query.answer = c.xdgMime;
    const std::optional<launcher::PdfViewer> viewer = launcher::FindPdfViewer(query, dirs);
    EXPECT_EQ(query.asked, std::vector<std::string>{"application/pdf"}) << c.what;
    EXPECT_EQ(viewer ? std::optional(viewer->name) : std::nullopt, c.name) << c.what;
  }
}

TEST(XdgDirsFromEnvironment, shouldUseTheDefaultsForUnsetOrRelativeFolders) {
  const char* names[] = {"HOME",          "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                         "XDG_DATA_HOME", "XDG_DATA_DIRS",   "XDG_CURRENT_DESKTOP"};
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  setenv("HOME", "/home/u", 1);
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  unsetenv("XDG_CONFIG_DIRS");
  setenv("XDG_DATA_HOME", "/data/u", 1);
  setenv("XDG_DATA_DIRS", "/opt/share:relative:/usr/share", 1);
  setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
  const XdgDirs dirs = XdgDirs::FromEnvironment();
  for (const auto& [name, value] : saved) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  EXPECT_EQ(dirs.configHome, fs::path("/home/u/.config"));
  EXPECT_EQ(dirs.configDirs, std::vector<fs::path>{"/etc/xdg"});
  EXPECT_EQ(dirs.dataHome, fs::path("/data/u"));
  EXPECT_EQ(dirs.dataDirs, (std::vector<fs::path>{"/opt/share", "/usr/share"}));
  EXPECT_EQ(dirs.desktops, (std::vector<std::string>{"ubuntu", "gnome"}));
  EXPECT_EQ(dirs.ApplicationDirs(),
            (std::vector<fs::path>{"/data/u/applications", "/opt/share/applications",
                                   "/usr/share/applications"}));
}

}  // namespace
