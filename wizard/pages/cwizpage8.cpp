// Wireless security page: Next stores the settings and, on a worker, writes
// them to the print server and waits for its link (device work still to come).
#include "pages/cwizpage8.h"

#include <QProgressBar>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "wizard/pending_device_work.h"
#include "wizard/property_sheet.h"
#include "wizard/wizard_sheet_builder.h"

namespace {
constexpr int IDC_SAVING_GROUP = 1058;
constexpr int IDC_SAVING_NOTE = 1066;
constexpr int IDC_SAVING_LABEL = 1035;
constexpr int IDC_PROGRESS = 1023;
constexpr int IDS_NO_LINK = 127;
constexpr int IDS_NO_ANSWER = 130;
constexpr int kNoLink = -100;
constexpr std::chrono::milliseconds kSaveInterval{3000};
}  // namespace

CWizPage8::CWizPage8(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogSecurity, context, parent),
      runner_(new WorkerRunner(nullptr, ControlAs<QProgressBar>(IDC_PROGRESS), this)) {
  PageLook look = PageLook::ForStep(IDC_STEP_ACTIVATE);
  look.body = {1035, 1040, 1066, 1097, 1098, 1101, 1104};
  SetLook(look);
}

bool CWizPage8::OnInitDialog() { return true; }

void CWizPage8::ShowSavingArea(bool show) {
  ShowControls({IDC_SAVING_NOTE, IDC_SAVING_LABEL, IDC_PROGRESS, IDC_SAVING_GROUP}, show);
}

bool CWizPage8::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  State().wirelessSaved = false;
  ShowSavingArea(false);
  return true;
}

int CWizPage8::OnWizardNext() {
  if (runner_->Running() || !DeviceWorkAvailable()) return PAGE_STAY;
  runner_->SetSheet(Sheet());
  WorkerOptions options;
  options.interval = kSaveInterval;
  options.step = 1;
  options.cap = 95;
  options.pauseAfter = kWorkerEndPause;
  PendingDeviceWork* work = Services().deviceWork;
  WizardState* state = &State();
  if (runner_->Start(
          [work, state](std::stop_token stop) { return work->Run(kDialogSecurity, *state, stop); },
          options, [this](int code) { OnSaveEnded(code); }))
    ShowSavingArea(true);
  return PAGE_STAY;  // the timer moves the sheet on
}

void CWizPage8::OnSaveEnded(int exitCode) {
  ShowSavingArea(false);
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  if (exitCode == kNoLink) {
    MessageAnswer answer = ShowMessage(
        PageMessage(LoadResourceString(IDS_NO_LINK), MessageIcon::None, MessageButtons::YesNo));
    if (answer == MessageAnswer::No) {
      if (Sheet()) Sheet()->RequestClose();
    } else if (Sheet()) {
      Sheet()->SetActivePage(kIndexAddress);  // wirelessSaved stays false
    }
    return;
  }
  if (exitCode != 0) {
    ShowMessage(PageMessage(LoadResourceString(IDS_NO_ANSWER), MessageIcon::Exclamation));
    return;
  }
  State().wirelessSaved = true;
  if (Sheet()) Sheet()->SetActivePage(kIndexAddress);
}
