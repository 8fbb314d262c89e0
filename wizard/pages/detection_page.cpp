// Detection page: asks the user to connect the print server; Next first offers
// to move a PC with a fixed address to DHCP, then searches the LAN on a worker.
// One print server found: the list page is skipped. When nothing answers and a
// firewall on this PC would drop the replies, it offers to let them in.
#include "pages/detection_page.h"

#include <QApplication>
#include <QProgressBar>
#include <hostnet/host_network.h>
#include <resources/dialog_templates.h>
#include <resources/pictures.h>
#include <resources/string_table.h>

#include "wizard/detection_work.h"
#include "wizard/off_window_work.h"
#include "wizard/property_sheet.h"
#include "wizard/page_index.h"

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

DetectionPage::~DetectionPage() = default;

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
  // Reading the adapters may start system tools: the window keeps painting,
  // but the user cannot leave the page or press Next again meanwhile.
  std::string errorText;
  WizardState* state = &State();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SetWizardButtons(0);
  readingAdapters_ = true;
  const int allDhcp = RunOffWindowThread(Sheet(), [host, state, &errorText](std::stop_token stop) {
    return hostnet::AllAdaptersUseDhcp(*host, state->adapterList, errorText, stop) ? 1 : 0;
  });
  readingAdapters_ = false;
  QApplication::restoreOverrideCursor();
  if (Sheet() && Sheet()->Closing()) return true;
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
  if (runner_->Running() || readingAdapters_) return PAGE_STAY;
  if (!AskSwitchToDhcp() || (Sheet() && Sheet()->Closing())) return PAGE_STAY;
  // The buttons stay off from the adapter read on, unless no search starts.
  if (!StartDetection(switchToDhcp_)) SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  return PAGE_STAY;  // the timer moves the sheet on
}

bool DetectionPage::StartDetection(bool switchToDhcp) {
  runner_->SetSheet(Sheet());
  WorkerOptions options;
  options.interval = kDetectionInterval;
  options.step = 1;
  options.cap = 95;
  options.pauseAfter = kWorkerEndPause;
  hostnet::HostNetwork* host = Services().host;
  WizardState* state = &State();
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
  return started;
}

QString DetectionPage::FirewallQuestion(const QString& firewallName,
                                        const std::optional<hostnet::PortRange>& ports) {
  // Exactly what the rule lets in, so that the user agrees to no more than that.
  QString where = tr("any port of this computer's addresses");
  if (ports && ports->first == ports->last)
    where = tr("port %1 of this computer's addresses").arg(ports->first);
  else if (ports)
    where = tr("ports %1–%2 of this computer's addresses").arg(ports->first).arg(ports->last);
  return tr("The Installation Assistant found no Print Server, and the firewall on this computer "
            "(%1) is on. It drops the Print Servers' replies: they come from each Print Server's "
            "own address, which the firewall does not match to the search.\n\n"
            "Let these replies in until the Installation Assistant closes? The system asks for "
            "an administrator's password. Only UDP replies from port 34444 to %2 are let in; the "
            "rule is not saved, and it is taken out when the Installation Assistant closes.")
      .arg(firewallName, where);
}

QString DetectionPage::FirewallOpenedNote(const QString& firewallName,
                                          const QString& manualRemoval) {
  return tr("The firewall (%1) now lets the Print Servers' replies in until the "
            "Installation Assistant closes. The search starts again.\n\n")
             .arg(firewallName) +
         manualRemoval;
}

bool DetectionPage::OfferFirewallOpening() {
  // The DHCP switch, if any, was made by the first search.
  return LetRepliesInIfAgreed() && StartDetection(false);
}

bool DetectionPage::LetRepliesInIfAgreed() {
  hostnet::HostNetwork* host = Services().host;
  if (!host || firewallPass_ || (Sheet() && Sheet()->Closing())) return false;
  // Finding the firewall starts system tools: the window keeps painting.
  std::optional<hostnet::PortRange> ports;
  const int found = RunOffWindowThread(Sheet(), [host, &ports](std::stop_token) {
    const hostnet::FirewallKind kind = host->ActiveFirewall();
    if (kind != hostnet::FirewallKind::None) ports = host->ReplyPorts(kind);
    return static_cast<int>(kind);
  });
  const auto kind = static_cast<hostnet::FirewallKind>(found);
  if (kind == hostnet::FirewallKind::None || (Sheet() && Sheet()->Closing())) return false;
  const QString name = QString::fromLatin1(hostnet::FirewallName(kind));

  if (ShowMessage(PageMessage(FirewallQuestion(name, ports), MessageIcon::Question,
                              MessageButtons::YesNo)) != MessageAnswer::Yes)
    return false;

  // The system's authentication dialog waits for the user meanwhile.
  std::string errorText;
  std::unique_ptr<hostnet::FirewallPass> pass;
  RunOffWindowThread(Sheet(), [host, kind, &pass, &errorText](std::stop_token) {
    pass = host->LetRepliesIn(kind, errorText);
    return pass ? 0 : -1;
  });
  if (Sheet() && Sheet()->Closing()) return false;  // the pass goes now, and the rule with it
  if (!pass) {
    ShowMessage(PageMessage(tr("The firewall (%1) could not be opened: %2.")
                                .arg(name, QString::fromStdString(errorText)),
                            MessageIcon::Exclamation));
    return false;
  }
  firewallPass_ = std::move(pass);
  ShowMessage(PageMessage(
      FirewallOpenedNote(name, QString::fromStdString(firewallPass_->ManualRemoval())),
      MessageIcon::Information));
  return true;
}

void DetectionPage::OnDetectionEnded(int exitCode) {
  if (exitCode != 0 && State().foundIds.empty() && OfferFirewallOpening()) return;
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
