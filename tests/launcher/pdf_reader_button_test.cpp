// The PDF reader button (1021) clicked on a desktop whose CD has no reader
// installer: over a fake xdg-mime, a data folder of the test's own and a fake
// software installer that records what it was asked.
#include <QTemporaryDir>
#include <fstream>

#include "launcher/launch_warning.h"
#include "launcher/pdf_reader.h"
#include "launcher_fixture.h"

namespace {

using L = LauncherDialog;
using launcher::InstallOutcome;

constexpr char kCdInstaller[] = "./Acroread/AdbeRdr602_distrib_enu.exe";

class FakeMimeQuery final : public launcher::MimeDefaultQuery {
 public:
  std::optional<std::string> DefaultApplication(const std::string& mimeType) override {
    asked.push_back(mimeType);
    return answer;
  }
  std::optional<std::string> answer = std::string();  // nullopt: no xdg-mime
  std::vector<std::string> asked;
};

// Records each request; answers at once with `outcome`, or, without one,
// keeps the answer until the test gives it.
class FakeInstaller final : public launcher::SoftwareInstaller {
 public:
  void InstallForMimeType(const std::string& mimeType,
                          std::function<void(InstallOutcome)> done) override {
    requested.push_back(mimeType);
    if (outcome)
      done(*outcome);
    else
      pending = std::move(done);
  }
  std::optional<InstallOutcome> outcome;
  std::vector<std::string> requested;
  std::function<void(InstallOutcome)> pending;
};

class PdfReaderButton : public LauncherFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.isValid());
    LauncherServices s = Services();
    s.pdfReaders.defaults = &mimeQuery;
    s.pdfReaders.installer = &installer;
    s.pdfReaders.dirs = [this] {
      launcher::XdgDirs dirs;
      dirs.configHome = data.filePath(QStringLiteral("config")).toStdString();
      dirs.dataDirs = {data.path().toStdString()};
      return dirs;
    };
    Open(s);
  }
  void InstallViewer(const std::string& id, const std::string& name) {
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("applications")));
    std::ofstream(data.filePath(QStringLiteral("applications/")).toStdString() + id)
        << "[Desktop Entry]\nType=Application\nName=" << name
        << "\nExec=viewer %U\nMimeType=application/pdf;\n";
  }
  void ClickAcrobat() {
    dialog->ToggleDocumentation();
    Click(L::kAcrobatButton);
    QCoreApplication::processEvents();  // the group folds as after any document
  }
  void ExpectMessages(const std::vector<Message>& expected) {
    const std::vector<Message> shown = messages.Messages();
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].caption, expected[i].caption) << i;
      EXPECT_EQ(shown[i].text, expected[i].text) << i;
      EXPECT_EQ(shown[i].icon, expected[i].icon) << i;
      EXPECT_EQ(shown[i].buttons, expected[i].buttons) << i;
    }
  }

  QTemporaryDir data;
  FakeMimeQuery mimeQuery;
  FakeInstaller installer;
};

TEST_F(PdfReaderButton, shouldNameTheRegisteredViewerAndInstallNothing) {
  InstallViewer("org.gnome.Evince.desktop", "Document Viewer");
  const struct {
    const char* what;
    std::optional<std::string> xdgMime;
    const char* mimeapps;  // the user's mimeapps.list, when one is written
  } cases[] = {
      {"xdg-mime answers", "org.gnome.Evince.desktop", nullptr},
      {"no xdg-mime: the user's list", std::nullopt,
       "[Default Applications]\napplication/pdf=org.gnome.Evince.desktop\n"},
  };
  for (const auto& c : cases) {
    messages.Clear();
    mimeQuery.answer = c.xdgMime;
    if (c.mimeapps) {
      ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("config")));
      std::ofstream(data.filePath(QStringLiteral("config/mimeapps.list")).toStdString())
          << c.mimeapps;
    }
    ClickAcrobat();
    ExpectMessages({{QStringLiteral("Tessaly"),
                     QStringLiteral("Document Viewer will open the guides. No PDF reader needs to "
                                    "be installed."),
                     MessageIcon::Information, MessageButtons::Ok}});
    EXPECT_FALSE(dialog->DocumentationExpanded()) << c.what;
  }
  EXPECT_EQ(mimeQuery.asked, (std::vector<std::string>{"application/pdf", "application/pdf"}));
  EXPECT_TRUE(installer.requested.empty());
  EXPECT_TRUE(documents.opened.empty());
  EXPECT_TRUE(programs.calls.empty());
}

TEST_F(PdfReaderButton, shouldOfferAnInstallAndSayHowWhenNoInstallerDoesIt) {
  const Message question{QStringLiteral("Tessaly"),
                         QStringLiteral("No PDF reader is installed. Install one now?"),
                         MessageIcon::Question, MessageButtons::YesNo};
  const Message byHand{QStringLiteral("Tessaly"),
                       QStringLiteral("Install a PDF reader such as Evince with your software "
                                      "centre, or: sudo apt install evince"),
                       MessageIcon::Information, MessageButtons::Ok};
  const struct {
    const char* what;
    std::optional<std::string> xdgMime;
    MessageAnswer answer;
    std::optional<InstallOutcome> outcome;
    std::vector<std::string> requested;
    std::vector<Message> shown;
  } cases[] = {
      {"no", "", MessageAnswer::No, InstallOutcome::Installed, {}, {question}},
      {"installed",
       "",
       MessageAnswer::Yes,
       InstallOutcome::Installed,
       {"application/pdf"},
       {question}},
      {"cancelled in the installer",
       "",
       MessageAnswer::Yes,
       InstallOutcome::Declined,
       {"application/pdf"},
       {question}},
      // A viewer registered but no longer installed counts as none.
      {"registered viewer gone, no installer on this desktop",
       "gone.desktop",
       MessageAnswer::Yes,
       InstallOutcome::Unavailable,
       {"application/pdf"},
       {question, byHand}},
      {"the installer failed",
       "",
       MessageAnswer::Yes,
       InstallOutcome::Failed,
       {"application/pdf"},
       {question, byHand}},
  };
  for (const auto& c : cases) {
    messages.Clear();
    messages.QueueAnswer(c.answer);
    mimeQuery.answer = c.xdgMime;
    installer.outcome = c.outcome;
    installer.requested.clear();
    ClickAcrobat();
    EXPECT_EQ(installer.requested, c.requested) << c.what;
    ExpectMessages(c.shown);
    EXPECT_FALSE(dialog->PdfReaderInstallPending()) << c.what;
  }
  EXPECT_TRUE(documents.opened.empty());
}

TEST_F(PdfReaderButton, shouldSayHowToInstallWhenTheMenuHasNoInstallerToAsk) {
  LauncherServices s = Services();
  s.pdfReaders.defaults = &mimeQuery;
  Open(s);
  ClickAcrobat();
  ASSERT_EQ(messages.Count(), 2);
  EXPECT_EQ(messages.Last().text, QString::fromUtf8(launcher::kInstallPdfReaderByHand));
}

TEST_F(PdfReaderButton, shouldAskTheInstallerOnceWhileItsWindowIsUp) {
  ClickAcrobat();
  ASSERT_EQ(installer.requested.size(), 1u);
  ASSERT_TRUE(dialog->PdfReaderInstallPending());
  ClickAcrobat();  // while the installer works: nothing more
  EXPECT_EQ(installer.requested.size(), 1u);
  EXPECT_EQ(messages.Count(), 1);

  installer.pending(InstallOutcome::Unavailable);
  EXPECT_FALSE(dialog->PdfReaderInstallPending());
  EXPECT_EQ(messages.Last().text, QString::fromUtf8(launcher::kInstallPdfReaderByHand));
  ClickAcrobat();  // and once it answered, the button asks again
  EXPECT_EQ(installer.requested.size(), 2u);

  // An answer that comes after the menu closed is dropped.
  dialog.reset();
  messages.Clear();
  installer.pending(InstallOutcome::Failed);
  EXPECT_EQ(messages.Count(), 0);
}

TEST_F(PdfReaderButton, shouldOpenTheCdsInstallerAsBeforeWhereTheCdHasIt) {
  InstallViewer("org.gnome.Evince.desktop", "Document Viewer");
  mimeQuery.answer = "org.gnome.Evince.desktop";
  files.files.insert(kCdInstaller);
  documents.resultFor = [](const std::string&) { return appkit::kNoAssociation; };
  ClickAcrobat();
  EXPECT_EQ(documents.opened, std::vector<std::string>{kCdInstaller});
  EXPECT_TRUE(mimeQuery.asked.empty());
  EXPECT_TRUE(installer.requested.empty());
  // Its start is reported with the menu's own warnings.
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last().caption, QStringLiteral("Warning"));
  EXPECT_EQ(messages.Last().text, QString::fromStdString(launcher::LaunchWarningText(31)));
}

}  // namespace
