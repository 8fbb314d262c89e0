#include "appkit/single_instance.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>
#include <QtEndian>


namespace {

QByteArray Encode(quint32 value) {
  QByteArray bytes(4, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

bool ReadValue(QLocalSocket& socket, quint32& value, std::chrono::milliseconds timeout) {
  while (socket.bytesAvailable() < 4) {
    if (!socket.waitForReadyRead(static_cast<int>(timeout.count()))) return false;
  }
  QByteArray bytes = socket.read(4);
  value = qFromLittleEndian<quint32>(bytes.constData());
  return true;
}

QString LockErrorText(QLockFile::LockError error) {
  switch (error) {
    case QLockFile::NoError: return QStringLiteral("no error");
    case QLockFile::LockFailedError: return QStringLiteral("held by another process");
    case QLockFile::PermissionError: return QStringLiteral("no permission to create it");
    case QLockFile::UnknownError: break;
  }
  return QStringLiteral("the folder is missing or cannot be written");
}

}  // namespace

QString InstanceSocketName(const QString& mutexName) {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) return mutexName;  // QLocalServer's own folder
  return QDir(dir).filePath(mutexName);
}

OtherInstance ActivateRunningInstance(const QString& serverName, quint32 identifyMessage,
                                      std::chrono::milliseconds timeout) {
  QLocalSocket socket;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(static_cast<int>(timeout.count()))) {
    return socket.error() == QLocalSocket::SocketTimeoutError ? OtherInstance::NotAnswering
                                                               : OtherInstance::None;
  }
  socket.write(Encode(identifyMessage));
  socket.flush();
  quint32 answer = 0;
  if (!ReadValue(socket, answer, timeout) || answer != identifyMessage)
    return OtherInstance::NotAnswering;
  socket.write(Encode(kActivateRequest));
  socket.flush();
  socket.waitForBytesWritten(static_cast<int>(timeout.count()));
  socket.disconnectFromServer();
  return OtherInstance::Activated;
}

SingleInstanceServer::SingleInstanceServer(QString serverName, quint32 identifyMessage,
                                           QObject* parent)
    : QObject(parent),
      name_(std::move(serverName)),
      identifyMessage_(identifyMessage),
      server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstanceServer::OnNewConnection);
}

SingleInstanceServer::~SingleInstanceServer() { server_->close(); }  // the lock goes with lock_

bool SingleInstanceServer::Listen() {
  problem_.clear();
  if (server_->isListening()) return true;
  // The lock plays the named mutex: of two copies started at the same moment
  // only one gets it, so the other cannot remove the first one's socket
  // between its check and its listen. A lock left by a copy that crashed is
  // stale (its process is gone) and taken over.
  if (!lock_) {
    lock_ = std::make_unique<QLockFile>(name_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
  }
  if (!lock_->isLocked() && !TakeLock()) return false;
  // Ask as well: with access options set, listening would silently replace the
  // socket of a live copy instead of failing. A live copy accepts the
  // connection; a socket left by one that crashed does not.
  if (PeerAnswers()) {
    if (lock_->isLocked()) lock_->unlock();
    return false;
  }
  QLocalServer::removeServer(name_);
  if (server_->listen(name_)) return true;
  // Nobody else runs; only the listener could not be set up. The program starts
  // all the same (keeping the lock, if it has it, so a second start still
  // ends), and says why a second start will not find it.
  NoteProblem(QStringLiteral("cannot listen on %1: %2").arg(name_, server_->errorString()));
  return true;
}

bool SingleInstanceServer::TakeLock() {
  if (lock_->tryLock(0)) return true;
  if (lock_->error() == QLockFile::LockFailedError) {
    qint64 pid = 0;
    QString host, application;
    // A lock whose owner can be read is held by a live copy (QLockFile
    // already took over locks of processes that are gone): that copy runs,
    // or is starting and about to listen.
    if (lock_->getLockInfo(&pid, &host, &application)) return false;
    // A lock file nobody can read (cut short by a crash, or damaged) says
    // nothing; only a peer that answers means another copy.
    if (PeerAnswers()) return false;
    if (lock_->removeStaleLockFile() && lock_->tryLock(0)) return true;
  }
  NoteProblem(QStringLiteral("cannot take the instance lock %1.lock (%2)")
                  .arg(name_, LockErrorText(lock_->error())));
  return true;  // go on without the lock
}

bool SingleInstanceServer::PeerAnswers() const {
  QLocalSocket probe;
  probe.connectToServer(name_);
  return probe.waitForConnected(static_cast<int>(kIdentifyTimeout.count()));
}

void SingleInstanceServer::NoteProblem(const QString& problem) {
  if (!problem_.isEmpty()) problem_ += QStringLiteral("; ");
  problem_ += problem;
  qWarning().noquote() << "Single instance:" << problem
                       << "- starting anyway; a second start will not find this one";
}

bool SingleInstanceServer::Listening() const { return server_->isListening(); }

void SingleInstanceServer::SetWindow(QWidget* window, std::function<int()> identify) {
  window_ = window;
  identify_ = std::move(identify);
}

void SingleInstanceServer::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
  }
}

void SingleInstanceServer::OnReadyRead(QLocalSocket* socket) {
  while (socket->bytesAvailable() >= 4) {
    QByteArray bytes = socket->read(4);
    const quint32 request = qFromLittleEndian<quint32>(bytes.constData());
    if (request == identifyMessage_) {
      const int answer = (window_ && identify_) ? identify_() : 0;
      socket->write(Encode(static_cast<quint32>(answer)));
      socket->flush();
    } else if (request == kActivateRequest) {
      if (window_) {
        BringToFront(window_);
        emit activated();
      }
    } else {
      socket->disconnectFromServer();  // not one of ours
      return;
    }
  }
}

void BringToFront(QWidget* window) {
  if (window->isMinimized()) window->showNormal();
  window->show();
  window->raise();
  window->activateWindow();
}
