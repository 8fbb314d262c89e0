#include "wizard/process_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

int QProcessStarter::Start(const std::string& file, const std::vector<std::string>& arguments) {
  const QString path = QString::fromStdString(file);
  QFileInfo info(path);
  if (!info.exists()) {
    return info.absoluteDir().exists() ? porttool::kFileNotFound : porttool::kPathNotFound;
  }
  if (!info.isFile()) return porttool::kAccessDenied;
  if (!info.isExecutable()) return porttool::kAccessDenied;
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromStdString(a);
  // No working directory is given, as the shell start did not give one.
  if (!QProcess::startDetached(info.absoluteFilePath(), args)) return porttool::kBadFormat;
  return porttool::kStarted;
}
