#include "launcher/desktop_pdf_reader.h"

#include <hostnet/timing.h>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

namespace launcher {

std::optional<std::string> XdgMimeQuery::DefaultApplication(const std::string& mimeType) {
  const QString program = QStandardPaths::findExecutable(QString::fromStdString(program_));
  if (program.isEmpty()) return std::nullopt;
  QProcess process;
  process.setProgram(program);
  process.setArguments(
      {QStringLiteral("query"), QStringLiteral("default"), QString::fromStdString(mimeType)});
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted()) return std::nullopt;
  if (!process.waitForFinished(static_cast<int>(hostnet::Scaled(kMimeQueryWait, scale_).count()))) {
    process.kill();
    process.waitForFinished();
    return std::nullopt;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
  // One desktop file ID on a line; nothing when no default is set.
  const QString answer = QString::fromUtf8(process.readAllStandardOutput());
  return answer.section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
}

InstallOutcome InstallOutcomeOfError(const QString& errorName) {
  // No session bus, nobody owning or activating the service, or a service
  // without the call: there is no installer to ask.
  static const QStringList unavailable = {
      QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
      QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
      QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
      QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
      QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
      QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
      QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
      QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
  };
  if (unavailable.contains(errorName) ||
      errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
    return InstallOutcome::Unavailable;
  // The user cancelled in the installer's window, or it is still busy: the
  // user is seeing the installer and needs no message from the menu.
  if (errorName.endsWith(QLatin1String(".Cancelled")) ||
      errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
      errorName == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
    return InstallOutcome::Declined;
  return InstallOutcome::Failed;
}

PackageKitInstaller::PackageKitInstaller(double timingScale, QString busAddress)
    : scale_(timingScale),
      busAddress_(std::move(busAddress)),
      calls_(std::make_unique<QObject>()) {}

PackageKitInstaller::~PackageKitInstaller() {
  calls_.reset();  // pending calls report nothing
  if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

void PackageKitInstaller::InstallForMimeType(const std::string& mimeType,
                                             std::function<void(InstallOutcome)> done) {
  Call(true, QString::fromStdString(mimeType), std::move(done));
}

void PackageKitInstaller::Call(bool modify2, const QString& mimeType,
                               std::function<void(InstallOutcome)> done) {
  if (!busAddress_.isEmpty() && connectionName_.isEmpty()) {
    connectionName_ = QStringLiteral("tessaly-installer-%1").arg(reinterpret_cast<quintptr>(this));
    QDBusConnection::connectToBus(busAddress_, connectionName_);
  }
  QDBusConnection bus =
      connectionName_.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName_);
  if (!bus.isConnected()) {
    done(InstallOutcome::Unavailable);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromUtf8(kPackageKitService), QString::fromUtf8(kPackageKitPath),
      QString::fromUtf8(modify2 ? kPackageKitModify2 : kPackageKitModify),
      QStringLiteral("InstallMimeTypes"));
  const QString interaction = QString::fromUtf8(kInstallInteraction);
  if (modify2)
    call << QStringList{mimeType} << interaction << QVariantMap{};
  else
    call << 0u << QStringList{mimeType} << interaction;  // no window to be transient for

  const int timeout = static_cast<int>(hostnet::Scaled(kInstallerAnswerWait, scale_).count());
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeout), calls_.get());
  QObject::connect(
      watcher, &QDBusPendingCallWatcher::finished, calls_.get(),
      [this, watcher, modify2, mimeType, done = std::move(done)]() mutable {
        watcher->deleteLater();
        if (!watcher->isError()) {
          done(InstallOutcome::Installed);
          return;
        }
        const QString error = watcher->error().name();
        if (modify2 && (error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
                        error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface"))) {
          Call(false, mimeType, std::move(done));
          return;
        }
        done(InstallOutcomeOfError(error));
      });
}

}  // namespace launcher
