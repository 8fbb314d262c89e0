// tessaly: the CD menu of the QVR4210 wireless USB print server.
#include <cstdio>
#include <cstring>

#include <QStringList>

#include "launcher/launcher_app.h"

int main(int argc, char** argv) {
  // Pictures of the menu need no display.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--render", 8) == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
  QCoreApplication::setApplicationVersion(QStringLiteral(SKYVALE_VERSION));
  // The command line is read before the application connects to a display, so
  // that --help and --version answer in a terminal without one.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  LauncherOptions options;
  QString error;
  if (!ParseLauncherOptions(arguments, options, &error)) {
    std::fprintf(stderr, "tessaly: %s\n", qPrintable(error));
    return 2;
  }
  if (!options.answer.isEmpty()) {
    std::fputs(qPrintable(options.answer), stdout);
    return 0;
  }
  LauncherApp app(argc, argv);
  return app.InitInstance(options);
}
