// Detection page: asks the user to connect the print server; Next first offers
// to move a PC with a fixed address to DHCP, then searches the LAN on a worker.
// One print server found: the list page is skipped.
#include "pages/detection_page.h"

#include <QProgressBar>
#include <hostnet/host_network.h>
#include <resources/dialog_templates.h>
#include <resources/pictures.h>
#include <resources/string_table.h>

#include "wizard/detection_work.h"
#include "wizard/off_window_work.h"
#include "wizard/property_sheet.h"
#include "wizard/wizard_sheet_builder.h"

namespace {
constexpr int IDC_PICTURE = 1021;
constexpr int IDC_GROUP = 1059;
constexpr int IDC_DETECTING = 1060;
constexpr int IDC_PROGRESS = 1061;
constexpr int IDS_NOT_DETECTED = 118;
constexpr int IDS_FIXED_ADDRESS = 128;
constexpr int IDS_RESTART_NOTE = 129;
constexpr int kOsWindows95 = 1;
constexpr int kOsWindows98Me = 2;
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
  switchToDhcp_ = false;
  return true;
}

void DetectionPage::ShowAdapterError(const std::string& errorText) {
  ShowMessage(PageMessage(QString::fromStdString(errorText), MessageIcon::Information));
}

bool DetectionPage::AskSwitchToDhcp() {
  hostnet::HostNetwork* host = Services().host;
  if (!host) return true;
  // Reading the adapters may start system tools: the window keeps painting.
  std::string errorText;
  WizardState* state = &State();
  const int allDhcp = RunOffWindowThread(Sheet(), [host, state, &errorText](std::stop_token) {
    return hostnet::AllAdaptersUseDhcp(*host, state->adapterList, errorText) ? 1 : 0;
  });
  if (!errorText.empty()) ShowAdapterError(errorText);
  if (allDhcp == 1 || (Sheet() && Sheet()->Closing())) return true;

  const int os = host->GetOsVersionCode();
  const bool windows9x = os == kOsWindows95 || os == kOsWindows98Me;
  QString text = LoadResourceString(IDS_FIXED_ADDRESS);
  if (windows9x) text += LoadResourceString(IDS_RESTART_NOTE);
  const MessageAnswer answer =
      ShowMessage(PageMessage(text, MessageIcon::None, MessageButtons::YesNo));
  if (answer != MessageAnswer::Yes) return true;
  if (windows9x) {
    host->ClearStaticAddresses9x();
    host->ScheduleRestartAndReboot(State().startDirectory);
    if (Sheet()) Sheet()->RequestClose();
    return false;
  }
  switchToDhcp_ = true;
  return true;
}

int DetectionPage::OnWizardNext() {
  if (runner_->Running()) return PAGE_STAY;
  if (!AskSwitchToDhcp() || (Sheet() && Sheet()->Closing())) return PAGE_STAY;
  runner_->SetSheet(Sheet());
  WorkerOptions options;
  options.interval = kDetectionInterval;
  options.step = 1;
  options.cap = 95;
  options.pauseAfter = kWorkerEndPause;
  hostnet::HostNetwork* host = Services().host;
  WizardState* state = &State();
  const bool switchToDhcp = switchToDhcp_;
  QPointer<DetectionPage> self(this);
  AdapterErrorSink adapterError = [self, messages = Services().messages](const std::string& text) {
    // Safe from the worker: the message service hands it to the window thread.
    if (messages) messages->Show(self.data(), PageMessage(QString::fromStdString(text),
                                                          MessageIcon::Information));
  };
  const bool started = runner_->Start(
      [host, state, switchToDhcp, adapterError](std::stop_token stop) {
        if (!host) return -1;
        return DetectionWorker(*state, *host, switchToDhcp, adapterError, stop);
      },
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
