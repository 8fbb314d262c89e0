#include "appkit/qprocess_starter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

int QProcessStarter::Start(const std::string& file, const std::vector<std::string>& arguments) {
  const QString path = QString::fromStdString(file);
  QFileInfo info(path);
  if (!info.exists()) {
    return info.absoluteDir().exists() ? appkit::kFileNotFound : appkit::kPathNotFound;
  }
  if (!info.isFile()) return appkit::kAccessDenied;
  if (!info.isExecutable()) return appkit::kAccessDenied;
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromStdString(a);
  // No working directory is given, as the shell start did not give one.
  if (!QProcess::startDetached(info.absoluteFilePath(), args, QString(), &lastPid_))
    return appkit::kBadFormat;
  return appkit::kStarted;
}

bool ProcessRuns(qint64 pid) {
  if (pid <= 0) return false;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  // "pid (name) S ...": the state follows the last ')'.
  const QByteArray line = stat.readAll();
  const int close = line.lastIndexOf(')');
  return close > 0 && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}
