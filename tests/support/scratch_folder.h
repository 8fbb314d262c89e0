// A temporary folder for tests that start programs or open files for real:
// the paths in it and files written into it with given permissions. It goes
// with its contents when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <string>

class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  std::string Path(const QString& name) const { return dir.filePath(name).toStdString(); }
  void WriteFile(const QString& name, const QByteArray& content, QFile::Permissions perms) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    ASSERT_TRUE(f.setPermissions(perms));
  }
  QTemporaryDir dir;
};
