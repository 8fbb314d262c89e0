// Verification page: on every activation a worker checks the chosen address
// and writes it to the print server (device work still to come).
#include "pages/verification_page.h"

#include <QLabel>
#include <QProgressBar>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "wizard/pending_device_work.h"
#include "wizard/property_sheet.h"

namespace {
constexpr int IDC_PROGRESS = 1047;
constexpr int IDC_RESULT = 1036;
constexpr int IDS_ADDRESS_INVALID = 126;
constexpr int IDS_NO_ANSWER = 130;
constexpr int IDS_OTHER_SUBNET = 131;
constexpr int kAddressUnusable = -100;
constexpr int kOutsidePcNetworks = -200;
constexpr std::chrono::milliseconds kVerifyInterval{1500};
}  // namespace

VerificationPage::VerificationPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogVerify, context, parent),
      runner_(new WorkerRunner(nullptr, ControlAs<QProgressBar>(IDC_PROGRESS), this)) {
  PageLook look = PageLook::ForStep(IDC_STEP_VERIFY);
  look.body = {1036, 1045, 1046};
  SetLook(look);
}

bool VerificationPage::OnSetActive() {
  if (auto* result = ControlAs<QLabel>(IDC_RESULT)) result->clear();
  PendingDeviceWork* work = Services().deviceWork;
  if (!work || !work->Available(DialogId())) {
    // Nothing to verify yet: Back works, Next says why it cannot go on.
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return true;
  }
  runner_->SetSheet(Sheet());
  WorkerOptions options;
  options.interval = kVerifyInterval;
  options.step = 3;
  options.cap = 95;
  WizardState* state = &State();
  runner_->Start(
      [work, state](std::stop_token stop) { return work->Run(kDialogVerify, *state, stop); },
      options, [this](int code) { OnVerifyEnded(code); });
  return true;
}

void VerificationPage::OnVerifyEnded(int exitCode) {
  auto* result = ControlAs<QLabel>(IDC_RESULT);
  auto setResult = [result](const QString& text) {
    if (result) result->setText(text);
  };
  if (exitCode == 0) {
    setResult(tr("Successful"));
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  } else if (exitCode == kOutsidePcNetworks) {
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    ShowMessage(PageMessage(LoadResourceString(IDS_OTHER_SUBNET), MessageIcon::Exclamation));
  } else {
    setResult(tr("Failed"));
    SetWizardButtons(PSWIZB_BACK);
    ShowMessage(PageMessage(
        LoadResourceString(exitCode == kAddressUnusable ? IDS_ADDRESS_INVALID : IDS_NO_ANSWER),
        MessageIcon::Exclamation));
  }
}

int VerificationPage::OnWizardNext() {
  if (!DeviceWorkAvailable()) return PAGE_STAY;
  return 0;
}
