// Tethera: the port tool of the QVR4210 wireless USB print server. Sets this
// PC up to print through the print server (a CUPS queue per printer port).
#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

#include "porttool/port_tool_app.h"

int main(int argc, char** argv) {
  // --help and --version answer without a display, as terminal users expect.
  if (const int answered = AnswerWithoutDisplay(argc, argv); answered >= 0) return answered;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--render", 8) == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
  QCoreApplication::setApplicationName(QStringLiteral("Tethera"));
  QApplication app(argc, argv);
  return RunPortTool(app.arguments());
}
