// Wireless security page: Next stores the settings and, on a worker, writes
// them to the print server and waits for its link (device work still to come).
#include "pages/security_page.h"

#include <QComboBox>
#include <QProgressBar>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "wizard/pending_device_work.h"
#include "wizard/property_sheet.h"
#include "wizard/wizard_sheet_builder.h"

namespace {
constexpr int IDC_SECURITY = 1092;
constexpr int IDC_AUTH = 1069;
constexpr int IDC_AUTH_LABEL = 1098;
constexpr int IDC_WEP_LABEL = 1101;
constexpr int IDC_WEP_PASSPHRASE = 1022;
constexpr int IDC_GENERATE = 1027;
constexpr int IDC_WPA_LABEL = 1097;
constexpr int IDC_WPA_PASSPHRASE = 1095;
constexpr int IDC_SAVING_GROUP = 1058;
constexpr int IDC_SAVING_NOTE = 1066;
constexpr int IDC_SAVING_LABEL = 1035;
constexpr int IDC_PROGRESS = 1023;
constexpr int IDS_NO_LINK = 127;
constexpr int IDS_NO_ANSWER = 130;
constexpr int kNoLink = -100;
constexpr std::chrono::milliseconds kSaveInterval{3000};
}  // namespace

SecurityPage::SecurityPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogSecurity, context, parent),
      runner_(new WorkerRunner(nullptr, ControlAs<QProgressBar>(IDC_PROGRESS), this)) {
  PageLook look = PageLook::ForStep(IDC_STEP_ACTIVATE);
  look.body = {1035, 1040, 1066, 1097, 1098, 1101, 1104};
  SetLook(look);
  if (auto* security = ControlAs<QComboBox>(IDC_SECURITY))
    connect(security, &QComboBox::currentIndexChanged, this, &SecurityPage::ShowSecurityControls);
}

bool SecurityPage::OnInitDialog() {
  // The WPA-PSK passphrase takes the row of "Authentication:", which is hidden
  // whenever the passphrase is shown.
  QWidget* wpaLabel = Control(IDC_WPA_LABEL);
  QWidget* wpaEdit = Control(IDC_WPA_PASSPHRASE);
  QWidget* authLabel = Control(IDC_AUTH_LABEL);
  QWidget* security = Control(IDC_SECURITY);
  QWidget* auth = Control(IDC_AUTH);
  if (wpaLabel && authLabel) wpaLabel->move(authLabel->pos());
  if (wpaEdit && security && auth) wpaEdit->move(security->x(), auth->y());
  return true;
}

void SecurityPage::ShowSecurityControls(int choice) {
  const bool wep = choice == 1 || choice == 2;
  ShowControls({IDC_AUTH_LABEL, IDC_AUTH, IDC_WEP_LABEL, IDC_WEP_PASSPHRASE, IDC_GENERATE, 1053,
                1054, 1055, 1056},
               wep);
  ShowControls({1039, 1041, 1042, 1043}, choice == 1);
  ShowControls({1038, 1045, 1044, 1046}, choice == 2);
  ShowControls({IDC_WPA_LABEL, IDC_WPA_PASSPHRASE}, choice == 3);
}

int SecurityPage::SecurityChoice(const DeviceConfig& config) {
  if (config.securityMode == kSecurityWep) return config.keyLength == kWepKeyLength64 ? 1 : 2;
  if (config.securityMode == kSecurityWpaPsk) return 3;
  return 0;
}

void SecurityPage::ShowSavingArea(bool show) {
  ShowControls({IDC_SAVING_NOTE, IDC_SAVING_LABEL, IDC_PROGRESS, IDC_SAVING_GROUP}, show);
}

bool SecurityPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  const int choice = SecurityChoice(State().deviceConfig);
  if (auto* security = ControlAs<QComboBox>(IDC_SECURITY)) security->setCurrentIndex(choice);
  ShowSecurityControls(choice);
  State().wirelessSaved = false;
  ShowSavingArea(false);
  return true;
}

int SecurityPage::OnWizardNext() {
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

void SecurityPage::OnSaveEnded(int exitCode) {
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
