#include "launcher/document_opener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <appkit/program_starter.h>
#include <hostnet/timing.h>

namespace launcher {

namespace {

// xdg-open's exit statuses (xdg-utils): 0 done, 1 wrong arguments, 2 file
// missing, 3 a required tool missing, 4 the action failed.
int FromOpenerStatus(int status) {
  switch (status) {
    case 0: return appkit::kStarted;
    case 2: return appkit::kFileNotFound;
    default: return appkit::kNoAssociation;
  }
}

}  // namespace

int CheckDocument(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  if (!info.exists()) return info.absoluteDir().exists() ? appkit::kFileNotFound : appkit::kPathNotFound;
  if (!info.isFile() || !info.isReadable()) return appkit::kAccessDenied;
  return 0;
}

int DesktopDocumentOpener::Open(const std::string& path) {
  if (const int problem = CheckDocument(path)) return problem;
  const QString program = QStandardPaths::findExecutable(QString::fromStdString(opener_));
  if (program.isEmpty()) return appkit::kNoAssociation;
  // Not detached: its exit status says whether any application took the
  // file. Some desktops' xdg-open runs the viewer itself and only ends with
  // it; such a process is left running (it is showing the document).
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProgram(program);
  process->setArguments({QFileInfo(QString::fromStdString(path)).absoluteFilePath()});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start();
  if (!process->waitForStarted()) {
    delete process;
    return appkit::kNoAssociation;
  }
  const auto wait = hostnet::Scaled(kOpenerAnswerWait, scale_);
  if (!process->waitForFinished(static_cast<int>(wait.count()))) {
    // It goes on; it is released when it ends (or, still running, when the
    // menu ends).
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return appkit::kStarted;
  }
  const int result = process->exitStatus() == QProcess::NormalExit
                         ? FromOpenerStatus(process->exitCode())
                         : appkit::kNoAssociation;
  delete process;
  return result;
}

}  // namespace launcher
