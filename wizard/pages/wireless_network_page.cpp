// Wireless network page: every activation has the print server survey the
// air on a worker (device work still to come); Next takes the chosen network.
#include "pages/wireless_network_page.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "wizard/list_columns.h"
#include "wizard/pending_device_work.h"
#include "wizard/property_sheet.h"

namespace {
constexpr int IDC_NETWORKS = 1006;
constexpr int IDC_REFRESH = 1003;
constexpr int IDC_SCANNING = 1035;
constexpr int IDC_PROGRESS = 1043;
constexpr int IDS_NO_ANSWER = 130;
constexpr std::chrono::milliseconds kSurveyInterval{350};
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

bool WirelessNetworkPage::OnInitDialog() {
  if (QWidget* refresh = Control(IDC_REFRESH)) refresh->setFont(State().bodyFont);
  if (auto* list = qobject_cast<QTreeWidget*>(Control(IDC_NETWORKS))) {
    list->setFont(State().stepFont);
    const int fifth = list->width() / 5;
    SetReportColumns(list, {{tr("SSID"), fifth + 18},
                            {tr("Mac Address"), fifth + 36},
                            {tr("Channel"), fifth - 30},
                            {tr("Signal"), fifth - 25},
                            {tr("Security"), fifth - 20}});
  }
  return true;
}

bool WirelessNetworkPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  if (auto* list = qobject_cast<QTreeWidget*>(Control(IDC_NETWORKS))) list->clear();
  // The survey starts once the activation is complete, as a posted Refresh.
  QTimer::singleShot(0, this, [this] {
    if (Sheet() && Sheet()->GetActivePage() == this && Services().deviceWork &&
        Services().deviceWork->Available(DialogId()))
      OnRefresh();
  });
  return true;
}

void WirelessNetworkPage::OnRefresh() {
  if (runner_->Running() || !DeviceWorkAvailable()) return;
  runner_->SetSheet(Sheet());
  WorkerOptions options;
  options.interval = kSurveyInterval;
  options.step = 1;
  options.cap = 98;
  options.clampToCap = true;
  PendingDeviceWork* work = Services().deviceWork;
  WizardState* state = &State();
  if (QWidget* refresh = Control(IDC_REFRESH)) refresh->setEnabled(false);
  if (auto* list = qobject_cast<QTreeWidget*>(Control(IDC_NETWORKS))) list->clear();
  if (!runner_->Start(
          [work, state](std::stop_token stop) { return work->Run(kDialogNetwork, *state, stop); },
          options, [this](int code) { OnSurveyEnded(code); })) {
    if (QWidget* refresh = Control(IDC_REFRESH)) refresh->setEnabled(true);
  }
}

void WirelessNetworkPage::OnSurveyEnded(int exitCode) {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  if (QWidget* refresh = Control(IDC_REFRESH)) refresh->setEnabled(true);
  if (exitCode != 0)
    ShowMessage(PageMessage(LoadResourceString(IDS_NO_ANSWER), MessageIcon::Exclamation));
}

int WirelessNetworkPage::OnWizardNext() {
  if (!DeviceWorkAvailable()) return PAGE_STAY;
  return 0;  // no network chosen: the settings stay for manual entry
}
