// Print server list page: the print servers of the last search; the user
// picks one, or searches again with Refresh.
#include "pages/server_list_page.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "pages/detection_page.h"
#include "wizard/list_columns.h"
#include "wizard/detection_work.h"
#include "wizard/device_text.h"
#include "wizard/property_sheet.h"
#include "wizard/page_index.h"

namespace {
constexpr int IDC_SERVERS = 1001;
constexpr int IDC_REFRESH = 1041;
constexpr int IDC_GROUP = 1059;
constexpr int IDC_DETECTING = 1060;
constexpr int IDC_PROGRESS = 1061;
constexpr int IDS_NOT_DETECTED = 118;
constexpr std::chrono::milliseconds kRefreshInterval{600};
}  // namespace

ServerListPage::ServerListPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogServerList, context, parent),
      runner_(new WorkerRunner(nullptr, ControlAs<QProgressBar>(IDC_PROGRESS), this)) {
  PageLook look = PageLook::ForStep(IDC_STEP_CONNECT);
  look.body = {IDC_DETECTING, 1011, 1012};
  SetLook(look);
  if (auto* refresh = ControlAs<QPushButton>(IDC_REFRESH))
    connect(refresh, &QPushButton::clicked, this, &ServerListPage::OnRefresh);
}

bool ServerListPage::OnInitDialog() {
  if (QWidget* refresh = Control(IDC_REFRESH)) refresh->setFont(State().bodyFont);
  if (auto* list = ControlAs<QTreeWidget>(IDC_SERVERS)) {
    list->setFont(State().bodyFont);
    const int third = list->width() / 3;
    SetReportColumns(list, {{tr("Device Name"), third + 5},
                            {tr("Mac Address"), third - 2},
                            {tr("IP Address"), third - 8}});
  }
  return true;
}

bool ServerListPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  ShowControls({IDC_DETECTING, IDC_PROGRESS, IDC_GROUP}, false);
  FillServerList();
  return true;
}

void ServerListPage::FillServerList() {
  auto* list = ControlAs<QTreeWidget>(IDC_SERVERS);
  if (!list) return;
  const WizardState& state = State();
  list->clear();
  QTreeWidgetItem* selected = nullptr;
  for (std::size_t i = 0; i < state.foundNames.size(); ++i) {
    auto* row = new QTreeWidgetItem(list);
    const std::string id = i < state.foundIds.size() ? state.foundIds[i] : std::string();
    row->setText(0, ShownDeviceText(state.foundNames[i]));
    row->setText(1, QString::fromStdString(MacAddressText(id)));
    row->setText(2, QString::fromStdString(i < state.foundAddresses.size() ? state.foundAddresses[i]
                                                                           : std::string()));
    if (!selected && id == state.selectedDeviceId) selected = row;
  }
  if (!selected) selected = list->topLevelItem(0);
  list->clearSelection();
  if (selected) {
    selected->setSelected(true);
    list->setCurrentItem(selected);
  }
  list->setFocus();
}

int ServerListPage::OnWizardNext() {
  auto* list = ControlAs<QTreeWidget>(IDC_SERVERS);
  int row = -1;
  if (list) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      if (list->topLevelItem(i)->isSelected()) {
        row = i;
        break;
      }
    }
  }
  const auto index = static_cast<std::size_t>(row);
  if (row < 0 || index >= State().foundIds.size() || index >= State().foundAddresses.size()) {
    ShowMessage(AppMessage(LoadResourceString(IDS_NOT_DETECTED)));
    return PAGE_STAY;
  }
  State().selectedDeviceId = State().foundIds[index];
  State().selectedAddress = State().foundAddresses[index];
  return State().firstTimeSetup ? kDialogConnectPrinter : kDialogUpdate;
}

bool ServerListPage::OnRefresh() {
  if (runner_->Running()) return false;
  runner_->SetSheet(Sheet());
  WorkerOptions options;
  options.interval = kRefreshInterval;
  options.step = 5;
  options.cap = 95;
  options.pauseAfter = kWorkerEndPause;
  WizardState* state = &State();
  if (QWidget* refresh = Control(IDC_REFRESH)) refresh->setEnabled(false);
  if (auto* list = ControlAs<QTreeWidget>(IDC_SERVERS)) list->clear();
  const bool started = runner_->Start(
      [state](std::stop_token stop) { return RefreshWorker(*state, stop); },
      options, [this](int code) { OnRefreshEnded(code); });
  if (started) {
    ShowControls({IDC_DETECTING, IDC_PROGRESS, IDC_GROUP}, true);
  } else if (QWidget* refresh = Control(IDC_REFRESH)) {
    refresh->setEnabled(true);
  }
  return started;
}

void ServerListPage::OnRefreshEnded(int exitCode) {
  // A firewall of this PC may have dropped every reply: the detection page,
  // which holds the rule that lets them in, asks; on Yes the search runs again.
  if (State().foundIds.empty()) {
    auto* detection = Sheet() ? qobject_cast<DetectionPage*>(Sheet()->GetPage(kIndexDetect))
                              : nullptr;
    if (detection && detection->LetRepliesInIfAgreed() && OnRefresh()) return;
  }
  if (exitCode != 0)
    ShowMessage(PageMessage(LoadResourceString(IDS_NOT_DETECTED), MessageIcon::Exclamation));
  if (QWidget* refresh = Control(IDC_REFRESH)) refresh->setEnabled(true);
  ShowControls({IDC_DETECTING, IDC_PROGRESS, IDC_GROUP}, false);
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  FillServerList();
}
