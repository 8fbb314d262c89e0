// Single instance: a second start brings the running wizard to the front.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>

#include <QDir>
#include <QLocalServer>
#include <QLockFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>

#include "wizard/single_instance.h"
#include "wizard_fixture.h"

namespace {

class SingleInstance : public ::testing::Test {
 protected:
  QString name = QDir::temp().filePath(QStringLiteral("skyvale-test-%1")
                                           .arg(QUuid::createUuid().toString(QUuid::Id128)));
  void TearDown() override { QLocalServer::removeServer(name); }

  // The second start runs on its own thread: it blocks, as a process start would.
  OtherInstance SecondStart() {
    auto result = std::async(std::launch::async, [n = name] { return ActivateRunningInstance(n); });
    EXPECT_TRUE(WaitUntil([&] {
      return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }));
    return result.get();
  }
};

TEST_F(SingleInstance, shouldStartNormallyWhenNoWizardRuns) {
  EXPECT_EQ(ActivateRunningInstance(name), OtherInstance::None);
  InstanceServer first(name);
  EXPECT_TRUE(first.Listen());
}

TEST_F(SingleInstance, shouldBringTheRunningWizardToTheFrontRestored) {
  InstanceServer first(name);
  ASSERT_TRUE(first.Listen());
  QWidget window;
  first.SetWindow(&window, [] { return 0x9003; });
  window.showMinimized();
  ASSERT_TRUE(WaitUntil([&] { return window.isMinimized(); }));

  InstanceServer second(name);
  EXPECT_FALSE(second.Listen());  // the name is held by a live wizard
  int activations = 0;
  QObject::connect(&first, &InstanceServer::activated, [&] { ++activations; });
  EXPECT_EQ(SecondStart(), OtherInstance::Activated);
  ASSERT_TRUE(WaitUntil([&] { return activations == 1; }));
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());
}

TEST_F(SingleInstance, shouldEndSilentlyWhenTheRunningWizardHasNoWindowYet) {
  InstanceServer first(name);
  ASSERT_TRUE(first.Listen());
  int activations = 0;
  QObject::connect(&first, &InstanceServer::activated, [&] { ++activations; });
  EXPECT_EQ(SecondStart(), OtherInstance::NotAnswering);
  QTest::qWait(20);
  EXPECT_EQ(activations, 0);
}

TEST_F(SingleInstance, shouldOnlyCountTheWizardsOwnAnswer) {
  InstanceServer first(name);
  ASSERT_TRUE(first.Listen());
  QWidget window;
  first.SetWindow(&window, [] { return 0x9005; });  // some other program's answer
  EXPECT_EQ(SecondStart(), OtherInstance::NotAnswering);
}

TEST_F(SingleInstance, shouldLetOnlyOneOfTwoStartsListenAndFreeTheNameAtTheEnd) {
  // A wizard that holds the instance lock but does not listen yet (it is just
  // starting) already keeps a second start from taking the name.
  QLockFile starting(name + QStringLiteral(".lock"));
  ASSERT_TRUE(starting.tryLock(0));
  {
    InstanceServer second(name);
    EXPECT_FALSE(second.Listen());
  }
  EXPECT_FALSE(QFile::exists(name));  // no socket was created
  starting.unlock();

  {
    InstanceServer first(name);
    ASSERT_TRUE(first.Listen());
    InstanceServer second(name);
    EXPECT_FALSE(second.Listen());
  }
  // The first one ended: the next start is the running wizard again.
  InstanceServer next(name);
  EXPECT_TRUE(next.Listen());
}

TEST_F(SingleInstance, shouldTakeOverASocketLeftByACrashedWizard) {
  // A bound socket file that nobody listens on, as a crash leaves it.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(name);
  ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof(addr.sun_path));
  std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(name));

  EXPECT_EQ(ActivateRunningInstance(name), OtherInstance::None);
  InstanceServer first(name);
  EXPECT_TRUE(first.Listen());
}

// A place for the socket that cannot be used, and what else must be there.
struct UnusableCase {
  const char* name;
  QString (*path)(const QString& base);  // from a fresh temporary folder
  void (*prepare)(const QString& path);
};

void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

class UnusableSocketPath : public ::testing::TestWithParam<UnusableCase> {
 protected:
  QTemporaryDir dir;
};

TEST_P(UnusableSocketPath, shouldStartAnywayAndSayWhy) {
  ASSERT_TRUE(dir.isValid());
  const UnusableCase& c = GetParam();
  const QString name = c.path(dir.path());
  if (c.prepare) c.prepare(name);
  // Nothing answers there, so nothing says another wizard runs.
  EXPECT_EQ(ActivateRunningInstance(name), OtherInstance::None);
  InstanceServer first(name);
  EXPECT_TRUE(first.Listen());
  EXPECT_FALSE(first.Listening());
  EXPECT_TRUE(first.SetupProblem().contains(name)) << first.SetupProblem().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnusableSocketPath,
    testing::Values(
        UnusableCase{"missingFolder",
                     [](const QString& base) { return base + QStringLiteral("/gone/skyvale"); },
                     nullptr},
        UnusableCase{"nameTooLongForASocket",
                     [](const QString& base) {
                       return base + QLatin1Char('/') + QString(120, QLatin1Char('n'));
                     },
                     nullptr},
        UnusableCase{"aFolderInTheSocketsPlace",
                     [](const QString& base) { return base + QStringLiteral("/skyvale"); },
                     [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path + "/inside")); }}),
    [](const testing::TestParamInfo<UnusableCase>& info) { return std::string(info.param.name); });

TEST_F(SingleInstance, shouldLeaveAFileInTheSocketsPlaceAsItIs) {
  // Only a socket left behind is taken over; anything else there is not ours.
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("kept");
  file.close();
  InstanceServer first(name);
  EXPECT_TRUE(first.Listen());
  EXPECT_FALSE(first.Listening());
  EXPECT_FALSE(first.SetupProblem().isEmpty());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("kept"));
  file.close();
  QFile::remove(name);
  QFile::remove(name + QStringLiteral(".lock"));
}

TEST_F(SingleInstance, shouldKeepTheLockWhenOnlyTheListenerFailsSoASecondStartStillEnds) {
  QTemporaryDir dir;
  const QString longName = dir.path() + QLatin1Char('/') + QString(120, QLatin1Char('n'));
  InstanceServer first(longName);
  ASSERT_TRUE(first.Listen());
  ASSERT_FALSE(first.Listening());
  InstanceServer second(longName);
  EXPECT_FALSE(second.Listen());  // the first wizard runs, listener or not
  EXPECT_TRUE(second.SetupProblem().isEmpty());
}

TEST_F(SingleInstance, shouldTakeOverAnUnreadableLockThatNobodyAnswersFor) {
  // A crash between creating the lock and writing it leaves an empty file.
  QFile lock(name + QStringLiteral(".lock"));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.close();
  InstanceServer first(name);
  EXPECT_TRUE(first.Listen());
  EXPECT_TRUE(first.Listening());
  EXPECT_TRUE(first.SetupProblem().isEmpty()) << first.SetupProblem().toStdString();
  QFile::remove(name + QStringLiteral(".lock"));
}

TEST_F(SingleInstance, shouldCountAnUnreadableLockAsAWizardWhenAPeerAnswers) {
  QLocalServer peer;
  ASSERT_TRUE(peer.listen(name));
  QFile lock(name + QStringLiteral(".lock"));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.close();
  InstanceServer second(name);
  EXPECT_FALSE(second.Listen());
  EXPECT_TRUE(QFile::exists(name + QStringLiteral(".lock")));  // not taken from it
  QFile::remove(name + QStringLiteral(".lock"));
}

TEST_F(SingleInstance, shouldStartNormallyWithoutAProblemToReport) {
  InstanceServer first(name);
  ASSERT_TRUE(first.Listen());
  EXPECT_TRUE(first.Listening());
  EXPECT_TRUE(first.SetupProblem().isEmpty());
}

}  // namespace
