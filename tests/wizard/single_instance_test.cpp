// Single instance: a second start brings the running wizard to the front.
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <future>

#include <QDir>
#include <QFileInfo>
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

// Where the socket goes when the runtime folder is of no use: a folder of
// this user's own, never a place another user could have prepared.
uid_t NobodyUid() {
  const passwd* nobody = ::getpwnam("nobody");
  return nobody ? nobody->pw_uid : 65534;
}

QString FallbackFolder(const QString& temp) {
  return temp + QStringLiteral("/skyvale-%1").arg(static_cast<qulonglong>(::geteuid()));
}

struct FolderCase {
  const char* name;
  bool needsRoot;
  // Prepares the runtime folder and the temporary folder under `base`;
  // returns the runtime folder to offer.
  QString (*prepare)(const QString& base);
  // Where the socket is expected (from `base`), or empty for none.
  QString (*expected)(const QString& base);
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

QString PrivateRuntime(const QString& base) {
  const QString runtime = base + QStringLiteral("/run");
  EXPECT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
  return runtime;
}
QString InFallback(const QString& base) { return FallbackFolder(base + "/tmp") + "/m"; }
QString Nowhere(const QString&) { return {}; }

class InstanceFolder : public ::testing::TestWithParam<FolderCase> {
 protected:
  QTemporaryDir dir;
};

TEST_P(InstanceFolder, shouldOnlyUseAFolderOfThisUsersOwn) {
  const FolderCase& c = GetParam();
  if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  ASSERT_TRUE(dir.isValid());
  const QString base = dir.path();
  ASSERT_TRUE(QDir().mkpath(base + "/tmp"));
  const QString runtime = c.prepare(base);
  QString problem;
  const QString name = InstanceSocketNameIn(QStringLiteral("m"), runtime, base + "/tmp", &problem);
  EXPECT_EQ(name, c.expected(base));
  EXPECT_EQ(name.isEmpty(), !problem.isEmpty()) << problem.toStdString();
  if (!name.isEmpty()) {
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(name).path()).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  // Whatever was found, the program starts; without a folder of its own it
  // runs unprotected and says so.
  EXPECT_EQ(ActivateRunningInstance(name), OtherInstance::None);
  InstanceServer first(name);
  EXPECT_TRUE(first.Listen());
  EXPECT_EQ(first.Listening(), !name.isEmpty());
  EXPECT_EQ(first.SetupProblem().isEmpty(), !name.isEmpty()) << first.SetupProblem().toStdString();
  if (!name.isEmpty()) {
    EXPECT_TRUE(QFile::exists(name + QStringLiteral(".lock")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, InstanceFolder,
    testing::Values(
        FolderCase{"privateRuntimeFolder", false, PrivateRuntime,
                   [](const QString& base) { return base + "/run/m"; }},
        FolderCase{"noRuntimeFolder", false, [](const QString&) { return QString(); }, InFallback},
        FolderCase{"relativeRuntimeFolder", false, [](const QString&) { return QStringLiteral("run"); },
                   InFallback},
        FolderCase{"runtimeFolderOpenToOthers", false,
                   [](const QString& base) {
                     const QString runtime = PrivateRuntime(base);
                     ::chmod(QFile::encodeName(runtime).constData(), 0755);
                     return runtime;
                   },
                   InFallback},
        FolderCase{"runtimeFolderALink", false,
                   [](const QString& base) {
                     const QString runtime = PrivateRuntime(base);
                     EXPECT_TRUE(QFile::link(runtime, base + "/link"));
                     return base + "/link";
                   },
                   InFallback},
        FolderCase{"fallbackAlreadyOursAndPrivate", false,
                   [](const QString& base) {
                     ::mkdir(QFile::encodeName(FallbackFolder(base + "/tmp")).constData(), 0700);
                     return QString();
                   },
                   InFallback},
        FolderCase{"fallbackOpenToOthers", false,
                   [](const QString& base) {
                     const QByteArray folder = QFile::encodeName(FallbackFolder(base + "/tmp"));
                     ::mkdir(folder.constData(), 0700);
                     ::chmod(folder.constData(), 0777);
                     return QString();
                   },
                   Nowhere},
        FolderCase{"fallbackALinkToAPrivateFolder", false,
                   [](const QString& base) {
                     EXPECT_TRUE(QFile::link(PrivateRuntime(base), FallbackFolder(base + "/tmp")));
                     return QString();
                   },
                   Nowhere},
        FolderCase{"fallbackMadeByAnotherUser", true,
                   [](const QString& base) {
                     const QByteArray folder = QFile::encodeName(FallbackFolder(base + "/tmp"));
                     ::mkdir(folder.constData(), 0700);
                     EXPECT_EQ(::chown(folder.constData(), NobodyUid(), NobodyUid()), 0);
                     return QString();
                   },
                   Nowhere}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// A listener of another user under the wizard's name, answering as a wizard
// would: it is not a copy of ours, so it neither counts as running nor keeps
// this one from starting.
TEST(InstanceStranger, shouldNotTrustAPeerOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The other user must reach their folder inside ours.
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
  const QString folder = dir.path() + QStringLiteral("/theirs");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), NobodyUid(), NobodyUid()), 0);
  const QString name = folder + QStringLiteral("/skyvale");
  const QByteArray path = QFile::encodeName(name);

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t peer = ::fork();
  ASSERT_GE(peer, 0);
  if (peer == 0) {
    // Only system calls from here on: the parent has threads.
    ::close(ready[0]);
    if (::setgid(NobodyUid()) != 0 || ::setuid(NobodyUid()) != 0) ::_exit(1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0)
      ::_exit(1);
    if (::write(ready[1], "r", 1) != 1) ::_exit(1);
    for (;;) {  // answers every request with itself, the identify message too
      const int client = ::accept(fd, nullptr, nullptr);
      char bytes[4];
      while (client >= 0 && ::recv(client, bytes, 4, MSG_WAITALL) == 4) ::send(client, bytes, 4, 0);
      if (client >= 0) ::close(client);
    }
  }
  ::close(ready[1]);
  char r = 0;
  const bool listening = ::read(ready[0], &r, 1) == 1;
  ::close(ready[0]);

  if (listening) {
    EXPECT_EQ(ActivateRunningInstance(name), OtherInstance::None);
    InstanceServer first(name);
    EXPECT_TRUE(first.Listen());
    EXPECT_TRUE(first.Listening());
    EXPECT_EQ(ActivateRunningInstance(name), OtherInstance::NotAnswering);  // now ours, no window yet
  }
  ::kill(peer, SIGKILL);
  ::waitpid(peer, nullptr, 0);
  ASSERT_TRUE(listening) << "the other user's listener did not start";
}

}  // namespace
