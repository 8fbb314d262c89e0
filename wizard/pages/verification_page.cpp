// Verification page: as soon as it is shown, a worker checks the address and
// writes it; the outcome is "Successful" or "Failed", and after a hard
// failure only Back is left, so the user goes back and picks another address.
#include "pages/verification_page.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <hostnet/host_network.h>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "wizard/property_sheet.h"
#include "setup/verify_work.h"

namespace {
constexpr int IDC_PROGRESS = 1047;
constexpr int IDC_RESULT = 1036;
constexpr int IDS_ADDRESS_INVALID = 126;
constexpr int IDS_NO_ANSWER = 130;
constexpr int IDS_OTHER_SUBNET = 131;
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
  SetWizardButtons(0);
  runner_->SetSheet(Sheet());
  WorkerOptions options;
  options.interval = kVerifyInterval;
  options.step = 3;
  options.cap = 95;
  hostnet::HostNetwork* host = Services().host;
  WizardState* state = &State();
  QPointer<VerificationPage> self(this);
  MessageService* messages = Services().messages;
  VerifyNotices notices;
  // Safe from the worker: the message service hands them to the window thread.
  notices.adapterError = [self, messages](const std::string& text) {
    if (messages)
      messages->Show(self.data(),
                     PageMessage(QString::fromStdString(text), MessageIcon::Information));
  };
  notices.pingUnavailable = [self, messages] {
    if (messages)
      messages->Show(self.data(), AppMessage(QString::fromUtf8(hostnet::kIcmpOpenFailureText),
                                             MessageIcon::None));
  };
  const bool started = runner_->Start(
      [host, state, notices](std::stop_token stop) {
        if (!host) return -1;
        return VerifyWorker(*state, *host, notices, stop);
      },
      options, [this](int code) { OnVerifyEnded(code); });
  // Nothing was checked or written: the user may only go back and come again.
  if (!started) SetWizardButtons(PSWIZB_BACK);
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
  } else if (exitCode == kVerifyOutsidePcNetworks) {
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    ShowMessage(PageMessage(LoadResourceString(IDS_OTHER_SUBNET), MessageIcon::Exclamation));
  } else {
    setResult(tr("Failed"));
    SetWizardButtons(PSWIZB_BACK);
    ShowMessage(PageMessage(
        LoadResourceString(exitCode == kVerifyAddressUnusable ? IDS_ADDRESS_INVALID : IDS_NO_ANSWER),
        MessageIcon::Exclamation));
  }
}
