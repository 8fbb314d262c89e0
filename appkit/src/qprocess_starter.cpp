#include "appkit/qprocess_starter.h"

#include <QDir>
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
  if (!QProcess::startDetached(info.absoluteFilePath(), args)) return appkit::kBadFormat;
  return appkit::kStarted;
}
