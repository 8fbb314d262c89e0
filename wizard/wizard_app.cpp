#include "wizard/wizard_app.h"

#include <cmath>
#include <cstdio>

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <device/svpjlut.h>
#include <hostnet/firewall_control.h>
#include <hostnet/linux_host_network.h>
#include <psi/psi.h>
#include <qvrsim/qvrsim.h>
#include <resources/pictures.h>

#include "wizard/file_dialog_service.h"
#include "wizard/message_service.h"
#include "wizard/page_renderer.h"
#include "wizard/process_launcher.h"
#include "wizard/property_sheet.h"
#include "wizard/simulation.h"
#include "wizard/single_instance.h"
#include "wizard/wizard_sheet_builder.h"

namespace {

constexpr int kPsiTransportMode = 2;
constexpr int kPsiNetbiosTimeout = 20;

}  // namespace

bool ParseWizardOptions(const QStringList& arguments, WizardOptions& options, QString* error) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Set-up wizard of the QVR4210 print server"));
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption simulate(QStringLiteral("simulate"),
                              QStringLiteral("Run against three built-in test print servers "
                                             "on 127.0.0.1 (also SKYVALE_SIMULATE=1)."));
  QCommandLineOption render(QStringLiteral("render-pages"),
                            QStringLiteral("Save a picture of every page into <dir> and end."),
                            QStringLiteral("dir"));
  QCommandLineOption servers(QStringLiteral("servers"),
                             QStringLiteral("With --simulate: how many print servers answer, 1 "
                                            "to 3 (default 3; 1 skips the list page)."),
                             QStringLiteral("n"), QStringLiteral("3"));
  QCommandLineOption fixedAddress(QStringLiteral("fixed-address"),
                                  QStringLiteral("With --simulate: the simulated PC has a fixed "
                                                 "address, so the DHCP question is asked."));
  QCommandLineOption fault(QStringLiteral("fault"),
                           QStringLiteral("With --simulate: a failure to walk through, one of "
                                          "link, no-dhcp, address-taken, refuse-writes "
                                          "(may be repeated)."),
                           QStringLiteral("name"));
  QCommandLineOption printDir(QStringLiteral("print-dir"),
                              QStringLiteral("With --simulate: the folder where the print servers "
                                             "keep the print jobs they take (default: "
                                             "~/.cache/Orvane/Skyvale/simulated-prints)."),
                              QStringLiteral("dir"));
  QCommandLineOption quitAfterFirstPage(QStringLiteral("quit-after-first-page"),
                                        QStringLiteral("End once the first page is shown (also "
                                                       "SKYVALE_QUIT_AFTER_FIRST_PAGE=1); for "
                                                       "timing the start."));
  parser.addOption(quitAfterFirstPage);
  parser.addOption(simulate);
  parser.addOption(servers);
  parser.addOption(fault);
  parser.addOption(fixedAddress);
  parser.addOption(printDir);
  parser.addOption(render);
  // The launcher passes "2"; positional arguments carry no meaning here.
  parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("ignored"), QStringLiteral("[2]"));
  if (!parser.parse(arguments)) {
    if (error) *error = parser.errorText();
    return false;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    // Without an application object Qt cannot name the program itself.
    options.answer = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                               QStringLiteral("skyvale"));
    return true;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    options.answer = QStringLiteral("skyvale %1\n").arg(QCoreApplication::applicationVersion());
    return true;
  }
  options.simulate = parser.isSet(simulate) || qEnvironmentVariable("SKYVALE_SIMULATE") == QLatin1String("1");
  options.renderPagesDir = parser.value(render);
  options.quitAfterFirstPage = parser.isSet(quitAfterFirstPage) ||
                               qEnvironmentVariable("SKYVALE_QUIT_AFTER_FIRST_PAGE") == QLatin1String("1");
  bool number = false;
  const int serverCount = parser.value(servers).toInt(&number);
  if (!number || serverCount < 1 || serverCount > 3) {
    if (error) *error = QStringLiteral("--servers takes 1, 2 or 3");
    return false;
  }
  options.simulation.servers = serverCount;
  options.simulation.fixedAddress = parser.isSet(fixedAddress);
  options.simulation.printDir = parser.value(printDir).toStdString();
  for (const QString& name : parser.values(fault)) {
    if (!SetSimulatedFault(options.simulation, name.toStdString())) {
      if (error) *error = QStringLiteral("--fault takes link, no-dhcp, address-taken or refuse-writes");
      return false;
    }
  }
  if (options.instanceName.isEmpty()) options.instanceName = InstanceServerName();
  return true;
}

WizardApp::WizardApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromUtf8(kApplicationTitle));
  setQuitOnLastWindowClosed(false);
}

WizardApp::~WizardApp() {
  // The sheet is gone by now; the services go before the application.
  simulator_.reset();
}

bool WizardApp::StartSimulator(SimulationOptions options) {
  std::string why;
  if (options.printDir.empty()) {
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/simulated-prints");
    if (QDir().mkpath(dir)) options.printDir = dir.toStdString();
  }
  simulator_ = StartBuiltInPrintServer(options, &why);
  if (simulator_ && !options.printDir.empty())
    std::fprintf(stderr, "skyvale: the built-in print servers keep the print jobs they take in %s\n",
                 options.printDir.c_str());
  if (!simulator_) std::fprintf(stderr, "skyvale: the test print server did not start: %s\n", why.c_str());
  return simulator_ != nullptr;
}

bool WizardApp::InitInstance(const WizardOptions& options) {
  if (!PSILoadSettingsFromEnvironment())
    std::fprintf(stderr, "skyvale: ignoring SKYVALE_* settings that cannot be read\n");

  messages_ = std::make_unique<QMessageBoxService>();
  fileDialog_ = std::make_unique<QtFileDialogService>();
  programs_ = std::make_unique<QProcessStarter>();
  firewall_ = std::make_unique<hostnet::NoFirewallBackend>();
  if (options.simulate) {
    host_ = MakeSimulatedHostNetwork(options.simulation);
  } else {
    hostnet::LinuxHostNetworkOptions hostOptions;
    hostOptions.timingScale = PSIGetSettings().timingScale;
    host_ = std::make_unique<hostnet::LinuxHostNetwork>(hostOptions);
  }
  services_.messages = messages_.get();
  services_.fileDialog = fileDialog_.get();
  services_.programs = programs_.get();
  services_.host = host_.get();
  // The program-wide printer query object ends the protocol library once more
  // when it goes, at process end (a second PSICleanup does nothing).
  printers_ = std::make_unique<PrinterQuery>(true);
  services_.printers = printers_.get();
  services_.programPath = applicationFilePath().toStdString();

  if (!options.renderPagesDir.isEmpty()) {
    MakePageStyle(state_);
    FillSampleState(state_);
    // The pages against the built-in print servers, then the message boxes;
    // the pictures go to standard output, what looks wrong to standard error.
    QString error;
    QStringList problems;
    QStringList files = RenderPages(state_, options.renderPagesDir, &error, &problems);
    bool rendered = !files.isEmpty();
    if (rendered) {
      const QStringList boxes = RenderMessageBoxes(options.renderPagesDir, &error, &problems);
      rendered = !boxes.isEmpty();
      files << boxes;
    }
    for (const QString& f : files) std::printf("%s\n", qPrintable(f));
    std::fflush(stdout);
    for (const QString& p : problems) std::fprintf(stderr, "skyvale: %s\n", qPrintable(p));
    if (!rendered) {
      std::fprintf(stderr, "skyvale: %s\n", qPrintable(error));
      exitCode_ = 1;
    }
    return false;
  }

  // Another wizard running? Then it comes forward and this one ends.
  instance_ = new InstanceServer(options.instanceName, this);
  if (!instance_->Listen()) {
    secondInstance_ = true;
    ActivateRunningInstance(options.instanceName);
    return false;
  }

  state_.modulePath = applicationFilePath().toStdWString();
  hostnet::FirewallSession firewall;
  hostnet::OpenFirewallExceptionAtStart(host_->IsXpSp2(), *firewall_, state_.modulePath, firewall);
  state_.firewallExceptionAdded = firewall.firewallExceptionAdded;
  state_.exceptionsWereDisallowed = firewall.exceptionsWereDisallowed;

  state_.startDirectory = QDir::currentPath().toStdString();
  state_.regionCode = kFallbackRegionCode;
  MakePageStyle(state_);

  if (options.simulate && !StartSimulator(options.simulation)) {
    exitCode_ = 1;
    return false;
  }

  auto sheet = BuildWizardSheet(WizardContext{state_, services_});
  sheet->ShowScreenBanner();  // chosen by the screen's device pixels per inch
  instance_->SetWindow(sheet.get(), [s = sheet.get()] { return s->IdentifyWizard(); });

  PSIInit(kPsiTransportMode, kPsiNetbiosTimeout);
  psiStarted_ = true;
  if (options.quitAfterFirstPage) {
    // Queued behind the show and its first paint.
    QTimer::singleShot(0, sheet.get(), [s = sheet.get()] {
      s->repaint();
      s->RequestClose();
    });
  }
  sheet->exec();
  instance_->SetWindow(nullptr, {});
  sheet.reset();  // pages stop their workers as they go
  if (simulator_) KeepPrintServersForPortTool();
  return false;
}

void WizardApp::KeepPrintServersForPortTool() {
  // The built-in print servers live in this process; the port tool started
  // from the last page sets up its printer against them, so they keep
  // answering until it ends.
  const qint64 portTool = programs_->LastStartedPid();
  if (!ProcessRuns(portTool)) return;
  std::fprintf(stderr, "skyvale: the built-in print servers keep answering until the port tool ends\n");
  QEventLoop wait;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
    if (!ProcessRuns(portTool)) wait.quit();
  });
  poll.start(250);
  wait.exec();
}

int WizardApp::ExitInstance() {
  PSICleanup();
  if (!secondInstance_ && firewall_) {
    hostnet::FirewallSession firewall{state_.firewallExceptionAdded, state_.exceptionsWereDisallowed};
    hostnet::CloseFirewallExceptionAtExit(*firewall_, state_.modulePath, firewall);
  }
  if (simulator_) simulator_->stop();
  return exitCode_;
}
