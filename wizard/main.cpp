// skyvale: the set-up wizard of the QVR4210 wireless USB print server.
#include <cstdio>
#include <cstring>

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
  WizardApp app(argc, argv);
  WizardOptions options;
  QString error;
  if (!ParseWizardOptions(app.arguments(), options, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return error.startsWith(QLatin1String("Usage")) ? 0 : 2;
  }
  app.InitInstance(options);
  return app.ExitInstance();
}
