#include "porttool/port_tool_app.h"

#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <printing/print_server_lookup.h>
#include <psi/psi.h>
#include <qvrsim/qvrsim.h>

#include "porttool/port_tool_window.h"
#include "wizard/simulation.h"

namespace {

struct Options {
  PortToolOptions window;
  bool simulate = false;
  QString printDir;
  QString renderDir;
};

// In the walk of the defaults nobody watches the window: messages go to
// standard error and questions are answered No.
class StandardErrorMessages : public MessageService {
 public:
  MessageAnswer Show(QWidget*, const Message& message) override {
    std::fprintf(stderr, "Tethera: %s\n", qPrintable(message.text));
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
  }
};

// Reads the command line; false with the reason in *error.
bool Parse(const QStringList& arguments, Options& options, QString* error) {
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    auto value = [&](QString& out) {
      if (i + 1 >= arguments.size()) {
        *error = QStringLiteral("%1 needs a value").arg(a);
        return false;
      }
      out = arguments[++i];
      return true;
    };
    if (a == QLatin1String("2")) continue;  // how the wizard and the CD menu start it
    if (a == QLatin1String("--accept-defaults")) {
      options.window.acceptDefaults = true;
    } else if (a == QLatin1String("--no-test-page")) {
      options.window.noTestPage = true;
    } else if (a == QLatin1String("--simulate")) {
      options.simulate = true;
    } else if (a == QLatin1String("--print-server")) {
      QString id;
      if (!value(id)) return false;
      options.window.printServer = id.toStdString();
    } else if (a == QLatin1String("--print-dir")) {
      if (!value(options.printDir)) return false;
    } else if (a == QLatin1String("--render")) {
      if (!value(options.renderDir)) return false;
    } else {
      *error = QStringLiteral("unknown argument: %1").arg(a);
      return false;
    }
  }
  if (options.window.printServer.empty())
    options.window.printServer = printing::PrintServerFromEnvironment();
  if (qEnvironmentVariable("SKYVALE_SIMULATE") == QLatin1String("1")) options.simulate = true;
  return true;
}

}  // namespace

QString PortToolVersion() { return QStringLiteral("Tethera " SKYVALE_VERSION); }

QString PortToolUsage() {
  return QStringLiteral(
      "Usage: Tethera [2] [--print-server ID] [--accept-defaults [--no-test-page]]\n"
      "               [--simulate [--print-dir DIR]]\n"
      "       Tethera --render DIR\n"
      "Sets up this PC to print through a QVR4210 print server: finds the print server,\n"
      "the printer on one of its USB ports, how it takes print jobs and a driver, then\n"
      "creates the CUPS queue and prints a test page.\n"
      "\n"
      "  2                  how the set-up wizard and the CD menu start it (no effect)\n"
      "  --print-server ID  preselect this print server (also SKYVALE_PRINT_SERVER)\n"
      "  --accept-defaults  take every suggestion, print a test page, end: 0 when it\n"
      "                     printed, 1 otherwise (messages go to standard error)\n"
      "  --no-test-page     with --accept-defaults: end once the queue is made (0)\n"
      "  --simulate         against the built-in test print servers on 127.0.0.1\n"
      "                     (also SKYVALE_SIMULATE=1); their jobs go to --print-dir\n"
      "  --render DIR       save a picture of every page, with sample values, in DIR\n"
      "  --help, --version  this text; the version\n"
      "\n"
      "CUPS is reached as its own programs reach it (CUPS_SERVER, or the local scheduler).\n");
}

int AnswerWithoutDisplay(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(qPrintable(PortToolUsage()), stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s\n", qPrintable(PortToolVersion()));
      return 0;
    }
  }
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  Options options;
  QString error;
  if (!Parse(arguments, options, &error)) {
    std::fprintf(stderr, "Tethera: %s\n%s", qPrintable(error), qPrintable(PortToolUsage()));
    return 2;
  }
  return -1;
}

int RunPortTool(const QStringList& arguments) {
  Options options;
  QString error;
  if (!Parse(arguments, options, &error)) return 2;
  if (!options.renderDir.isEmpty()) {
    RecordingMessageService quiet;
    PortToolWindow window(quiet, options.window);
    if (!QDir().mkpath(options.renderDir)) return 1;
    const QStringList files = window.PictureSamplePages(options.renderDir);
    for (const QString& file : files) std::printf("%s\n", qPrintable(file));
    if (files.isEmpty()) std::fprintf(stderr, "Tethera: cannot write pictures into %s\n", qPrintable(options.renderDir));
    return files.isEmpty() ? 1 : 0;
  }
  if (!PSILoadSettingsFromEnvironment())
    std::fprintf(stderr, "Tethera: ignoring SKYVALE_* settings that cannot be read\n");

  std::unique_ptr<qvrsim::Simulator> printServers;
  if (options.simulate) {
    std::string why;
    SimulationOptions simulation;
    simulation.printDir = options.printDir.toStdString();
    printServers = StartBuiltInPrintServer(simulation, &why);
    if (!printServers) {
      std::fprintf(stderr, "Tethera: the test print servers did not start: %s\n", why.c_str());
      return 1;
    }
  }

  PSIInit(2, 20);
  std::unique_ptr<MessageService> messages;
  if (options.window.acceptDefaults) messages = std::make_unique<StandardErrorMessages>();
  else messages = std::make_unique<QMessageBoxService>();
  int status = 0;
  {
    PortToolWindow window(*messages, options.window);
    window.SetPasswordQuestion([&window](const QString& prompt) -> std::optional<std::string> {
      bool ok = false;
      const QString password = QInputDialog::getText(
          &window, QString::fromLatin1(kPortToolCaption), prompt, QLineEdit::Password, QString(), &ok);
      if (!ok) return std::nullopt;
      return password.toStdString();
    });
    window.show();
    QTimer::singleShot(0, &window, &PortToolWindow::Start);
    status = window.exec();
    if (!options.window.acceptDefaults) status = 0;
    else if (options.window.noTestPage) status = window.QueueMade().empty() ? 1 : 0;
    else status = window.TestPageOutcome() &&
                  window.TestPageOutcome()->state == printing::JobState::kCompleted ? 0 : 1;
  }
  PSICleanup();
  return status;
}
