// The menu on a CD laid out by the cd-image script in a temporary folder,
// with the real wizard: a click on Skyvale starts the wizard with "2", and a
// second menu started there hands over to the first.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <appkit/qprocess_starter.h>

#include "launcher/launcher_app.h"
#include "launcher_fixture.h"

namespace {

constexpr int kWaitMs = 60000;  // a bound for slow (sanitizer) builds, not a speed goal

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CdImage : public LauncherFixture {
 protected:
  void SetUp() override { LayOut(QStringLiteral("cd")); }
  void LayOut(const QString& layoutName) {
    ASSERT_TRUE(temp.isValid());
    cd = temp.filePath(QStringLiteral("cd"));
    QProcess layout;
    layout.start(QStringLiteral(TESSALY_CMAKE_COMMAND),
                 {QStringLiteral("-DIMAGE=") + cd, QStringLiteral("-DLAYOUT=") + layoutName,
                  QStringLiteral("-DTESSALY=" TESSALY_PROGRAM), QStringLiteral("-DSKYVALE=" SKYVALE_PROGRAM),
                  QStringLiteral("-DTETHERA=" TETHERA_PROGRAM),
                  QStringLiteral("-DOPTIONS=" TESSALY_OPTIONS_FILE),
                  QStringLiteral("-DGUIDES=") + temp.filePath(QStringLiteral("no-guides")),
                  QStringLiteral("-P"), QStringLiteral(TESSALY_LAYOUT_SCRIPT)});
    ASSERT_TRUE(layout.waitForFinished(kWaitMs));
    ASSERT_EQ(layout.exitCode(), 0) << layout.readAllStandardError().toStdString();
    ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("run"))));
    // A runtime folder that others may enter is not used as one.
    QFile::setPermissions(temp.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Each program started here keeps its sockets and settings in the test's folder.
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "SKYVALE_QUIT_AFTER_FIRST_PAGE"})
      savedEnvironment.emplace_back(name, qgetenv(name));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temp.filePath(QStringLiteral("run"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp.filePath(QStringLiteral("config"))));
    previousDirectory = QDir::currentPath();
  }
  void TearDown() override {
    QDir::setCurrent(previousDirectory);
    for (const auto& [name, value] : savedEnvironment) {
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
    }
  }

  QTemporaryDir temp;
  QString cd;
  QString previousDirectory;
  std::vector<std::pair<const char*, QByteArray>> savedEnvironment;
};

// Both layouts: the CD's, and an installed copy's started with "1".
struct Layout {
  const char* name;
  bool installedMode;
  const char* wizard;  // below the image's root
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class ImageLayout : public CdImage, public ::testing::WithParamInterface<Layout> {
 protected:
  void SetUp() override { LayOut(QString::fromUtf8(GetParam().name)); }
};

TEST_P(ImageLayout, shouldStartTheRealWizardAndPortToolWithTwo) {
  const QString wizard = cd + QLatin1Char('/') + QString::fromUtf8(GetParam().wizard);
  ASSERT_TRUE(QFile::exists(cd + QStringLiteral("/tessaly")));
  ASSERT_TRUE(QFile::exists(cd + QStringLiteral("/Utility/Skyvale/Skyvale.ini")));
  // The wizard in its place, behind a few lines that note the arguments it
  // got and how it ended.
  ASSERT_TRUE(QFile::rename(wizard, wizard + QStringLiteral(".real")));
  const QString argv = temp.filePath(QStringLiteral("argv"));
  const QString status = temp.filePath(QStringLiteral("status"));
  QFile script(wizard);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '%1'\n\"$0.real\" \"$@\"\n"
                              "echo $? > '%2'\n")
                   .arg(argv, status)
                   .toUtf8());
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("SKYVALE_QUIT_AFTER_FIRST_PAGE", "1");

  ASSERT_TRUE(QDir::setCurrent(cd));
  QProcessStarter realPrograms;
  LauncherServices services = Services();
  services.programs = &realPrograms;
  services.installedMode = GetParam().installedMode;
  services.launcherFolder = cd.toStdString() + "/";
  services.currentDirectory = cd.toStdString();
  services.optionsDestination = temp.filePath(QStringLiteral("config/Orvane/Skyvale.ini")).toStdString();
  Open(services);
  Click(LauncherDialog::kWizardButton);

  EXPECT_EQ(messages.Count(), 0) << messages.Last().text.toStdString();
  EXPECT_EQ(ReadAll(QString::fromStdString(services.optionsDestination)),
            ReadAll(cd + QStringLiteral("/Utility/Skyvale/Skyvale.ini")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(status); }, kWaitMs));
  EXPECT_EQ(ReadAll(argv), QByteArray("1|2|"));           // one argument: "2"
  EXPECT_EQ(ReadAll(status).trimmed(), QByteArray("0"));  // the wizard came up and ended

  // The port tool lies beside the wizard; it is the real one (it names its
  // version) and gets the single "2" as well.
  const QString portTool = wizard.left(wizard.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/Tethera");
  ASSERT_TRUE(QFile::rename(portTool, portTool + QStringLiteral(".real")));
  const QString portToolArgv = temp.filePath(QStringLiteral("port-tool-argv"));
  const QString version = temp.filePath(QStringLiteral("port-tool-version"));
  QFile portToolScript(portTool);
  ASSERT_TRUE(portToolScript.open(QIODevice::WriteOnly));
  portToolScript.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '%1'\n"
                                      "\"$0.real\" --version > '%2.part' && mv '%2.part' '%2'\n")
                           .arg(portToolArgv, version)
                           .toUtf8());
  portToolScript.close();
  portToolScript.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  Click(LauncherDialog::kPortToolButton);
  EXPECT_EQ(messages.Count(), 0) << messages.Last().text.toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(version); }, kWaitMs));
  EXPECT_EQ(ReadAll(portToolArgv), QByteArray("1|2|"));
  EXPECT_TRUE(ReadAll(version).startsWith("Tethera ")) << ReadAll(version).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ImageLayout,
    testing::Values(Layout{"cd", false, "Utility/Utility/WINNT_XP/skyvale"},
                    Layout{"installed", true, "Utility/WINNT_XP/skyvale"}),
    [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

TEST_F(CdImage, shouldBringTheRunningMenuForwardInsteadOfStartingASecond) {
  QProcess first;
  first.setWorkingDirectory(cd);
  first.start(cd + QStringLiteral("/tessaly"), {});
  ASSERT_TRUE(first.waitForStarted(kWaitMs));
  const QString socket = temp.filePath(QStringLiteral("run/")) + QString::fromUtf8(kLauncherMutexName);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, kWaitMs));

  QProcess second;
  second.setWorkingDirectory(cd);
  second.start(cd + QStringLiteral("/tessaly"), {});
  ASSERT_TRUE(second.waitForFinished(kWaitMs));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);  // the first one stays

  first.terminate();
  if (!first.waitForFinished(kWaitMs)) first.kill();
}

TEST_F(CdImage, shouldRenderTheMenuAsPictures) {
  QProcess render;
  const QString out = temp.filePath(QStringLiteral("pictures"));
  render.start(cd + QStringLiteral("/tessaly"), {QStringLiteral("--render"), out});
  ASSERT_TRUE(render.waitForFinished(kWaitMs));
  EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  for (const char* name : {"launcher.png", "launcher-pointer-on-skyvale.png",
                           "launcher-documentation.png", "launcher-icon-and-cursor.png",
                           "launcher-warning-file-not-found.png", "launcher-pdf-viewer-found.png",
                           "launcher-pdf-reader-question.png", "launcher-pdf-reader-by-hand.png"}) {
    const QImage picture(QDir(out).filePath(QString::fromUtf8(name)));
    EXPECT_FALSE(picture.isNull()) << name;
  }
}

}  // namespace
