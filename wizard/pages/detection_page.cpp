// Detection page: asks the user to connect the print server, then searches
// the LAN on a worker. The search itself (and the DHCP question before it)
// come with the device work; until then PendingDeviceWork stands in for it.
#include "pages/detection_page.h"

#include <QProgressBar>
#include <resources/dialog_templates.h>
#include <resources/pictures.h>
#include <resources/string_table.h>

#include "wizard/pending_device_work.h"
#include "wizard/property_sheet.h"
#include "wizard/wizard_sheet_builder.h"

namespace {
constexpr int IDC_PICTURE = 1021;
constexpr int IDC_GROUP = 1059;
constexpr int IDC_DETECTING = 1060;
constexpr int IDC_PROGRESS = 1061;
constexpr int IDS_NOT_DETECTED = 118;
constexpr std::chrono::milliseconds kDetectionInterval{2000};
}  // namespace

DetectionPage::DetectionPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogDetect, context, parent),
      runner_(new WorkerRunner(nullptr, ControlAs<QProgressBar>(IDC_PROGRESS), this)) {
  PageLook look = PageLook::ForStep(IDC_STEP_CONNECT);
  look.body = {IDC_DETECTING};
  SetLook(look);
}

bool DetectionPage::OnInitDialog() {
  LoadBitmap(IDC_PICTURE, kBitmapPrintServer);
  return true;
}

bool DetectionPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  ShowControls({IDC_DETECTING, IDC_PROGRESS, IDC_GROUP}, false);
  return true;
}

int DetectionPage::OnWizardNext() {
  if (runner_->Running() || !DeviceWorkAvailable()) return PAGE_STAY;
  runner_->SetSheet(Sheet());
  WorkerOptions options;
  options.interval = kDetectionInterval;
  options.step = 1;
  options.cap = 95;
  options.pauseAfter = kWorkerEndPause;
  PendingDeviceWork* work = Services().deviceWork;
  WizardState* state = &State();
  const bool started = runner_->Start(
      [work, state](std::stop_token stop) { return work->Run(kDialogDetect, *state, stop); },
      options, [this](int code) { OnDetectionEnded(code); });
  if (started) ShowControls({IDC_DETECTING, IDC_PROGRESS, IDC_GROUP}, true);
  return PAGE_STAY;  // the timer moves the sheet on
}

void DetectionPage::OnDetectionEnded(int exitCode) {
  if (exitCode != 0)
    ShowMessage(PageMessage(LoadResourceString(IDS_NOT_DETECTED), MessageIcon::Exclamation));
  ShowControls({IDC_DETECTING, IDC_PROGRESS, IDC_GROUP}, false);
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  if (exitCode != 0 || !Sheet()) return;
  if (State().foundIds.size() > 1)
    Sheet()->SetActivePage(kIndexServerList);
  else
    Sheet()->SetActivePage(State().firstTimeSetup ? kIndexConnectPrinter : kIndexUpdate);
}
