#include "appkit/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>
#include <QWidget>
#include <QtEndian>

// The socket is a plain Unix stream socket (as a QLocalServer's is), kept
// here so the programs need no network module for it.

namespace {

QByteArray Encode(quint32 value) {
  QByteArray bytes(4, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

// Where a name lives: an absolute name as it is, any other in this user's
// private folder (never the shared temporary folder, where another user
// could have put a socket of theirs first); empty when there is no such folder.
QByteArray SocketPath(const QString& name) {
  if (name.isEmpty()) return {};
  const QString path = QDir::isAbsolutePath(name) ? name : InstanceSocketName(name);
  return QFile::encodeName(path);
}

// Why `folder` cannot hold this user's instance socket; empty when it can: a
// folder (not a link to one) that belongs to us and that nobody else may
// enter. Anyone else who can put files there could pose as a running copy.
QString PrivateFolderProblem(const QByteArray& folder) {
  struct stat info {};
  if (::lstat(folder.constData(), &info) != 0) return QString::fromLocal8Bit(std::strerror(errno));
  if (S_ISLNK(info.st_mode)) return QStringLiteral("it is a link");
  if (!S_ISDIR(info.st_mode)) return QStringLiteral("it is not a folder");
  if (info.st_uid != ::geteuid()) return QStringLiteral("it belongs to another user");
  if ((info.st_mode & 0077) != 0) return QStringLiteral("other users may use it");
  return {};
}

bool FillAddress(const QByteArray& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  return true;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

enum class Connect { Connected, Nobody, NoAnswer, Stranger };

// The listener runs as this user. A process of another user (root can place
// a socket anywhere) is not a copy of ours, whatever it answers.
bool PeerIsUs(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
         length == sizeof peer && peer.uid == ::geteuid();
}

// Connects to the listener under `path`. Nobody: no socket there, or one that
// nobody listens on any more (left by a copy that crashed).
Connect ConnectTo(const QByteArray& path, Fd& socket, std::chrono::milliseconds timeout) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return Connect::Nobody;
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return Connect::Nobody;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return Connect::Nobody;
    // A listener whose queue is full: it lives but does not take connections.
    pollfd p{fd.get(), POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return Connect::NoAnswer;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
      return error == EAGAIN ? Connect::NoAnswer : Connect::Nobody;
  }
  if (!PeerIsUs(fd.get())) return Connect::Stranger;
  socket.reset(fd.release());
  return Connect::Connected;
}

bool SendValue(int fd, quint32 value) {
  const QByteArray bytes = Encode(value);
  return ::send(fd, bytes.constData(), 4, MSG_NOSIGNAL) == 4;
}

bool ReadValue(int fd, quint32& value, std::chrono::milliseconds timeout) {
  char bytes[4];
  std::size_t have = 0;
  while (have < sizeof bytes) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    const ssize_t n = ::recv(fd, bytes + have, sizeof bytes - have, 0);
    if (n <= 0) return false;
    have += static_cast<std::size_t>(n);
  }
  value = qFromLittleEndian<quint32>(bytes);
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
  QString problem;
  const QString name = InstanceSocketNameIn(mutexName, qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                            QDir::tempPath(), &problem);
  if (name.isEmpty()) qWarning().noquote() << "Single instance:" << problem;
  return name;
}

QString InstanceSocketNameIn(const QString& mutexName, const QString& runtimeDir,
                             const QString& tempDir, QString* problem) {
  if (!runtimeDir.isEmpty() && QDir::isAbsolutePath(runtimeDir) &&
      PrivateFolderProblem(QFile::encodeName(runtimeDir)).isEmpty())
    return QDir(runtimeDir).filePath(mutexName);
  // No usable runtime folder: one of our own in the temporary folder, made
  // for us alone. One that is already there is used only when it is ours.
  const QString folder =
      QDir(tempDir).filePath(QStringLiteral("skyvale-%1").arg(static_cast<qulonglong>(::geteuid())));
  const QByteArray path = QFile::encodeName(folder);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    if (problem) *problem = QStringLiteral("cannot make %1: %2").arg(folder, why);
    return {};
  }
  const QString why = PrivateFolderProblem(path);
  if (!why.isEmpty()) {
    if (problem) *problem = QStringLiteral("%1 is not used: %2").arg(folder, why);
    return {};
  }
  return QDir(folder).filePath(mutexName);
}

OtherInstance ActivateRunningInstance(const QString& serverName, quint32 identifyMessage,
                                      std::chrono::milliseconds timeout) {
  Fd socket;
  switch (ConnectTo(SocketPath(serverName), socket, timeout)) {
    case Connect::Nobody:
    case Connect::Stranger: return OtherInstance::None;
    case Connect::NoAnswer: return OtherInstance::NotAnswering;
    case Connect::Connected: break;
  }
  quint32 answer = 0;
  if (!SendValue(socket.get(), identifyMessage) || !ReadValue(socket.get(), answer, timeout) ||
      answer != identifyMessage)
    return OtherInstance::NotAnswering;
  SendValue(socket.get(), kActivateRequest);
  return OtherInstance::Activated;
}

SingleInstanceServer::SingleInstanceServer(QString serverName, quint32 identifyMessage,
                                           QObject* parent)
    : QObject(parent), name_(std::move(serverName)), identifyMessage_(identifyMessage) {}

SingleInstanceServer::~SingleInstanceServer() { Close(); }  // the lock goes with lock_

void SingleInstanceServer::Close() {
  for (auto& [fd, client] : clients_) {
    delete client.notifier;
    ::close(fd);
  }
  clients_.clear();
  if (listener_ < 0) return;
  delete std::exchange(listenerNotifier_, nullptr);
  ::close(std::exchange(listener_, -1));
  ::unlink(SocketPath(name_).constData());
}

bool SingleInstanceServer::Listen() {
  problem_.clear();
  if (Listening()) return true;
  const QByteArray path = SocketPath(name_);
  if (path.isEmpty()) {
    // No folder of our own for the socket and the lock: nothing there could
    // be trusted, so this copy runs unprotected rather than not at all.
    NoteProblem(QStringLiteral("no private folder for the instance socket"));
    return true;
  }
  // The lock plays the named mutex: of two copies started at the same moment
  // only one gets it, so the other cannot remove the first one's socket
  // between its check and its listen. A lock left by a copy that crashed is
  // stale (its process is gone) and taken over.
  if (!lock_) {
    // Beside the socket, in the same private folder.
    lock_ = std::make_unique<QLockFile>(QFile::decodeName(path) + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
  }
  if (!lock_->isLocked() && !TakeLock()) return false;
  // Ask as well: listening replaces the socket file, so a live copy's socket
  // would silently stop being found. A live copy accepts the connection; a
  // socket left by one that crashed does not.
  if (PeerAnswers()) {
    if (lock_->isLocked()) lock_->unlock();
    return false;
  }
  QString why;
  if (StartListening(why)) return true;
  // Nobody else runs; only the listener could not be set up. The program starts
  // all the same (keeping the lock, if it has it, so a second start still
  // ends), and says why a second start will not find it.
  NoteProblem(QStringLiteral("cannot listen on %1: %2").arg(name_, why));
  return true;
}

bool SingleInstanceServer::StartListening(QString& why) {
  const QByteArray path = SocketPath(name_);
  sockaddr_un address;
  if (!FillAddress(path, address)) {
    why = QStringLiteral("the name is too long for a socket");
    return false;
  }
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  struct stat existing {};
  // Only a socket left behind is removed; a file or folder of someone else's stays.
  if (::lstat(path.constData(), &existing) == 0 && S_ISSOCK(existing.st_mode))
    ::unlink(path.constData());
  // Only this user may connect: the socket is made with no access for others.
  const mode_t mask = ::umask(0077);
  const bool bound =
      fd.get() >= 0 &&
      ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const int bindError = errno;
  ::umask(mask);
  if (!bound || ::listen(fd.get(), 8) != 0) {
    why = QString::fromLocal8Bit(std::strerror(bound ? errno : bindError));
    return false;
  }
  listener_ = fd.release();
  listenerNotifier_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
  connect(listenerNotifier_, &QSocketNotifier::activated, this,
          &SingleInstanceServer::OnNewConnection);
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
  Fd probe;
  switch (ConnectTo(SocketPath(name_), probe, kIdentifyTimeout)) {
    case Connect::Connected:
    case Connect::NoAnswer: return true;
    case Connect::Nobody:
    case Connect::Stranger: break;
  }
  return false;
}

void SingleInstanceServer::NoteProblem(const QString& problem) {
  if (!problem_.isEmpty()) problem_ += QStringLiteral("; ");
  problem_ += problem;
  qWarning().noquote() << "Single instance:" << problem
                       << "- starting anyway; a second start will not find this one";
}

bool SingleInstanceServer::Listening() const { return listener_ >= 0; }

void SingleInstanceServer::SetWindow(QWidget* window, std::function<int()> identify) {
  window_ = window;
  identify_ = std::move(identify);
}

void SingleInstanceServer::OnNewConnection() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    clients_[fd] = Client{fd, notifier, {}};
    connect(notifier, &QSocketNotifier::activated, this, [this, fd] { OnReadyRead(fd); });
  }
}

void SingleInstanceServer::Drop(int fd) {
  const auto it = clients_.find(fd);
  if (it == clients_.end()) return;
  it->second.notifier->setEnabled(false);
  it->second.notifier->deleteLater();
  ::close(fd);
  clients_.erase(it);
}

void SingleInstanceServer::OnReadyRead(int fd) {
  const auto it = clients_.find(fd);
  if (it == clients_.end()) return;
  char buffer[64];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    Drop(fd);  // the second start is done (or gone)
    return;
  }
  if (n < 0) return;
  QByteArray& pending = it->second.pending;
  pending.append(buffer, static_cast<qsizetype>(n));
  while (pending.size() >= 4) {
    const quint32 request = qFromLittleEndian<quint32>(pending.constData());
    pending.remove(0, 4);
    if (request == identifyMessage_) {
      const int answer = (window_ && identify_) ? identify_() : 0;
      SendValue(fd, static_cast<quint32>(answer));
    } else if (request == kActivateRequest) {
      if (window_) {
        BringToFront(window_);
        emit activated();
      }
    } else {
      Drop(fd);  // not one of ours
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
