// The real desktop behind the PDF reader button: xdg-mime as scripts that
// stand in for it, and the PackageKit request against a stand-in service on
// a private D-Bus daemon of the test's own (no service folders, so nothing
// real can be started on it).
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "launcher/desktop_pdf_reader.h"
#include "scratch_folder.h"

namespace {

using launcher::InstallOutcome;

constexpr int kWaitMs = 30000;  // a bound for slow (sanitizer) builds, not a speed goal
constexpr QFile::Permissions kRunnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

using XdgMimeQueryTest = ScratchFolderTest;

TEST_F(XdgMimeQueryTest, shouldReadTheDefaultOrSayThatXdgMimeCouldNotBeAsked) {
  const QString args = dir.filePath(QStringLiteral("args"));
  WriteFile(QStringLiteral("answers"),
            QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1'\necho org.gnome.Evince.desktop\n")
                .arg(args)
                .toUtf8(),
            kRunnable);
  WriteFile(QStringLiteral("knows-none"), "#!/bin/sh\nexit 0\n", kRunnable);
  WriteFile(QStringLiteral("fails"), "#!/bin/sh\necho oops.desktop\nexit 4\n", kRunnable);
  WriteFile(QStringLiteral("hangs"), "#!/bin/sh\nexec sleep 30\n", kRunnable);
  const struct {
    const char* program;
    std::optional<std::string> answer;
  } cases[] = {
      {"answers", "org.gnome.Evince.desktop"},
      {"knows-none", ""},
      {"fails", std::nullopt},
      {"hangs", std::nullopt},
      {"not-installed", std::nullopt},
  };
  for (const auto& c : cases) {
    launcher::XdgMimeQuery query(0.01, Path(QString::fromUtf8(c.program)));
    EXPECT_EQ(query.DefaultApplication("application/pdf"), c.answer) << c.program;
  }
  QFile recorded(args);
  ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
  EXPECT_EQ(recorded.readAll(), QByteArray("query|default|application/pdf|"));
}

TEST(InstallOutcomeOfError, shouldTellAMissingInstallerFromACancelAndAFailure) {
  const struct {
    const char* error;
    InstallOutcome outcome;
  } cases[] = {
      {"org.freedesktop.DBus.Error.ServiceUnknown", InstallOutcome::Unavailable},
      {"org.freedesktop.DBus.Error.NameHasNoOwner", InstallOutcome::Unavailable},
      {"org.freedesktop.DBus.Error.Disconnected", InstallOutcome::Unavailable},
      {"org.freedesktop.DBus.Error.Spawn.ChildExited", InstallOutcome::Unavailable},
      {"org.freedesktop.DBus.Error.UnknownMethod", InstallOutcome::Unavailable},
      {"org.freedesktop.PackageKit.Modify.Cancelled", InstallOutcome::Declined},
      {"org.freedesktop.DBus.Error.NoReply", InstallOutcome::Declined},
      {"org.freedesktop.PackageKit.Modify.Failed", InstallOutcome::Failed},
      {"org.freedesktop.PackageKit.Modify.NoPackagesFound", InstallOutcome::Failed},
      {"org.freedesktop.DBus.Error.AccessDenied", InstallOutcome::Failed},
  };
  for (const auto& c : cases)
    EXPECT_EQ(launcher::InstallOutcomeOfError(QString::fromUtf8(c.error)), c.outcome) << c.error;
}

// A stand-in for the desktop's PackageKit session service: serves one of the
// two interfaces, records each call and answers it, or with an error.
class FakePackageKit final : public QDBusVirtualObject {
 public:
  QString served;
  QString error;  // empty: success
  struct Call {
    QString interface;
    QString signature;
    QVariantList arguments;
  };
  std::vector<Call> calls;

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    calls.push_back({message.interface(), message.signature(), message.arguments()});
    QDBusMessage reply;
    if (message.interface() != served || message.member() != QLatin1String("InstallMimeTypes"))
      reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                       QStringLiteral("no such method"));
    else if (!error.isEmpty())
      reply = message.createErrorReply(error, QStringLiteral("as asked"));
    else
      reply = message.createReply();
    connection.send(reply);
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
};

// A D-Bus daemon of the test's own, with no service folders.
class PrivateBus : public ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    WriteFile(QStringLiteral("bus.conf"),
              QStringLiteral("<busconfig><type>session</type><listen>unix:path=%1</listen>"
                             "<auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                  .arg(dir.filePath(QStringLiteral("bus")))
                  .toUtf8(),
              QFile::ReadOwner | QFile::WriteOwner);
    bus.start(daemon, {QStringLiteral("--config-file=") + dir.filePath(QStringLiteral("bus.conf")),
                       QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                       QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForStarted(kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine(); }, kWaitMs))
        << bus.readAllStandardError().toStdString();
    address = QString::fromUtf8(bus.readLine()).trimmed();
  }
  void TearDown() override {
    if (service.isConnected()) QDBusConnection::disconnectFromBus(service.name());
    if (bus.state() != QProcess::NotRunning) {
      bus.terminate();
      if (!bus.waitForFinished(kWaitMs)) bus.kill();
    }
  }
  // Puts `fake` on the bus under PackageKit's name.
  void Serve(FakePackageKit& fake) {
    service = QDBusConnection::connectToBus(address, QStringLiteral("fake-packagekit"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerVirtualObject(QString::fromUtf8(launcher::kPackageKitPath), &fake));
    ASSERT_TRUE(service.registerService(QString::fromUtf8(launcher::kPackageKitService)));
  }
  std::optional<InstallOutcome> Install(const QString& busAddress) {
    launcher::PackageKitInstaller installer(1.0, busAddress);
    std::optional<InstallOutcome> outcome;
    int answers = 0;
    installer.InstallForMimeType("application/pdf", [&](InstallOutcome o) {
      outcome = o;
      ++answers;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
    return outcome;
  }

  QProcess bus;
  QString address;
  QDBusConnection service{QStringLiteral("none")};
};

TEST_F(PrivateBus, shouldAskForAnApplicationForPdfFilesThroughEitherInterface) {
  const QString modify2 = QString::fromUtf8(launcher::kPackageKitModify2);
  const QString modify = QString::fromUtf8(launcher::kPackageKitModify);
  const struct {
    const char* what;
    QString served;
    QString error;
    InstallOutcome outcome;
    QStringList interfacesCalled;
  } cases[] = {
      {"installed", modify2, {}, InstallOutcome::Installed, {modify2}},
      {"an older installer", modify, {}, InstallOutcome::Installed, {modify2, modify}},
      {"cancelled",
       modify2,
       QStringLiteral("org.freedesktop.PackageKit.Modify.Cancelled"),
       InstallOutcome::Declined,
       {modify2}},
      {"failed",
       modify2,
       QStringLiteral("org.freedesktop.PackageKit.Modify.Failed"),
       InstallOutcome::Failed,
       {modify2}},
      {"neither interface",
       QStringLiteral("org.example.Other"),
       {},
       InstallOutcome::Unavailable,
       {modify2, modify}},
  };
  FakePackageKit fake;
  Serve(fake);
  for (const auto& c : cases) {
    fake.served = c.served;
    fake.error = c.error;
    fake.calls.clear();
    EXPECT_EQ(Install(address), c.outcome) << c.what;
    QStringList interfaces;
    for (const FakePackageKit::Call& call : fake.calls) {
      interfaces << call.interface;
      // Modify2: (as mime_types, s interaction, a{sv} platform_data);
      // Modify: (u xid, as mime_types, s interaction).
      const bool two = call.interface == modify2;
      ASSERT_EQ(call.signature, two ? QStringLiteral("assa{sv}") : QStringLiteral("uass"))
          << c.what;
      if (!two) {
        EXPECT_EQ(call.arguments.at(0).toUInt(), 0u);
      }
      EXPECT_EQ(call.arguments.at(two ? 0 : 1).toStringList(),
                QStringList{QStringLiteral("application/pdf")});
      EXPECT_EQ(call.arguments.at(two ? 1 : 2).toString(), QStringLiteral("hide-finished"));
    }
    EXPECT_EQ(interfaces, c.interfacesCalled) << c.what;
  }
}

TEST_F(PrivateBus, shouldFindNoInstallerWithoutTheServiceOrWithoutABus) {
  EXPECT_EQ(Install(address), InstallOutcome::Unavailable);  // nobody owns the name
  EXPECT_EQ(Install(QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus"))),
            InstallOutcome::Unavailable);
}

}  // namespace
