// Only one copy of a program runs per user. The first one listens on a local
// socket named after the program's mutex; a second start connects, asks the
// listener to identify itself (with the program's identify message, 0x9003
// for the wizard, 0x9005 for the launcher, answered with the same value once
// its window exists) and then to come to the front, restored if minimised,
// and ends.
//
// Requests and answers are 32-bit little-endian values.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QLockFile;
class QSocketNotifier;
class QWidget;

// A second instance asks the running one to come forward (after it identified
// itself); the value is that of SW_RESTORE.
inline constexpr quint32 kActivateRequest = 9;
// How long a second instance waits for each answer.
inline constexpr std::chrono::milliseconds kIdentifyTimeout{200};

// The per-user server name for a mutex name: a socket in a folder only this
// user can use, so that two users of one machine each get their own copy and
// nobody else can pose as a running one. That is $XDG_RUNTIME_DIR when it is
// such a folder, else <temporary folder>/skyvale-<uid>, made mode 0700 and
// used only when it is a folder of ours (not a link) closed to others. Empty
// when there is none: the program then runs without single-instance
// protection (see SingleInstanceServer::Listen).
QString InstanceSocketName(const QString& mutexName);
// The same with the runtime and temporary folders given; `problem` says why
// the name is empty.
QString InstanceSocketNameIn(const QString& mutexName, const QString& runtimeDir,
                             const QString& tempDir, QString* problem = nullptr);

// What a second start found.
enum class OtherInstance {
  None,          // nobody of this user listens (or only a stale socket was left): start normally
  Activated,     // the running copy identified itself and was asked to come forward
  NotAnswering,  // something listens but did not identify itself in time: end silently
};

// The second instance's side. Blocking (it runs before any event loop).
OtherInstance ActivateRunningInstance(const QString& serverName, quint32 identifyMessage,
                                      std::chrono::milliseconds timeout = kIdentifyTimeout);

// The first instance's side: listens under the name and answers requests for
// as long as it lives.
class SingleInstanceServer : public QObject {
  Q_OBJECT
 public:
  SingleInstanceServer(QString serverName, quint32 identifyMessage, QObject* parent = nullptr);
  ~SingleInstanceServer() override;

  // Starts listening. False only when another copy runs: a live process
  // holds the instance lock (<name>.lock, beside the socket), or a live peer
  // of this user accepts connections on the name (a listener of another
  // user is not a copy of ours). An empty name (no private folder) starts
  // unprotected, as below. A socket or an unreadable lock left behind by a copy that
  // ended without cleaning up is taken over. When the lock or the listener
  // cannot be set up (a folder that is missing or cannot be written, a name
  // too long for a socket, something else in the socket's place) the program
  // starts all the same: true, Listening() false, and SetupProblem() (also
  // written as a warning) says why.
  bool Listen();
  bool Listening() const;
  QString SetupProblem() const { return problem_; }
  // The window that answers the identify message and comes to the front;
  // until it is set, identify requests get 0 (no window answered).
  void SetWindow(QWidget* window, std::function<int()> identify);
  QString ServerName() const { return name_; }

 signals:
  // Emitted after the window was asked to come forward.
  void activated();

 private:
  // One connected second start: its notifier and the bytes of a request not
  // yet complete.
  struct Client {
    int fd;
    QSocketNotifier* notifier;
    QByteArray pending;
  };
  void OnNewConnection();
  void OnReadyRead(int fd);
  void Drop(int fd);
  bool StartListening(QString& why);
  void Close();
  // Takes the instance lock; false when another copy holds it. Goes on
  // (true, lock not held, problem noted) when no lock can be made.
  bool TakeLock();
  bool PeerAnswers() const;
  void NoteProblem(const QString& problem);

  QString name_;
  quint32 identifyMessage_;
  QString problem_;
  int listener_ = -1;
  QSocketNotifier* listenerNotifier_ = nullptr;
  std::map<int, Client> clients_;
  std::unique_ptr<QLockFile> lock_;  // held while this copy is the running one
  QPointer<QWidget> window_;
  std::function<int()> identify_;
};

// Brings `window` to the front, restoring it when minimised.
void BringToFront(QWidget* window);
