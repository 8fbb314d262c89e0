// skyvale: the set-up wizard of the QVR4210 wireless USB print server.
#include <cstdio>
#include <cstring>

#include <QStringList>

#include "wizard/wizard_app.h"

int main(int argc, char** argv) {
  // Pictures of the pages need no display.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--render-pages", 14) == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Settings (the saved list column widths) live under ~/.config/Orvane/Skyvale.conf,
  // not under "Unknown Organization".
  QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
  QCoreApplication::setApplicationName(QStringLiteral("Skyvale"));
  QCoreApplication::setApplicationVersion(QStringLiteral(SKYVALE_VERSION));
  // The command line is read before the application connects to a display, so
  // that --help and --version answer in a terminal without one.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  WizardOptions options;
  QString error;
  if (!ParseWizardOptions(arguments, options, &error)) {
    std::fprintf(stderr, "skyvale: %s\n", qPrintable(error));
    return 2;
  }
  if (!options.answer.isEmpty()) {
    std::fputs(qPrintable(options.answer), stdout);
    return 0;
  }
  WizardApp app(argc, argv);
  app.InitInstance(options);
  return app.ExitInstance();
}
