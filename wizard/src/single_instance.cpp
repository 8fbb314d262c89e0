#include "wizard/single_instance.h"

#include "wizard/property_sheet.h"

QString InstanceServerName(const QString& mutexName) { return InstanceSocketName(mutexName); }

OtherInstance ActivateRunningInstance(const QString& serverName, std::chrono::milliseconds timeout) {
  return ActivateRunningInstance(serverName, static_cast<quint32>(MSG_IDENTIFY_WIZARD), timeout);
}

InstanceServer::InstanceServer(QString serverName, QObject* parent)
    : SingleInstanceServer(std::move(serverName), static_cast<quint32>(MSG_IDENTIFY_WIZARD), parent) {}
