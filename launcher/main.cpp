// tessaly: the CD menu of the QVR4210 wireless USB print server.
#include <cstdio>
#include <cstring>

#include "launcher/launcher_app.h"

int main(int argc, char** argv) {
  // Pictures of the menu need no display.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--render", 8) == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
  LauncherApp app(argc, argv);
  LauncherOptions options;
  QString error;
  if (!ParseLauncherOptions(app.arguments(), options, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return error.startsWith(QLatin1String("Usage")) ? 0 : 2;
  }
  return app.InitInstance(options);
}
