// What really happens when the menu starts a program or opens a document on
// this system, as the result codes its warnings come from.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <appkit/qprocess_starter.h>

#include "launcher/document_opener.h"
#include "launcher/launcher_app.h"
#include "launcher/program_locations.h"
#include "scratch_folder.h"

namespace {

using Starters = ScratchFolderTest;

constexpr QFile::Permissions kReadWrite = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kRunnable = kReadWrite | QFile::ExeOwner;

TEST_F(Starters, shouldGiveTheCodeOfWhatKeptAProgramFromStarting) {
  WriteFile(QStringLiteral("plain"), "data", kReadWrite);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
  const struct {
    QString file;
    int result;
  } cases[] = {
      {QStringLiteral("skyvale"), 2},
      {QStringLiteral("Utility/Utility/WINNT_XP/skyvale"), 3},
      {QStringLiteral("plain"), 5},
      {QStringLiteral("folder"), 5},
  };
  QProcessStarter starter;
  for (const auto& c : cases) EXPECT_EQ(starter.Start(Path(c.file), {"2"}), c.result) << c.file.toStdString();
}

TEST_F(Starters, shouldGiveTheCodeOfWhatKeptADocumentFromOpening) {
  WriteFile(QStringLiteral("QIG.pdf"), "%PDF-1.4", kReadWrite);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Manual.pdf")));
  // Openers standing in for xdg-open, by exit status.
  WriteFile(QStringLiteral("opens"), "#!/bin/sh\nexit 0\n", kRunnable);
  WriteFile(QStringLiteral("no-method"), "#!/bin/sh\nexit 3\n", kRunnable);
  WriteFile(QStringLiteral("failed"), "#!/bin/sh\nexit 4\n", kRunnable);
  WriteFile(QStringLiteral("viewer"), "#!/bin/sh\nsleep 30\n", kRunnable);
  const struct {
    QString opener;
    QString document;
    int result;
  } cases[] = {
      {QStringLiteral("opens"), QStringLiteral("QIG.pdf"), 33},
      {QStringLiteral("opens"), QStringLiteral("Missing.pdf"), 2},
      {QStringLiteral("opens"), QStringLiteral("Guide/QIG.pdf"), 3},
      {QStringLiteral("opens"), QStringLiteral("Manual.pdf"), 5},
      {QStringLiteral("no-method"), QStringLiteral("QIG.pdf"), 31},
      {QStringLiteral("failed"), QStringLiteral("QIG.pdf"), 31},
      {QStringLiteral("not-installed"), QStringLiteral("QIG.pdf"), 31},
      // One that keeps running is showing the document.
      {QStringLiteral("viewer"), QStringLiteral("QIG.pdf"), 33},
  };
  for (const auto& c : cases) {
    launcher::DesktopDocumentOpener opener(0.01, Path(c.opener));
    EXPECT_EQ(opener.Open(Path(c.document)), c.result)
        << c.opener.toStdString() << " " << c.document.toStdString();
  }
}

// The installed menu started from a file manager or another shell folder: its
// buttons find the wizard and the port tool in its installed layout all the
// same; a menu with no layout beside it stays in the folder it was given.
TEST_F(Starters, shouldFindTheInstalledProgramsFromAnyCurrentFolder) {
  const QString started = QDir::currentPath();
  const QString layout = QStringLiteral("prefix/share/skyvale/");
  ASSERT_TRUE(QDir(dir.path()).mkpath(layout + QStringLiteral("Utility/WINNT_XP")));
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prefix/bin")));
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("uninstalled")));
  for (const char* program : {launcher::kWizardFile, launcher::kPortToolFile})
    WriteFile(layout + QStringLiteral("Utility/WINNT_XP/") + QString::fromUtf8(program),
              "#!/bin/sh\nexit 0\n", kRunnable);
  const QString elsewhere = QString::fromStdString(Path(QStringLiteral("elsewhere")));

  struct Case {
    const char* name;
    QString launcherFolder;
    QString current;  // the folder the menu works in afterwards
  } cases[] = {
      {"installed", QString::fromStdString(Path(QStringLiteral("prefix/bin/"))),
       QString::fromStdString(Path(layout))},
      {"notInstalled", QString::fromStdString(Path(QStringLiteral("uninstalled/"))), elsewhere},
  };
  QProcessStarter starter;
  for (const Case& c : cases) {
    ASSERT_TRUE(QDir::setCurrent(elsewhere));
    EXPECT_EQ(QDir(EnterInstalledLayout(c.launcherFolder.toStdString())), QDir(c.current)) << c.name;
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(c.current)) << c.name;
    const int expected = c.current == elsewhere ? 3 : appkit::kStarted;  // path not found
    for (launcher::LaunchAction action : {launcher::LaunchAction::Wizard, launcher::LaunchAction::PortTool}) {
      const launcher::ProgramLocation location =
          launcher::LocateProgram(action, true, 0, c.launcherFolder.toStdString());
      EXPECT_EQ(starter.Start(location.path, {launcher::kProgramArgument}), expected)
          << c.name << " " << location.path;
    }
  }
  ASSERT_TRUE(QDir::setCurrent(started));
}

}  // namespace
