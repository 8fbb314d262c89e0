// Only one wizard runs per user: the shared single-instance server
// (appkit/single_instance.h) under the wizard's mutex name, identified by
// MSG_IDENTIFY_WIZARD (0x9003).
#pragma once

#include <appkit/single_instance.h>

// The wizard's mutex name.
inline constexpr const char* kInstanceMutexName = "{Orvane-QVR4210--Skyvale}";

// The per-user server name for the mutex name (the wizard's by default).
QString InstanceServerName(const QString& mutexName = QString::fromUtf8(kInstanceMutexName));

// A second wizard's side: asks the running one, by MSG_IDENTIFY_WIZARD.
OtherInstance ActivateRunningInstance(const QString& serverName,
                                      std::chrono::milliseconds timeout = kIdentifyTimeout);

// The running wizard's side: answers MSG_IDENTIFY_WIZARD.
class InstanceServer : public SingleInstanceServer {
 public:
  explicit InstanceServer(QString serverName, QObject* parent = nullptr);
};
