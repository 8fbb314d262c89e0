#include "launcher/launcher_dialog.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <QtMath>
#include <resources/dialog_templates.h>
#include <resources/pictures.h>
#include <resources/string_table.h>

#include "launcher/hover_button.h"
#include "launcher/launch_warning.h"
#include "launcher/options_file.h"
#include "launcher/picture_ctrl.h"
#include "launcher/sharp_picture.h"

namespace {

using launcher::LaunchAction;

struct ButtonStart {
  int id;
  int strip;
};
// The seven hover buttons with their strips.
constexpr ButtonStart kHoverButtons[] = {
    {LauncherDialog::kWizardButton, 153},       {LauncherDialog::kPortToolButton, 161},
    {LauncherDialog::kDocumentationButton, 168}, {LauncherDialog::kInstallGuideButton, 165},
    {LauncherDialog::kManualButton, 155},       {LauncherDialog::kAcrobatButton, 167},
    {LauncherDialog::kExitButton, 156},
};
constexpr int kFoldedStrip = 168;
constexpr int kExpandedStrip = 169;
constexpr int kDocumentButtons[] = {LauncherDialog::kInstallGuideButton,
                                    LauncherDialog::kManualButton, LauncherDialog::kAcrobatButton};

// Where the background picture (162.svg, drawn on 640 x 480) has the white
// panel the buttons lie on and the white box of the description line: inside
// their outlines, which are 1.5 pixels wide.
constexpr QRectF kPanelOnPicture(360.75, 140.75, 154.5, 204.5);
constexpr QRectF kBoxOnPicture(98.75, 374.75, 434.5, 52.5);
// What the controls keep clear of those edges, in the dialog's pixels.
constexpr qreal kEdgeClearance = 2;

// A rectangle of the background picture where the control `background`
// shows it (stretched over its whole area), less the clearance.
QRectF OnBackground(const QRectF& onPicture, const QRect& background) {
  const QSizeF picture = LauncherPictureSize(kLauncherBackground);
  const qreal perX = background.width() / picture.width();
  const qreal perY = background.height() / picture.height();
  return QRectF(background.x() + onPicture.x() * perX, background.y() + onPicture.y() * perY,
                onPicture.width() * perX, onPicture.height() * perY)
      .adjusted(kEdgeClearance, kEdgeClearance, -kEdgeClearance, -kEdgeClearance);
}

// The whole pixels inside `room`.
QRect WholePixelsIn(const QRectF& room) {
  return QRect(QPoint(qCeil(room.left()), qCeil(room.top())),
               QPoint(qFloor(room.right()) - 1, qFloor(room.bottom()) - 1));
}

// Along one axis, the move that brings [start, end) into [roomStart,
// roomEnd): none where it lies inside already (the template's place is kept),
// else the one that centres it.
int MoveInto(int start, int end, int roomStart, int roomEnd) {
  if (start >= roomStart && end <= roomEnd) return 0;
  return (roomStart + roomEnd) / 2 - (start + end) / 2;
}

QIcon LauncherWindowIcon() {
  // Drawn for the sizes title bars and window lists ask for, on screens of
  // ratio 1 and 2.
  QIcon icon;
  SharpPicture picture(kLauncherIcon);
  for (int side : {16, 24, 32, 48, 64}) icon.addPixmap(picture.pixmap(QSize(side, side), 1));
  return icon;
}

bool IsHoverButton(int id) {
  for (const ButtonStart& b : kHoverButtons)
    if (b.id == id) return true;
  return false;
}

QWidget* MakeControl(const ControlTemplate& c, QWidget* parent) {
  if (c.id == LauncherDialog::kBackground) return new PictureCtrl(true, parent);
  if (c.kind == ControlKind::OwnerDrawButton && IsHoverButton(c.id)) return new HoverButton(parent);
  return nullptr;  // the template's own widget
}

}  // namespace

namespace launcher {

Message PdfViewerFoundMessage(const std::string& viewerName) {
  return Message{QString::fromUtf8(kLauncherTitle),
                 QString::fromStdString(PdfViewerFoundText(viewerName)), MessageIcon::Information,
                 MessageButtons::Ok};
}

Message InstallPdfReaderQuestion() {
  return Message{QString::fromUtf8(kLauncherTitle), QString::fromUtf8(kInstallPdfReaderQuestion),
                 MessageIcon::Question, MessageButtons::YesNo};
}

Message InstallPdfReaderByHandMessage() {
  return Message{QString::fromUtf8(kLauncherTitle), QString::fromUtf8(kInstallPdfReaderByHand),
                 MessageIcon::Information, MessageButtons::Ok};
}

}  // namespace launcher

LauncherDialog::LauncherDialog(const LauncherServices& services, QWidget* parent)
    : QDialog(parent), services_(services) {
  launcher::DriverInstallServices driver;
  driver.registry = services_.registry;
  driver.files = services_.files;
  driver.commands = services_.commands;
  driver.programs = services_.programs;
  driver.pause = services_.pause;
  driver.systemDirectory = services_.systemDirectory;
  driver.currentDirectory = services_.currentDirectory;
  driver.notify = [this](const launcher::Notice& notice) {
    services_.messages->Show(this, Message{QString::fromStdString(notice.caption),
                                           QString::fromStdString(notice.text),
                                           notice.warning ? MessageIcon::Exclamation
                                                          : MessageIcon::None,
                                           MessageButtons::Ok});
  };
  driver.cancelNotices = [] { CancelWorkerMessages(); };
  driver_ = std::make_unique<launcher::DriverInstall>(std::move(driver));
  OnInitDialog();
}

LauncherDialog::~LauncherDialog() {
  // A worker waiting to start a program is stopped, and a message it shows is
  // dropped, before the dialog goes.
  driver_.reset();
}

void LauncherDialog::OnInitDialog() {
  const DialogTemplate* dlg = FindDialogTemplate(kDialogLauncher);
  const QFont dialogFont = services_.dialogFont.value_or(DialogFont());
  PopulateDialog(*dlg, this, dialogFont, MakeControl);
  setWindowTitle(QString::fromUtf8(kLauncherCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(size());
  setWindowIcon(LauncherWindowIcon());

  background_ = findChild<PictureCtrl*>(QString::number(kBackground));
  background_->setLink(QString());
  background_->attachToControl(kBackground);
  dragEnabled_ = true;

  for (const ButtonStart& b : kHoverButtons) {
    HoverButton* button = Button(b.id);
    button->loadStripBitmap(b.strip);
    button->setHoverCursor(kLauncherCursor);
  }

  description_ = findChild<QLabel*>(QString::number(kDescription));
  QFont font = dialogFont;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(16);
  font.setWeight(QFont::DemiBold);
  description_->setFont(font);
  // The line is a white box with black text (the template's transparent
  // static painted with a white brush).
  description_->setAttribute(Qt::WA_TranslucentBackground, false);
  description_->setAttribute(Qt::WA_NoSystemBackground, false);
  description_->setAutoFillBackground(true);
  QPalette palette = description_->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  description_->setPalette(palette);
  description_->setText(QString());
  FitControlsToBackground();

  for (const ButtonStart& b : kHoverButtons) {
    Button(b.id)->show();
    Button(b.id)->setEnabled(true);
  }
  for (int id : kDocumentButtons) Button(id)->setEnabled(false);
  documentationExpanded_ = false;

  // The pointer resting on a control names it in the description line; no
  // tooltip is shown.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  connect(Button(kWizardButton), &QAbstractButton::clicked, this, &LauncherDialog::StartWizard);
  connect(Button(kPortToolButton), &QAbstractButton::clicked, this, &LauncherDialog::StartPortTool);
  connect(Button(kDocumentationButton), &QAbstractButton::clicked, this,
          &LauncherDialog::ToggleDocumentation);
  for (int id : kDocumentButtons)
    connect(Button(id), &QAbstractButton::clicked, this, [this, id] { OpenDocument(id); });
  connect(Button(kExitButton), &QAbstractButton::clicked, this, &QDialog::reject);
}

void LauncherDialog::FitControlsToBackground() {
  const QRect background = background_->geometry();
  // The buttons move together, as one column: they take their frames' sizes,
  // which do not follow the dialog units as the background does.
  QRect column;
  for (const ButtonStart& b : kHoverButtons) column |= Button(b.id)->geometry();
  const QRect panel = WholePixelsIn(OnBackground(kPanelOnPicture, background));
  const QPoint move(
      MoveInto(column.left(), column.right() + 1, panel.left(), panel.right() + 1),
      MoveInto(column.top(), column.bottom() + 1, panel.top(), panel.bottom() + 1));
  for (const ButtonStart& b : kHoverButtons) Button(b.id)->move(Button(b.id)->pos() + move);

  const QRect box = WholePixelsIn(OnBackground(kBoxOnPicture, background));
  description_->setGeometry(description_->geometry() & box);
}

HoverButton* LauncherDialog::Button(int id) const {
  return findChild<HoverButton*>(QString::number(id));
}

bool LauncherDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    bool isNumber = false;
    const int id = watched->objectName().toInt(&isNumber);
    description_->setText(LauncherDescriptionForControl(isNumber ? id : kNoControlId));
    return true;  // handled: no tooltip
  }
  return QDialog::eventFilter(watched, event);
}

void LauncherDialog::mousePressEvent(QMouseEvent* event) {
  QDialog::mousePressEvent(event);
  if (!dragEnabled_ || event->button() != Qt::LeftButton) return;
  // The press on the background moves the window as a press on its caption
  // would.
  if (QWindow* window = windowHandle()) window->startSystemMove();
  emit captionDragStarted();
}

void LauncherDialog::Launch(LaunchAction action) {
  const launcher::ProgramLocation location = launcher::LocateProgram(
      action, services_.installedMode, services_.osVersionCode, services_.launcherFolder);
  if (location.printMonitorFirst && driver_->InstallPrintMonitorFirst(action)) return;
  ShowLaunchWarning(services_.programs->Start(location.path, {launcher::kProgramArgument}));
}

void LauncherDialog::StartWizard() {
  launcher::CopyOptionsFile(services_.currentDirectory, services_.optionsDestination);
  Launch(LaunchAction::Wizard);
}

void LauncherDialog::StartPortTool() { Launch(LaunchAction::PortTool); }

void LauncherDialog::ToggleDocumentation() {
  HoverButton* documentation = Button(kDocumentationButton);
  if (!documentationExpanded_) {
    documentation->loadStripBitmap(kExpandedStrip);
    for (const ButtonStart& b : kHoverButtons) {
      Button(b.id)->show();
      Button(b.id)->setEnabled(true);
    }
    documentationExpanded_ = true;
    return;
  }
  documentation->loadStripBitmap(kFoldedStrip);
  for (const ButtonStart& b : kHoverButtons) {
    Button(b.id)->show();
    Button(b.id)->setEnabled(true);
  }
  for (int id : kDocumentButtons) Button(id)->setEnabled(false);
  documentationExpanded_ = false;
}

void LauncherDialog::OpenDocument(int buttonId) {
  LaunchAction action = LaunchAction::InstallGuide;
  if (buttonId == kManualButton) action = LaunchAction::Manual;
  if (buttonId == kAcrobatButton) action = LaunchAction::Acrobat;
  const launcher::ProgramLocation location = launcher::LocateProgram(
      action, services_.installedMode, services_.osVersionCode, services_.launcherFolder);
  // A CD that carries the reader installer keeps it; without it, the button
  // would only say that the file was not found.
  if (action == LaunchAction::Acrobat && services_.pdfReaders.defaults != nullptr &&
      !services_.files->FileExists(location.path))
    OfferPdfReader();
  else
    ShowLaunchWarning(services_.documents->Open(location.path));
  FoldDocumentsLater();
  Button(kDocumentationButton)->loadStripBitmap(kFoldedStrip);
  update();
}

void LauncherDialog::OfferPdfReader() {
  // The installer's window is up already; a second request would only queue
  // behind it.
  if (pdfInstallPending_) return;
  const launcher::PdfReaderServices& pdf = services_.pdfReaders;
  const launcher::XdgDirs dirs = pdf.dirs ? pdf.dirs() : launcher::XdgDirs::FromEnvironment();
  if (const std::optional<launcher::PdfViewer> viewer =
          launcher::FindPdfViewer(*pdf.defaults, dirs)) {
    services_.messages->Show(this, launcher::PdfViewerFoundMessage(viewer->name));
    return;
  }
  if (services_.messages->Show(this, launcher::InstallPdfReaderQuestion()) != MessageAnswer::Yes)
    return;
  if (pdf.installer == nullptr) {
    services_.messages->Show(this, launcher::InstallPdfReaderByHandMessage());
    return;
  }
  pdfInstallPending_ = true;
  // The answer may come after the menu closed: then nobody is told.
  QPointer<LauncherDialog> dialog(this);
  pdf.installer->InstallForMimeType(
      launcher::kPdfMimeType, [dialog](launcher::InstallOutcome outcome) {
        if (dialog.isNull()) return;
        dialog->pdfInstallPending_ = false;
        if (launcher::NeedsInstallByHand(outcome))
          dialog->services_.messages->Show(dialog, launcher::InstallPdfReaderByHandMessage());
      });
}

void LauncherDialog::FoldDocumentsLater() {
  // Queued, as a posted command: the group folds once this click is done.
  // Only a fold: a second open queued before the first fold ran must not
  // unfold the group again.
  QMetaObject::invokeMethod(
      this, [this] { if (documentationExpanded_) ToggleDocumentation(); }, Qt::QueuedConnection);
}

void LauncherDialog::ShowLaunchWarning(int result) {
  const std::string text = launcher::LaunchWarningText(result);
  if (text.empty()) return;
  services_.messages->Show(this, Message{QString::fromUtf8(launcher::kWarningCaption),
                                         QString::fromStdString(text), MessageIcon::Exclamation,
                                         MessageButtons::Ok});
}
