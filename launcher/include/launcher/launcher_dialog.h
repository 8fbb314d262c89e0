// LauncherDialog (dialog 102, "Orvane Print Server"): the CD menu. Picture
// buttons start the wizard (1009) or the port tool (1018), fold out the
// documents (1011) to open the Installation Guide (1019), the manual (1006)
// or the PDF reader installer (1021), and end the menu (2). The line 1023
// describes the control the pointer rests on; the background (1015) can be
// used to drag the window. Where the CD has no reader installer (always here:
// it is a Windows program) the PDF reader button names the desktop's PDF
// viewer or offers to install one (pdf_reader.h).
#pragma once

#include <QDialog>
#include <QFont>
#include <memory>
#include <optional>
#include <string>

#include <appkit/message_service.h>
#include <appkit/program_starter.h>

#include "launcher/document_opener.h"
#include "launcher/driver_install.h"
#include "launcher/pdf_reader.h"
#include "launcher/program_locations.h"

class HoverButton;
class PictureCtrl;
class QLabel;

// MSG_IDENTIFY_LAUNCHER: the menu answers a second start's identify request
// with this value.
inline constexpr int MSG_IDENTIFY_LAUNCHER = 0x9005;

struct LauncherServices {
  MessageService* messages = nullptr;
  appkit::ProgramStarter* programs = nullptr;
  launcher::DocumentOpener* documents = nullptr;
  // The print monitor step of Windows 95/98/ME (never taken on Linux).
  hostnet::Registry* registry = nullptr;
  hostnet::FileProbe* files = nullptr;
  hostnet::CommandLineRunner* commands = nullptr;
  launcher::Pause* pause = nullptr;
  std::string systemDirectory;
  // The PDF reader button without the CD's installer; unset: the button
  // opens the installer's path whatever is there, as on Windows.
  launcher::PdfReaderServices pdfReaders;

  int osVersionCode = 0;
  bool installedMode = false;
  // The menu program's folder with its trailing separator.
  std::string launcherFolder;
  // The directory the menu was started in (the CD's root).
  std::string currentDirectory;
  // Where the wizard reads its options file.
  std::string optionsDestination;
  // The font the dialog is laid out in (its dialog units); unset: the
  // templates' font.
  std::optional<QFont> dialogFont;
};

namespace launcher {
// The PDF reader button's messages, with the menu's title as caption.
Message PdfViewerFoundMessage(const std::string& viewerName);
Message InstallPdfReaderQuestion();
Message InstallPdfReaderByHandMessage();
}  // namespace launcher

class LauncherDialog : public QDialog {
  Q_OBJECT
 public:
  // Control IDs.
  static constexpr int kBackground = 1015;
  static constexpr int kDescription = 1023;
  static constexpr int kWizardButton = 1009;
  static constexpr int kPortToolButton = 1018;
  static constexpr int kDocumentationButton = 1011;
  static constexpr int kInstallGuideButton = 1019;
  static constexpr int kManualButton = 1006;
  static constexpr int kAcrobatButton = 1021;
  static constexpr int kExitButton = 2;

  explicit LauncherDialog(const LauncherServices& services, QWidget* parent = nullptr);
  ~LauncherDialog() override;

  void StartWizard();
  void StartPortTool();
  void ToggleDocumentation();
  void OpenDocument(int buttonId);
  // The PDF reader button where the CD has no installer: names the PDF
  // viewer, or asks whether to install one and asks the software installer.
  void OfferPdfReader();
  // A software installer asked by OfferPdfReader has not answered yet.
  bool PdfReaderInstallPending() const { return pdfInstallPending_; }
  // The warning for a start result, when it has one.
  void ShowLaunchWarning(int result);

  bool DocumentationExpanded() const { return documentationExpanded_; }
  HoverButton* Button(int id) const;
  QLabel* Description() const { return description_; }
  PictureCtrl* Background() const { return background_; }
  // The starts the driver installation still owes (Windows 95/98/ME only).
  launcher::DriverInstall& DriverStep() { return *driver_; }

 signals:
  // A press on the background began moving the window.
  void captionDragStarted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void OnInitDialog();
  // Keeps the buttons on the background's panel and the description line in
  // its box, whatever size the dialog units give the background.
  void FitControlsToBackground();
  // Starts `action` as the table says, after the driver step where it applies.
  void Launch(launcher::LaunchAction action);
  void FoldDocumentsLater();

  LauncherServices services_;
  std::unique_ptr<launcher::DriverInstall> driver_;
  PictureCtrl* background_ = nullptr;
  QLabel* description_ = nullptr;
  bool dragEnabled_ = false;
  bool documentationExpanded_ = false;
  bool pdfInstallPending_ = false;
};
