// Starting the port tool for real: the shell-style result codes the messages
// depend on, and the argument the tool gets.
#include <QDir>
#include <QFile>

#include "scratch_folder.h"
#include "wizard/port_tool.h"
#include "wizard_fixture.h"

namespace {

class ProcessStarter : public ScratchFolderTest {
 protected:
  QProcessStarter starter;
};

TEST_F(ProcessStarter, shouldGiveTheShellCodesForWhatCannotBeStarted) {
  WriteFile(QStringLiteral("plain"), "data", QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
  struct Case {
    std::string file;
    int result;
  } cases[] = {
      {Path(QStringLiteral("Tethera")), porttool::kFileNotFound},
      {Path(QStringLiteral("no-such-folder/Tethera")), porttool::kPathNotFound},
      {Path(QStringLiteral("plain")), porttool::kAccessDenied},
      {Path(QStringLiteral("folder")), porttool::kAccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(starter.Start(c.file, {"2"}), c.result) << c.file;
}

TEST_F(ProcessStarter, shouldStartTheProgramWithItsArgumentWithoutWaiting) {
  const QString marker = dir.filePath(QStringLiteral("started"));
  // The argument arrives as one word, untouched by any shell.
  WriteFile(QStringLiteral("Tethera"),
            QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '%1'\n").arg(marker).toUtf8(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_GT(starter.Start(Path(QStringLiteral("Tethera")), {"2"}), 32);
  ASSERT_TRUE(WaitUntil([&] { return QFile(marker).size() > 0; }));
  QFile f(marker);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("1|2"));
}

}  // namespace
