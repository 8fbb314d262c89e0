#include "launcher/launcher_app.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <resources/pictures.h>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <appkit/message_service.h>
#include <appkit/qprocess_starter.h>
#include <appkit/single_instance.h>
#include <hostnet/system_services.h>
#include <hostnet/timing.h>
#include <hostnet/windows_family.h>

#include "launcher/desktop_pdf_reader.h"
#include "launcher/hover_button.h"
#include "launcher/launch_warning.h"
#include "launcher/launcher_dialog.h"
#include "launcher/options_file.h"
#include "launcher/program_locations.h"

namespace {

// The Windows-only services of the driver step. On Linux the OS version code
// is 0, so they are never asked; each answers as an empty system would.
class NoRegistry final : public hostnet::Registry {
 public:
  bool CanOpen(hostnet::RegistryRoot, const std::string&, bool) override { return false; }
  std::optional<std::vector<std::string>> SubkeyNames(hostnet::RegistryRoot,
                                                      const std::string&) override {
    return std::nullopt;
  }
  bool HasValue(hostnet::RegistryRoot, const std::string&, const std::string&) override {
    return false;
  }
  std::optional<std::string> ReadString(hostnet::RegistryRoot, const std::string&,
                                        const std::string&, std::size_t) override {
    return std::nullopt;
  }
  bool WriteString(hostnet::RegistryRoot, const std::string&, const std::string&,
                   const std::string&) override {
    return false;
  }
};

class NoCommandLines final : public hostnet::CommandLineRunner {
 public:
  int WinExec(const std::string&) override { return 2; }  // nothing to run
};

void SendEnter(QWidget* widget) {
  QEnterEvent enter(QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)),
                    widget->mapToGlobal(QPointF(1, 1)));
  QCoreApplication::sendEvent(widget, &enter);
}

void SendRest(QWidget* widget) {
  QHelpEvent rest(QEvent::ToolTip, QPoint(1, 1), widget->mapToGlobal(QPoint(1, 1)));
  QCoreApplication::sendEvent(widget, &rest);
}

// The parts of this platform that both the menu and its pictures use: no
// registry or installer command lines here, real files, a pause that stops.
struct LocalParts {
  NoRegistry registry;
  hostnet::LocalFileProbe files;
  NoCommandLines commands;
  launcher::StoppablePause pause;
  explicit LocalParts(double timingScale = 1.0) : pause(timingScale) {}
};

LauncherServices ServicesOver(MessageService& messages, appkit::ProgramStarter& programs,
                              launcher::DocumentOpener& documents, LocalParts& local) {
  LauncherServices services;
  services.messages = &messages;
  services.programs = &programs;
  services.documents = &documents;
  services.registry = &local.registry;
  services.files = &local.files;
  services.commands = &local.commands;
  services.pause = &local.pause;
  return services;
}

}  // namespace

bool ParseLauncherOptions(const QStringList& arguments, LauncherOptions& options, QString* error) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("CD menu of the QVR4210 print server"));
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption render(QStringLiteral("render"),
                            QStringLiteral("Save pictures of the menu into <dir> and end."),
                            QStringLiteral("dir"));
  parser.addOption(render);
  parser.addPositionalArgument(QStringLiteral("layout"),
                               QStringLiteral("1 for the installed layout, else the CD's"),
                               QStringLiteral("[1]"));
  if (!parser.parse(arguments)) {
    if (error) *error = parser.errorText();
    return false;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    // Without an application object Qt cannot name the program itself.
    options.answer = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                               QStringLiteral("tessaly"));
    return true;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    options.answer = QStringLiteral("tessaly %1\n").arg(QCoreApplication::applicationVersion());
    return true;
  }
  options.renderDir = parser.value(render);
  options.installedMode =
      launcher::InstalledModeFromCommandLine(parser.positionalArguments().join(QLatin1Char(' ')).toStdString());
  return true;
}

QString EnterInstalledLayout(const std::string& launcherFolder) {
  const std::string layout = launcher::InstalledLayoutFolder(launcherFolder);
  if (!layout.empty() && !QDir::setCurrent(QString::fromStdString(layout)))
    std::fprintf(stderr, "tessaly: cannot change to %s\n", layout.c_str());
  return QDir::currentPath();
}

QString WizardOptionsFilePath() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(config).filePath(QStringLiteral("Orvane/") + QString::fromUtf8(launcher::kOptionsFileName));
}

LauncherApp::LauncherApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromUtf8(launcher::kLauncherTitle));
}

LauncherApp::~LauncherApp() = default;

int LauncherApp::InitInstance(const LauncherOptions& options) {
  if (!options.renderDir.isEmpty()) {
    QString error;
    const QStringList files = RenderLauncher(options.renderDir, &error);
    for (const QString& f : files) std::printf("%s\n", qPrintable(f));
    if (!error.isEmpty()) {
      std::fprintf(stderr, "tessaly: %s\n", qPrintable(error));
      return 1;
    }
    return 0;
  }

  const QString name = InstanceSocketName(QString::fromUtf8(kLauncherMutexName));
  SingleInstanceServer instance(name, MSG_IDENTIFY_LAUNCHER);
  if (!instance.Listen()) {
    ActivateRunningInstance(name, MSG_IDENTIFY_LAUNCHER);
    return 0;
  }

  QMessageBoxService messages;
  QProcessStarter programs;
  const double scale = hostnet::TimingScaleFromEnvironment();
  launcher::DesktopDocumentOpener documents(scale);
  LocalParts local(scale);

  LauncherServices services = ServicesOver(messages, programs, documents, local);
#ifndef _WIN32
  // The PDF reader button's desktop: nothing is asked before it is clicked.
  launcher::XdgMimeQuery mimeDefaults(scale);
  launcher::PackageKitInstaller softwareInstaller(scale);
  services.pdfReaders.defaults = &mimeDefaults;
  services.pdfReaders.installer = &softwareInstaller;
#endif
  services.osVersionCode = 0;  // neither Windows 95/98/ME nor Vista: the XP column
  services.installedMode = options.installedMode;
  services.launcherFolder = launcher::FolderOf(applicationFilePath().toStdString());
  if (options.installedMode) EnterInstalledLayout(services.launcherFolder);
  services.currentDirectory = QDir::currentPath().toStdString();
  services.optionsDestination = WizardOptionsFilePath().toStdString();

  LauncherDialog dialog(services);
  instance.SetWindow(&dialog, [] { return MSG_IDENTIFY_LAUNCHER; });
  dialog.exec();
  instance.SetWindow(nullptr, {});
  return 0;
}

QStringList RenderLauncher(const QString& dir, QString* error) {
  QStringList written;
  if (!QDir().mkpath(dir)) {
    if (error) *error = QStringLiteral("cannot make the folder %1").arg(dir);
    return written;
  }
  RecordingMessageService messages;
  appkit::RecordingStarter programs;
  struct NoDocuments final : launcher::DocumentOpener {
    int Open(const std::string&) override { return 2; }
  } documents;
  LocalParts local;
  const LauncherServices services = ServicesOver(messages, programs, documents, local);

  LauncherDialog dialog(services);
  dialog.show();
  auto save = [&](QWidget* widget, const QString& name) {
    QCoreApplication::processEvents();
    const QString path = QDir(dir).filePath(name);
    if (widget->grab().save(path))
      written << path;
    else if (error && error->isEmpty())
      *error = QStringLiteral("cannot write %1").arg(path);
  };
  save(&dialog, QStringLiteral("launcher.png"));

  HoverButton* wizard = dialog.Button(LauncherDialog::kWizardButton);
  SendEnter(wizard);
  SendRest(wizard);
  save(&dialog, QStringLiteral("launcher-pointer-on-skyvale.png"));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(wizard, &leave);

  dialog.ToggleDocumentation();
  HoverButton* manual = dialog.Button(LauncherDialog::kManualButton);
  SendEnter(manual);
  SendRest(manual);
  save(&dialog, QStringLiteral("launcher-documentation.png"));

  // The window icon and the hover cursor at their 32 x 32 pixels, shown four
  // times as large.
  QImage sheet(2 * 32 * 4 + 16, 32 * 4, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  {
    QPainter painter(&sheet);
    painter.drawImage(QRect(0, 0, 128, 128), LauncherPictureImage(kLauncherIcon));
    painter.drawImage(QRect(144, 0, 128, 128), LauncherPictureImage(kLauncherCursor));
  }
  const QString sheetPath = QDir(dir).filePath(QStringLiteral("launcher-icon-and-cursor.png"));
  if (sheet.save(sheetPath))
    written << sheetPath;
  else if (error && error->isEmpty())
    *error = QStringLiteral("cannot write %1").arg(sheetPath);

  const struct {
    Message message;
    const char* file;
  } boxes[] = {
      {Message{QString::fromUtf8(launcher::kWarningCaption),
               QString::fromStdString(launcher::LaunchWarningText(2)), MessageIcon::Exclamation,
               MessageButtons::Ok},
       "launcher-warning-file-not-found.png"},
      // The PDF reader button without the CD's installer.
      {launcher::PdfViewerFoundMessage("Document Viewer"), "launcher-pdf-viewer-found.png"},
      {launcher::InstallPdfReaderQuestion(), "launcher-pdf-reader-question.png"},
      {launcher::InstallPdfReaderByHandMessage(), "launcher-pdf-reader-by-hand.png"},
  };
  for (const auto& b : boxes) {
    auto box = MessageBoxFor(b.message, &dialog);
    box->show();
    save(box.get(), QString::fromUtf8(b.file));
  }
  return written;
}
