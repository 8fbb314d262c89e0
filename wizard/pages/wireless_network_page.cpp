// Wireless network page: every activation has the print server survey the
// air on a worker and lists the networks it found, strongest first, with the
// one it is set up for preselected. Next takes the chosen network's name and
// security mode into the settings the security page edits.
#include "pages/wireless_network_page.h"

#include <memory>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItem>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>
#include <wizard/controls/sort_list_ctrl.h>

#include "wizard/device_text.h"
#include "wizard/network_list_look.h"
#include "wizard/property_sheet.h"
#include "setup/survey_work.h"

namespace {
constexpr int IDC_NETWORKS = 1006;
constexpr int IDC_REFRESH = 1003;
constexpr int IDC_SCANNING = 1035;
constexpr int IDC_PROGRESS = 1043;
constexpr int IDC_SCAN_BOX = 1037;
constexpr int IDS_NO_ANSWER = 130;
constexpr int IDS_NO_NETWORK = 135;
constexpr std::chrono::milliseconds kSurveyInterval{350};
constexpr int kSurveyProgressCap = 98;

constexpr int kColumnSignal = 3;
constexpr int kColumnSecurity = 4;
// Where a row keeps the index of the survey entry it shows.
constexpr int kEntryRole = Qt::UserRole + 1;

// The security mode a survey entry's code stands for: "1" WEP, "2" WPA-PSK,
// anything else none.
int SecurityModeOf(const std::string& securityCode) {
  if (securityCode == "1") return kSecurityWep;
  if (securityCode == "2") return kSecurityWpaPsk;
  return kSecurityNone;
}

QString SecurityText(int mode) {
  switch (mode) {
    case kSecurityWep:
      return QStringLiteral("WEP");
    case kSecurityWpaPsk:
      return QStringLiteral("WPA-PSK");
    default:
      return WirelessNetworkPage::tr("None");
  }
}

void ClearSecrets(DeviceConfig& config) {
  for (WepKeyBuffer& key : config.wepKeys) key.fill('\0');
  config.wpaPassphrase.clear();
}
}  // namespace

WirelessNetworkPage::WirelessNetworkPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogNetwork, context, parent),
      runner_(new WorkerRunner(nullptr, ControlAs<QProgressBar>(IDC_PROGRESS), this)) {
  PageLook look = PageLook::ForStep(IDC_STEP_ACTIVATE);
  look.body = {IDC_SCANNING};
  SetLook(look);
  if (auto* refresh = ControlAs<QPushButton>(IDC_REFRESH))
    connect(refresh, &QPushButton::clicked, this, &WirelessNetworkPage::OnRefresh);
}

WirelessNetworkPage::~WirelessNetworkPage() {
  // A page that was never shown has no columns; saving them would wipe the
  // widths kept from an earlier run.
  if (!Initialized()) return;
  if (SortListCtrl* list = List()) list->saveLayout();
}

void WirelessNetworkPage::AddHiddenNetworkHint() {
  // Under the list, where the page has room: a network that does not broadcast
  // its name is not in the survey, but the next page takes any name.
  auto* hint = new QLabel(tr("Network not listed? Choose Next and type its name (SSID) yourself."),
                          this);
  hint->setObjectName(QStringLiteral("hiddenNetworkHint"));
  hint->setTextFormat(Qt::PlainText);
  hint->setFont(State().stepFont);
  const QRect list = Control(IDC_NETWORKS) ? Control(IDC_NETWORKS)->geometry() : QRect();
  const QRect box = Control(IDC_SCAN_BOX) ? Control(IDC_SCAN_BOX)->geometry() : QRect();
  hint->setGeometry(list.left(), list.bottom() + 1, list.width(), box.top() - list.bottom() - 1);
  hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  hint->show();
}

SortListCtrl* WirelessNetworkPage::List() const { return ControlAs<SortListCtrl>(IDC_NETWORKS); }

bool WirelessNetworkPage::OnInitDialog() {
  if (QWidget* refresh = Control(IDC_REFRESH)) refresh->setFont(State().bodyFont);
  if (SortListCtrl* list = List()) {
    list->setFont(State().stepFont);
    list->setAccessibleName(tr("Wireless networks"));
    const int fifth = list->width() / 5;
    const QString headings = QStringLiteral("%1,%2;%3,%4;%5,%6;%7,%8;%9,%10;")
                                 .arg(tr("SSID"))
                                 .arg(fifth + 18)
                                 .arg(tr("Mac Address"))
                                 .arg(fifth + 36)
                                 .arg(tr("Channel"))
                                 .arg(fifth - 30)
                                 .arg(tr("Signal"))
                                 .arg(fifth - 25)
                                 .arg(tr("Security"))
                                 .arg(fifth - 20);
    list->setHeadings(headings);
    list->restoreLayout();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    list->setSortColumn(kColumnSignal, false);
    // Signal bars and a lock, as network applets show them.
    list->setItemDelegate(new NetworkListDelegate(list));
  }
  AddHiddenNetworkHint();
  if (auto* bar = ControlAs<QProgressBar>(IDC_PROGRESS)) bar->setRange(0, 100);
  return true;
}

bool WirelessNetworkPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  if (SortListCtrl* list = List()) list->deleteAllRows();
  entries_.clear();
  preselectedRow_ = -1;
  preselectedEntry_ = -1;
  // The survey starts once the activation is complete, as a posted Refresh.
  QTimer::singleShot(0, this, [this] {
    if (Sheet() && Sheet()->GetActivePage() == this) OnRefresh();
  });
  return true;
}

void WirelessNetworkPage::OnRefresh() {
  if (runner_->Running()) return;
  runner_->SetSheet(Sheet());
  WorkerOptions options;
  options.interval = kSurveyInterval;
  options.step = 1;
  options.cap = kSurveyProgressCap;
  options.clampToCap = true;
  QWidget* refresh = Control(IDC_REFRESH);
  if (refresh) refresh->setEnabled(false);
  if (SortListCtrl* list = List()) list->deleteAllRows();
  entries_.clear();
  preselectedRow_ = -1;
  preselectedEntry_ = -1;
  // The worker fills its own list; the page takes it over only after the
  // worker has ended, so nothing is shared while it runs, and a page that
  // goes away leaves the worker nothing of its own to write into.
  auto found = std::make_shared<std::vector<SurveyEntry>>();
  WizardState* state = &State();
  const bool started = runner_->Start(
      [state, found](std::stop_token stop) { return SurveyWorker(*state, *found, stop); },
      options, [this, found](int code) { OnSurveyEnded(code, std::move(*found)); });
  if (!started && refresh) refresh->setEnabled(true);
}

void WirelessNetworkPage::OnSurveyEnded(int exitCode, std::vector<SurveyEntry> entries) {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  if (QWidget* refresh = Control(IDC_REFRESH)) refresh->setEnabled(true);
  if (exitCode != 0) {
    ShowMessage(PageMessage(LoadResourceString(IDS_NO_ANSWER), MessageIcon::Exclamation));
    return;  // the list stays empty
  }
  // The survey's read replaced the settings: they may be written back.
  State().settingsReadFrom = State().selectedDeviceId;
  entries_ = std::move(entries);
  FillNetworkList();
}

void WirelessNetworkPage::FillNetworkList() {
  SortListCtrl* list = List();
  if (!list) return;
  list->deleteAllRows();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const SurveyEntry& entry = entries_[i];
    const QStringList texts{ShownDeviceText(entry.ssid),
                            ShownDeviceText(FormatMacAddress(entry.macAddress)),
                            ShownDeviceText(entry.channel),
                            ShownDeviceText(entry.signal) + QLatin1Char('%'),
                            SecurityText(SecurityModeOf(entry.securityCode))};
    QTreeWidgetItem* item = list->topLevelItem(list->addRow(texts));
    item->setData(0, kEntryRole, static_cast<int>(i));
    MarkNetworkRow(item, kColumnSignal, QString::fromStdString(entry.signal).toInt(), kColumnSecurity,
                   SecurityModeOf(entry.securityCode) != kSecurityNone);
    // A name too long for its column can still be read in full, as the
    // characters it has (never as markup).
    item->setToolTip(0, PlainToolTip(texts[0]));
  }
  list->sort(-1, list->sortAscending());

  const DeviceConfig& config = State().deviceConfig;
  for (int row = 0; row < list->rowCount(); ++row) {
    const int index = EntryOfRow(row);
    if (index < 0) continue;
    const SurveyEntry& entry = entries_[static_cast<std::size_t>(index)];
    if (entry.ssid != config.ssid || SecurityModeOf(entry.securityCode) != config.securityMode)
      continue;
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
    preselectedRow_ = row;
    preselectedEntry_ = index;
    break;
  }
  // The list takes the focus: a current row shows where it is, without
  // choosing a network for the user.
  if (!list->currentItem() && list->rowCount() > 0)
    list->setCurrentItem(list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
  list->setFocus();
  if (entries_.empty())
    ShowMessage(PageMessage(LoadResourceString(IDS_NO_NETWORK), MessageIcon::Exclamation));
}

int WirelessNetworkPage::EntryOfRow(int row) const {
  const SortListCtrl* list = List();
  const QTreeWidgetItem* item = list ? list->topLevelItem(row) : nullptr;
  if (!item) return -1;
  bool ok = false;
  const int index = item->data(0, kEntryRole).toInt(&ok);
  if (!ok || index < 0 || index >= static_cast<int>(entries_.size())) return -1;
  return index;
}

int WirelessNetworkPage::OnWizardNext() {
  // The buttons are off while the worker runs; it owns deviceConfig meanwhile.
  if (runner_->Running()) return PAGE_STAY;
  SortListCtrl* list = List();
  if (!list) return 0;
  int index = -1;
  for (int row = 0; row < list->rowCount(); ++row) {
    if (list->topLevelItem(row)->isSelected()) {
      index = EntryOfRow(row);
      break;
    }
  }
  if (index < 0) return 0;  // no network chosen: the user types it on the security page

  const SurveyEntry& entry = entries_[static_cast<std::size_t>(index)];
  DeviceConfig& config = State().deviceConfig;
  // The name as the print server sent it: whatever its encoding, the network
  // it names is the one the device saw.
  config.ssid = entry.ssid;
  switch (SecurityModeOf(entry.securityCode)) {
    case kSecurityWpaPsk:
      config.securityMode = kSecurityWpaPsk;
      config.keyLength = 32;
      break;
    case kSecurityWep:
      // A WEP setting already there keeps its key length (128-bit survives).
      if (config.securityMode != kSecurityWep) {
        config.securityMode = kSecurityWep;
        config.keyLength = kWepKeyLength64;
      }
      break;
    default:
      config.securityMode = kSecurityNone;
      config.keyLength = 0;
      break;
  }
  // Keys and passphrase belong to the network the settings were made for.
  if (index != preselectedEntry_) ClearSecrets(config);
  return 0;
}
