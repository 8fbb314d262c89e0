#include "wizard/page_renderer.h"

#include <device/device_commands.h>
#include <device/svpjlut.h>
#include <hostnet/firewall_kind.h>
#include <hostnet/firewall_opening.h>
#include <hostnet/host_network.h>
#include <hostnet/linux_firewall.h>
#include <psi/psi.h>
#include <qvrsim/qvrsim.h>
#include <resources/dialog_templates.h>
#include <resources/pictures.h>
#include <resources/string_table.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "pages/detection_page.h"
#include "wizard/file_dialog_service.h"
#include "wizard/message_service.h"
#include "wizard/page_look.h"
#include "wizard/page_mnemonics.h"
#include "wizard/process_launcher.h"
#include "wizard/property_page.h"
#include "wizard/property_sheet.h"
#include "wizard/simulation.h"
#include "wizard/wizard_sheet_builder.h"
#include "wizard/worker_runner.h"

void FillSampleState(WizardState& state) {
  state.deviceConfig.serverName = "PS-1A2B3C";
  state.deviceConfig.ssid = "Home Network";
  state.deviceConfig.securityMode = kSecurityWpaPsk;
  state.deviceConfig.keyLength = 32;
  state.deviceConfig.subnetMask = "255.255.255.0";
  state.deviceConfig.ipAddress = "192.168.1.120";
  state.selectedAddress = "192.168.1.120";
  state.selectedDeviceId = kRenderedPrintServer;
  state.printerModel = {"HP LaserJet 1020", "None"};
  state.printerStatus = {"Ready", ""};
  state.foundIds = {"GP1A2B3C", "GP4D5E6F"};
  state.foundNames = {"PS-1A2B3C", "PS-4D5E6F"};
  state.foundAddresses = {"192.168.1.120", "192.168.1.121"};
  state.foundModels = {"QVR4210", "QVR4210"};
}

// ---- Scenes ------------------------------------------------------------------

RenderScene::RenderScene(CPropertySheetEx2& sheet, CPropertyPageEx& page, WizardState& state,
                         qvrsim::Simulator& printServers)
    : sheet(sheet), page(page), state(state), printServers(printServers) {}

RenderScene::~RenderScene() = default;

void RenderScene::PressNext() {
  QPushButton* next = sheet.NextButton();
  if (!next->isVisible() || !next->isEnabled()) {
    Note(QStringLiteral("Next could not be pressed"));
    return;
  }
  next->click();
}

bool RenderScene::Click(int controlId) {
  auto* button = page.findChild<QAbstractButton*>(QString::number(controlId));
  if (!button || !button->isVisible() || !button->isEnabled()) {
    Note(QStringLiteral("button %1 could not be clicked").arg(controlId));
    return false;
  }
  button->click();
  return true;
}

void RenderScene::SetFaults(const qvrsim::Faults& faults) {
  if (!faultsBefore_) {
    qvrsim::Faults before;
    printServers.updateDevice(kRenderedPrintServer,
                              [&before](qvrsim::DeviceSetup& device) { before = device.faults; });
    faultsBefore_ = std::make_unique<qvrsim::Faults>(before);
  }
  printServers.setFaults(kRenderedPrintServer, faults);
}

namespace {

template <class T>
T* Find(RenderScene& scene, int controlId) {
  auto* control = scene.page.findChild<T*>(QString::number(controlId));
  if (!control) scene.Note(QStringLiteral("control %1 is missing").arg(controlId));
  return control;
}

// The user picks item `index` of the page's combo box `controlId`.
void Pick(RenderScene& scene, int controlId, int index) {
  if (auto* combo = Find<QComboBox>(scene, controlId)) combo->setCurrentIndex(index);
}

// The user clicks the row of the page's list `controlId` that shows `text`
// in its first column.
void Choose(RenderScene& scene, int controlId, const QString& text) {
  auto* list = Find<QTreeWidget>(scene, controlId);
  if (!list) return;
  for (int row = 0; row < list->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = list->topLevelItem(row);
    if (item->text(0) != text) continue;
    list->clearSelection();
    list->setCurrentItem(item);
    item->setSelected(true);
    return;
  }
  scene.Note(QStringLiteral("list %1 has no row \"%2\"").arg(controlId).arg(text));
}

// The user types `text` into the page's field `controlId`, over what it held.
void Type(RenderScene& scene, int controlId, const QString& text) {
  if (auto* field = Find<QLineEdit>(scene, controlId)) {
    field->selectAll();
    field->insert(text);
  }
}

// Controls and strings of the pages, as their templates and tables number them.
constexpr int kSecurityCombo = 1092;
constexpr int kSsidField = 1089;
constexpr int kRefreshServers = 1041;
constexpr int kNetworkList = 1006;
// The open demo network: the save does not wait for a key to match, and the
// print server joins it and gets an address from the demo DHCP server.
constexpr const char* kOpenDemoNetwork = "CafeGuest";

}  // namespace

PageRenderStates DefaultPageRenderStates() {
  PageRenderStates states;
  // Next searches on a worker; its end moves the sheet on to the list page.
  states[kDialogDetect] = {{.name = QStringLiteral("searching"),
                            .enter = [](RenderScene& s) { s.PressNext(); },
                            .moment = RenderMoment::kWhileWorking}};
  // Refresh empties the list and searches again.
  for (auto [name, moment] : {std::pair{"searching", RenderMoment::kWhileWorking},
                              std::pair{"refreshed", RenderMoment::kAfterWork}})
    states[kDialogServerList].push_back({.name = QString::fromLatin1(name),
                                         .enter = [](RenderScene& s) { s.Click(kRefreshServers); },
                                         .moment = moment});
  // Activation starts the site survey. The user then picks the open demo
  // network, and the security page shows it.
  states[kDialogNetwork] = {
      {.name = QStringLiteral("scanning"), .moment = RenderMoment::kWhileWorking},
      {.name = QStringLiteral("networks"),
       .moment = RenderMoment::kAfterWork,
       .leave =
           [](RenderScene& s) {
             Choose(s, kNetworkList, QString::fromLatin1(kOpenDemoNetwork));
             s.PressNext();
           },
       .keep = true}};
  // The security page as the user sees it after choosing each security in its
  // combo box, for a demo network that uses it: the WEP choices show the key
  // radios and one of the two stacked groups of key fields. Then the save,
  // over the open demo network.
  const struct {
    const char* name;
    const char* network;
  } choices[] = {{"disable", kOpenDemoNetwork},
                 {"wep64", "OldLink"},
                 {"wep128", "OldLink"},
                 {"wpa-psk", "HomeNet"}};
  for (int i = 0; i < 4; ++i)
    states[kDialogSecurity].push_back(
        {.name = QString::fromLatin1(choices[i].name),
         .enter = [i, network = choices[i].network](RenderScene& s) {
           Type(s, kSsidField, QString::fromLatin1(network));
           Pick(s, kSecurityCombo, i);
         }});
  states[kDialogSecurity].push_back(
      {.name = QStringLiteral("saving"),
       .enter =
           [](RenderScene& s) {
             Pick(s, kSecurityCombo, 0);
             Type(s, kSsidField, QString::fromLatin1(kOpenDemoNetwork));
             s.PressNext();
           },
       .moment = RenderMoment::kWhileWorking,
       .keep = true});  // the address and verification pages go on from the save
  // Saved, but the print server has no address yet while a DHCP server was
  // seen: the page offers Retry.
  states[kDialogAddress] = {{.name = QStringLiteral("no-address"), .setUp = [](RenderScene& s) {
                               s.state.deviceConfig.ipAddress = kNoAddress;
                               s.state.addressPending = true;
                             }}};
  // Activation checks the address and writes it; a print server that refuses
  // the write makes it fail.
  states[kDialogVerify] = {
      {.name = QStringLiteral("verifying"), .moment = RenderMoment::kWhileWorking},
      {.name = QStringLiteral("successful"), .moment = RenderMoment::kAfterWork},
      {.name = QStringLiteral("failed"),
       .setUp =
           [](RenderScene& s) {
             qvrsim::Faults refusing;
             refusing.refuseWrites = true;
             s.SetFaults(refusing);
           },
       .moment = RenderMoment::kAfterWork}};
  return states;
}

namespace {

// ---- Layout checks ---------------------------------------------------------

constexpr double kSmallestShare = 0.75;  // of the template's width or height

QString Id(const QWidget* w) { return w->objectName(); }

const ControlTemplate* TemplateOf(const DialogTemplate& dialog, const QWidget* w) {
  bool isNumber = false;
  const int id = w->objectName().toInt(&isNumber);
  if (isNumber) {
    for (const ControlTemplate& c : dialog.controls)
      if (c.id == id) return &c;
    return nullptr;
  }
  // Controls without an ID are named "static<index in the template>".
  const QString name = w->objectName();
  if (!name.startsWith(QLatin1String("static"))) return nullptr;
  const qsizetype index = name.mid(6).toLongLong(&isNumber);
  if (!isNumber || index < 0 || index >= qsizetype(dialog.controls.size())) return nullptr;
  return &dialog.controls[std::size_t(index)];
}

QString WithoutTrailingBlanks(QString text) {
  while (text.endsWith(QLatin1Char(' '))) text.chop(1);
  return text;
}

// The text a static shows: a label that names an input shows its mnemonic
// letter underlined, without the '&'.
QString ShownLabelText(const QLabel* label) {
  return label->buddy() ? WithoutMnemonic(label->text()) : label->text();
}

QString Size(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

int LabelTextFlags(const QLabel* label) {
  return int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
}

// Where a static's text is drawn, in the page's coordinates (clipped to it).
QRect LabelTextRect(const QLabel* label) {
  const QFontMetrics metrics(label->font());
  const QRect inside = label->contentsRect();
  const QRect text = metrics.boundingRect(inside, LabelTextFlags(label), ShownLabelText(label));
  return text.intersected(label->rect()).translated(label->pos());
}

void CheckLabelText(const QLabel* label, const ControlTemplate* t, const QRect& templatePixels,
                    QStringList& out) {
  const QString text = WithoutTrailingBlanks(ShownLabelText(label));
  if (text.isEmpty() || label->textFormat() == Qt::RichText) return;
  const QFontMetrics metrics(label->font());
  const QRect inside = label->contentsRect();
  const int laidOutHeight = t ? templatePixels.height() : label->height();
  if (laidOutHeight < 2 * metrics.lineSpacing()) {
    // Laid out for one line: the text must be on one line, whole.
    const int needed = int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(text)));
    if (needed > inside.width() + 1)
      out << QStringLiteral("%1: text needs %2 px on one line, has %3 (\"%4\")")
                 .arg(Id(label))
                 .arg(needed)
                 .arg(inside.width())
                 .arg(text);
    else if (metrics.height() > inside.height() + 1)
      out << QStringLiteral("%1: text needs %2 px of height, has %3 (\"%4\")")
                 .arg(Id(label))
                 .arg(metrics.height())
                 .arg(inside.height())
                 .arg(text);
    return;
  }
  const QRect needed = metrics.boundingRect(QRect(inside.x(), inside.y(), inside.width(), 100000),
                                            LabelTextFlags(label), text);
  if (needed.height() > inside.height() + 1 || needed.width() > inside.width() + 1)
    out << QStringLiteral("%1: text needs %2, has %3 (\"%4\")")
               .arg(Id(label), Size(needed.size()), Size(inside.size()), text);
}

void CheckButtonText(const QAbstractButton* button, QStringList& out) {
  const QString text = WithoutMnemonic(button->text());
  if (text.isEmpty()) return;
  const QFontMetrics metrics(button->font());
  const int textWidth = int(std::ceil(QFontMetricsF(button->font()).horizontalAdvance(text)));
  int needed = 0, room = 0;
  if (qobject_cast<const QPushButton*>(button)) {
    needed = textWidth + 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    room = button->width();
  } else {
    // A choice: the text goes where the style puts it, after the mark.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    needed = textWidth;
    room =
        button->style()
            ->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                             &option, button)
            .width();
  }
  if (needed > room)
    out << QStringLiteral("%1: text needs %2 px, has %3 (\"%4\")")
               .arg(Id(button))
               .arg(needed)
               .arg(room)
               .arg(text);
  if (metrics.height() > button->height() + 1)
    out << QStringLiteral("%1: text needs %2 px of height, has %3")
               .arg(Id(button))
               .arg(metrics.height())
               .arg(button->height());
}

void CheckListColumns(const QTreeWidget* list, QStringList& out) {
  const QHeaderView* header = list->header();
  // The sortable list's widths are the user's (saved between runs); only its
  // headings are checked. A plain list must show its cells whole.
  const bool cells = !list->inherits("SortListCtrl");
  for (int column = 0; column < list->columnCount(); ++column) {
    if (header->isSectionHidden(column)) continue;
    const int width = header->sectionSize(column);
    const QString heading = list->headerItem()->text(column);
    if (ListHeadingNeeds(list, column) > width)
      out << QStringLiteral("%1: column heading \"%2\" is cut (%3 px)")
                 .arg(Id(list), heading)
                 .arg(width);
    if (!cells) continue;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
      const QString text = list->topLevelItem(row)->text(column);
      if (ListCellNeeds(list, text) > width)
        out << QStringLiteral("%1: column \"%2\" cuts \"%3\" (%4 px)")
                   .arg(Id(list), heading, text)
                   .arg(width);
    }
  }
}

// What a control shows of itself, in the page's coordinates: the text of a
// static, the check mark and text of a choice, the whole of anything else.
struct Shown {
  const QWidget* widget;
  QRect rect;
  bool text;
};

bool ShownContent(const QWidget* w, Shown* shown) {
  if (qobject_cast<const QGroupBox*>(w)) return false;  // frames others by design
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    if (!label->pixmap().isNull()) {
      *shown = {w, w->geometry(), false};
      return true;
    }
    if (WithoutTrailingBlanks(label->text()).isEmpty()) return false;
    *shown = {w, LabelTextRect(label), true};
    return true;
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(w);
      button && !qobject_cast<const QPushButton*>(w)) {
    QRect r = w->geometry();
    r.setWidth(std::min(r.width(), button->sizeHint().width()));
    *shown = {w, r, false};
    return true;
  }
  *shown = {w, w->geometry(), false};
  return true;
}

// The least gap between two texts on one line: half a blank, at least 2 px.
int LeastGap(const QWidget* w) {
  const QFontMetrics metrics(w->font());
  return std::max(2, int(std::ceil(metrics.horizontalAdvance(QLatin1Char(' ')) / 2.0)));
}

void CheckOverlaps(const std::vector<Shown>& shown, QStringList& out) {
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const Shown& a = shown[i];
      const Shown& b = shown[j];
      if (a.rect.intersects(b.rect)) {
        out << QStringLiteral("%1 overlaps %2").arg(Id(a.widget), Id(b.widget));
        continue;
      }
      if (!a.text || !b.text) continue;
      const bool sameLine = a.rect.top() <= b.rect.bottom() && b.rect.top() <= a.rect.bottom();
      if (!sameLine) continue;
      const Shown& left = a.rect.left() <= b.rect.left() ? a : b;
      const Shown& right = &left == &a ? b : a;
      const int gap = right.rect.left() - left.rect.right() - 1;
      if (gap < LeastGap(left.widget))
        out << QStringLiteral("%1 runs into %2 (%3 px apart)")
                   .arg(Id(left.widget), Id(right.widget))
                   .arg(gap);
    }
  }
}

QString PictureName(int index, const CPropertyPageEx* page, const QString& state) {
  QString name = QStringLiteral("%1-%2-%3")
                     .arg(index, 2, 10, QLatin1Char('0'))
                     .arg(page->DialogId())
                     .arg(QString::fromUtf8(page->metaObject()->className()));
  if (!state.isEmpty()) name += QLatin1Char('-') + state;
  return name + QStringLiteral(".png");
}

}  // namespace

QStringList FindLayoutProblems(const QWidget* page, const DialogTemplate& dialog) {
  QStringList out;
  const QSize base = DialogBaseUnits(page->font());
  std::vector<Shown> shown;
  for (const QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->isVisibleTo(page)) continue;
    const ControlTemplate* t = TemplateOf(dialog, w);
    const QRect templatePixels =
        t ? DialogUnitsToPixels(QRect(t->x, t->y, t->w, t->h), base) : QRect();
    if (t) {
      const bool ownHeight = qobject_cast<const QComboBox*>(w) != nullptr;
      if (w->width() < kSmallestShare * templatePixels.width() ||
          (!ownHeight && w->height() < kSmallestShare * templatePixels.height()))
        out << QStringLiteral("%1: shown at %2, its template is %3")
                   .arg(Id(w), Size(w->size()), Size(templatePixels.size()));
    }
    if (!page->rect().contains(w->geometry()))
      out << QStringLiteral("%1: reaches outside the page").arg(Id(w));
    if (const auto* label = qobject_cast<const QLabel*>(w))
      CheckLabelText(label, t, templatePixels, out);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
      CheckButtonText(button, out);
    else if (const auto* combo = qobject_cast<const QComboBox*>(w);
             combo && combo->sizeHint().width() > combo->width() + 1)
      out << QStringLiteral("%1: items need %2 px, has %3")
                 .arg(Id(w))
                 .arg(combo->sizeHint().width())
                 .arg(combo->width());
    else if (const auto* list = qobject_cast<const QTreeWidget*>(w))
      CheckListColumns(list, out);
    Shown s;
    if (ShownContent(w, &s)) shown.push_back(s);
  }
  CheckOverlaps(shown, out);
  return out;
}

namespace {

// Real time a page's work may take at kRenderTimingScale before the render
// gives up on it; the longest (the save over a joining link) takes seconds.
constexpr std::chrono::seconds kWorkTimeout{60};
constexpr int kPsiTransportMode = TRANSPORT_IP;
constexpr int kPsiNetbiosTimeout = 20;

// Spins the event loop until `done` or the (real) timeout.
bool SpinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeout.count()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done()) QThread::msleep(2);
  }
  return true;
}

// True once no page's worker runs any more and each has handed its result
// to its page (after its end pause).
bool AllWorkEnded(const CPropertySheetEx2& sheet) {
  if (WorkerRunner::AnyRunning()) return false;
  const QList<WorkerRunner*> runners = sheet.findChildren<WorkerRunner*>();
  return std::none_of(runners.begin(), runners.end(),
                      [](const WorkerRunner* runner) { return runner->Running(); });
}

// One render: the built-in print servers, the sheet over them, the pictures.
// Whatever it changed outside itself (protocol library settings, the
// settings folder) it gives back when it goes.
class PageRenderRun {
 public:
  PageRenderRun(WizardState& state, const QDir& out, QStringList& problems, const PictureSeen& seen)
      : state_(state), out_(out), problems_(problems), seen_(seen) {}
  ~PageRenderRun();
  PageRenderRun(const PageRenderRun&) = delete;
  PageRenderRun& operator=(const PageRenderRun&) = delete;

  bool Start(QString* error);
  bool PicturePages(const PageRenderStates& states, QString* error);
  const QStringList& Written() const { return written_; }

 private:
  bool SelectRenderedServer(QString* error);
  bool PictureState(int index, const RenderState& state, QString* error);
  bool Picture(int index, const QString& stateName, QString* error);
  bool WaitForWorkToEnd(const QString& picture);

  WizardState& state_;
  QDir out_;
  QStringList& problems_;
  const PictureSeen& seen_;
  QStringList written_;

  PsiSettings settingsBefore_;
  bool settingsChanged_ = false;
  // The wireless page reads and saves its column widths: here, not the user's.
  QTemporaryDir settingsDir_;
  bool settingsPathChanged_ = false;
  bool psiStarted_ = false;
  std::unique_ptr<qvrsim::Simulator> printServers_;
  std::unique_ptr<hostnet::HostNetwork> host_;
  std::unique_ptr<PrinterQuery> printers_;
  RecordingMessageService messages_;
  FixedFileDialogService fileDialog_;
  RecordingStarter programs_;
  WizardServices services_;
  std::unique_ptr<CPropertySheetEx2> sheet_;
};

PageRenderRun::~PageRenderRun() {
  sheet_.reset();  // its pages stop their workers as they go
  printers_.reset();
  if (psiStarted_) PSICleanup();
  printServers_.reset();  // stops them
  if (settingsChanged_) PSISetSettings(settingsBefore_);
  if (settingsPathChanged_) {
    const QString userPath =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, userPath);
  }
}

bool PageRenderRun::Start(QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!settingsDir_.isValid()) return fail(QStringLiteral("cannot create a folder for settings"));
  for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, settingsDir_.path());
  settingsPathChanged_ = true;

  settingsBefore_ = PSIGetSettings();
  PsiSettings settings = settingsBefore_;
  settings.timingScale = kRenderTimingScale;
  PSISetSettings(settings);
  settingsChanged_ = true;

  // As `skyvale --simulate` runs: the demo print servers on 127.0.0.1, the
  // protocol library pointed at them, the simulated PC network.
  std::string why;
  printServers_ = StartBuiltInPrintServer(SimulationOptions{}, &why);
  if (!printServers_)
    return fail(QStringLiteral("the built-in print servers did not start: %1")
                    .arg(QString::fromStdString(why)));
  host_ = MakeSimulatedHostNetwork(SimulationOptions{});
  psiStarted_ = true;
  if (PSIInit(kPsiTransportMode, kPsiNetbiosTimeout) != 0)
    return fail(QStringLiteral("the protocol library did not start"));
  printers_ = std::make_unique<PrinterQuery>(false);
  if (!SelectRenderedServer(error)) return false;

  services_.messages = &messages_;
  services_.fileDialog = &fileDialog_;
  services_.programs = &programs_;
  services_.host = host_.get();
  services_.printers = printers_.get();
  sheet_ = BuildWizardSheet(WizardContext{state_, services_});
  sheet_->ShowScreenBanner();  // as the program shows it, at the screen's ratio
  sheet_->show();
  return true;
}

bool PageRenderRun::SelectRenderedServer(QString* error) {
  if (!ListPrintServers(state_.foundIds, state_.foundNames, state_.foundAddresses,
                        state_.foundModels)) {
    if (error) *error = QStringLiteral("the search for the built-in print servers failed");
    return false;
  }
  const auto found =
      std::find(state_.foundIds.begin(), state_.foundIds.end(), std::string(kRenderedPrintServer));
  const auto index = static_cast<std::size_t>(found - state_.foundIds.begin());
  if (found == state_.foundIds.end() || index >= state_.foundAddresses.size()) {
    if (error)
      *error = QStringLiteral("the built-in print server %1 did not answer the search")
                   .arg(QString::fromLatin1(kRenderedPrintServer));
    return false;
  }
  state_.selectedDeviceId = *found;
  state_.selectedAddress = state_.foundAddresses[index];
  return true;
}

bool PageRenderRun::WaitForWorkToEnd(const QString& picture) {
  if (SpinUntil([this] { return AllWorkEnded(*sheet_); }, kWorkTimeout)) return true;
  problems_ << QStringLiteral("%1: the page's work did not end within %2 s")
                   .arg(picture)
                   .arg(kWorkTimeout.count());
  return false;
}

bool PageRenderRun::Picture(int index, const QString& stateName, QString* error) {
  QApplication::processEvents();
  CPropertyPageEx* page = sheet_->GetPage(index);
  const QString name = PictureName(index, page, stateName);
  const QString path = out_.filePath(name);
  if (!sheet_->grab().save(path)) {
    if (error) *error = QStringLiteral("cannot write %1").arg(path);
    return false;
  }
  written_ << path;
  if (sheet_->GetActiveIndex() != index)
    problems_ << QStringLiteral("%1: the sheet had moved on to page %2")
                     .arg(name)
                     .arg(sheet_->GetActiveIndex());
  if (const DialogTemplate* dialog = FindDialogTemplate(page->DialogId()))
    for (const QString& problem : FindLayoutProblems(page, *dialog))
      problems_ << name + QStringLiteral(": ") + problem;
  if (seen_) seen_(name, *page);
  return true;
}

bool PageRenderRun::PictureState(int index, const RenderState& renderState, QString* error) {
  CPropertyPageEx* page = sheet_->GetPage(index);
  const QString name = PictureName(index, page, renderState.name);
  RenderScene scene(*sheet_, *page, state_, *printServers_);
  const WizardState before = state_;
  if (renderState.setUp) renderState.setUp(scene);
  sheet_->SetActivePage(index);   // each state from a fresh activation
  QApplication::processEvents();  // what the activation posted (a survey starts so)
  if (renderState.enter) renderState.enter(scene);
  switch (renderState.moment) {
    case RenderMoment::kAsEntered:
      break;
    case RenderMoment::kWhileWorking:
      if (!SpinUntil([] { return WorkerRunner::AnyRunning(); }, kWorkTimeout))
        scene.Note(QStringLiteral("the page's work did not start"));
      break;
    case RenderMoment::kAfterWork:
      QApplication::processEvents();
      WaitForWorkToEnd(name);
      break;
  }
  if (!Picture(index, renderState.name, error)) return false;
  // A worker ends only on the window thread's timer, so one that runs now ran
  // while the sheet was grabbed.
  if (renderState.moment == RenderMoment::kWhileWorking && !WorkerRunner::AnyRunning())
    scene.Note(QStringLiteral("the page's work had ended before the picture was taken"));
  // The next state, or the next page, must be able to start its own work.
  WaitForWorkToEnd(name);
  if (renderState.leave) {
    renderState.leave(scene);
    QApplication::processEvents();
    WaitForWorkToEnd(name);
  }
  for (const QString& note : scene.Notes()) problems_ << name + QStringLiteral(": ") + note;
  if (!renderState.keep) state_ = before;
  if (const qvrsim::Faults* faults = scene.FaultsBefore())
    printServers_->setFaults(kRenderedPrintServer, *faults);
  return true;
}

bool PageRenderRun::PicturePages(const PageRenderStates& states, QString* error) {
  for (int i = 0; i < sheet_->GetPageCount(); ++i) {
    sheet_->SetActivePage(i);
    // The page at rest: whatever its activation started has ended.
    QApplication::processEvents();
    WaitForWorkToEnd(PictureName(i, sheet_->GetPage(i), QString()));
    if (!Picture(i, QString(), error)) return false;
    const auto pageStates = states.find(sheet_->GetPage(i)->DialogId());
    if (pageStates == states.end()) continue;
    for (const RenderState& s : pageStates->second)
      if (!PictureState(i, s, error)) return false;
  }
  sheet_->hide();
  return true;
}

// While pictures are taken: the offscreen platform warns for every dialog of
// fixed size (the sheet, each box), which says nothing about the picture and
// would bury the problems.
QtMessageHandler g_handlerBefore = nullptr;
void DropFixedSizeNoise(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QLatin1String("does not support propagateSizeHints"))) return;
  if (g_handlerBefore) g_handlerBefore(type, context, text);
}

class FixedSizeNoiseDropped {
 public:
  FixedSizeNoiseDropped() { g_handlerBefore = qInstallMessageHandler(DropFixedSizeNoise); }
  ~FixedSizeNoiseDropped() { qInstallMessageHandler(g_handlerBefore); }
  FixedSizeNoiseDropped(const FixedSizeNoiseDropped&) = delete;
  FixedSizeNoiseDropped& operator=(const FixedSizeNoiseDropped&) = delete;
};

void Report(const QStringList& found, QStringList* problems) {
  if (problems)
    *problems << found;
  else
    for (const QString& problem : found) qWarning().noquote() << problem;
}

bool MakeFolder(const QString& dir, QString* error) {
  if (QDir(dir).exists() || QDir().mkpath(dir)) return true;
  if (error) *error = QStringLiteral("cannot create %1").arg(dir);
  return false;
}

}  // namespace

QStringList RenderPages(WizardState& state, const QString& dir, QString* error,
                        QStringList* problems, const PageRenderStates& states,
                        const PictureSeen& seen) {
  if (!MakeFolder(dir, error)) return {};
  QStringList found;
  QStringList written;
  {
    const FixedSizeNoiseDropped quiet;
    PageRenderRun run(state, QDir(dir), found, seen);
    if (!run.Start(error) || !run.PicturePages(states, error)) return {};
    written = run.Written();
  }
  Report(found, problems);
  return written;
}

// ---- Message boxes -----------------------------------------------------------

namespace {

// A page's own message (the caption of the pages' messages).
MessagePicture Shown(const char* name, const QString& text,
                     MessageIcon icon = MessageIcon::Exclamation,
                     MessageButtons buttons = MessageButtons::Ok) {
  return {QString::fromLatin1(name), PageMessage(text, icon, buttons)};
}

// An input error (the application's title as caption, exclamation, OK).
MessagePicture InputError(const char* name, const QString& text) {
  return {QString::fromLatin1(name), AppMessage(text)};
}

QString Text(int stringId) { return LoadResourceString(stringId); }

// A text a page spells out itself, translated in that page's context.
QString PageText(const char* page, const char* text) {
  return QCoreApplication::translate(page, text);
}

}  // namespace

namespace {

// The firewall of the firewall pictures, and how its rule for one sample
// network connection would be taken out by hand.
QString SampleFirewall() {
  return QString::fromLatin1(hostnet::FirewallName(hostnet::FirewallKind::Firewalld));
}

QString SampleFirewallRemoval() {
  const hostnet::ReplyPath path{"wlan0", "192.168.1.20"};
  const std::string remove =
      hostnet::ShellCommandText(hostnet::FirewalldRuleCommand("public", path, false));
  return QString::fromStdString(
      hostnet::ManualRemovalText(hostnet::FirewallKind::Firewalld, {remove}));
}

}  // namespace

std::vector<MessagePicture> PageMessagePictures() {
  constexpr auto kNone = MessageIcon::None;
  constexpr auto kYesNo = MessageButtons::YesNo;
  return {
      // The security page's checks of what was typed.
      InputError("114", Text(114)),
      InputError("115", Text(115)),
      InputError("116", Text(116)),
      InputError("120", Text(120)),
      InputError("key-length-10",
                 PageText("SecurityPage", "The required key length is 10 characters !")),
      InputError("key-length-26",
                 PageText("SecurityPage", "The required key length is 26 characters !")),
      // A search that found nothing (detection page, Refresh on the list page).
      Shown("118", Text(118)),
      Shown("126", Text(126)),
      Shown("127", Text(127), kNone, kYesNo),
      // A silent search behind a firewall on this PC (detection page): the
      // question, then the note once the firewall lets the replies in.
      // firewalld's rule cannot name the local ports: any port.
      Shown("firewall-question", DetectionPage::FirewallQuestion(SampleFirewall(), std::nullopt),
            MessageIcon::Question, kYesNo),
      Shown("firewall-opened",
            DetectionPage::FirewallOpenedNote(SampleFirewall(), SampleFirewallRemoval()),
            MessageIcon::Information),
      // The DHCP question; Windows 95/98/ME add the restart note.
      Shown("128", Text(128), kNone, kYesNo),
      Shown("128-129", Text(128) + Text(129), kNone, kYesNo),
      Shown("130", Text(130)),
      Shown("131", Text(131)),
      Shown("132", Text(132)),
      Shown("133", Text(133)),
      Shown("134", Text(134)),
      Shown("135", Text(135)),
      Shown("invalid-address", PageText("AddressPage", "Invalidate IP address!"),
            MessageIcon::Hand),
      Shown("invalid-mask", PageText("AddressPage", "Invalidate subnet mask address!"),
            MessageIcon::Hand),
  };
}

QStringList FindMessageBoxProblems(const QMessageBox& box) {
  const auto* label = box.findChild<const QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (!label) return {QStringLiteral("the box has no text label")};
  QSize needed = label->sizeHint();
  // Wrapped text needs the height of its lines at the label's width.
  if (label->wordWrap())
    needed = QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()));
  if (needed.width() <= label->width() && needed.height() <= label->height()) return {};
  return {
      QStringLiteral("text needs %1, has %2 (\"%3\")")
          .arg(Size(needed), Size(label->size()), label->text().section(QLatin1Char('\n'), 0, 0))};
}

QStringList RenderMessageBoxes(const QString& dir, QString* error, QStringList* problems,
                               const std::vector<MessagePicture>& messages) {
  if (!MakeFolder(dir, error)) return {};
  const QDir out(dir);
  QStringList written;
  QStringList found;
  const FixedSizeNoiseDropped quiet;
  for (const MessagePicture& picture : messages) {
    const QString name = QStringLiteral("msg-%1.png").arg(picture.name);
    const QString path = out.filePath(name);
    std::unique_ptr<QMessageBox> box = MessageBoxFor(picture.message);
    box->show();
    QApplication::processEvents();
    const bool saved = box->grab().save(path);
    for (const QString& problem : FindMessageBoxProblems(*box))
      found << name + QStringLiteral(": ") + problem;
    box->close();
    if (!saved) {
      if (error) *error = QStringLiteral("cannot write %1").arg(path);
      return {};
    }
    written << path;
  }
  Report(found, problems);
  return written;
}
