// Address page: shows the address the print server obtained (or explains why
// it has none and offers Retry), and on Next checks the address and mask and
// keeps them, with DHCP switched off, for the verification page to write.
#include "pages/address_page.h"

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <hostnet/host_network.h>
#include <resources/dialog_templates.h>
#include <resources/message_texts.h>
#include <resources/string_table.h>
#include <wizard/controls/ip_address_ctrl.h>

#include "setup/address_work.h"
#include "wizard/device_text.h"
#include "wizard/off_window_work.h"
#include "wizard/property_sheet.h"

namespace {
constexpr int IDC_ADDRESS = 1039;
constexpr int IDC_MASK = 1040;
constexpr int IDC_NAME = 1038;
constexpr int IDC_RETRY = 1067;
constexpr int IDS_NO_DHCP_SERVER = 132;
constexpr int IDS_RETRY_HINT = 133;
constexpr int IDS_STILL_NO_ADDRESS = 134;
// What the user may type into the name field.
constexpr qsizetype kNameLimit = 15;
}  // namespace

AddressPage::AddressPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogAddress, context, parent) {
  PageLook look = PageLook::ForStep(IDC_STEP_ACTIVATE);
  look.body = {1000, 1011, 1041, 1042};
  SetLook(look);
  if (auto* retry = ControlAs<QPushButton>(IDC_RETRY))
    connect(retry, &QPushButton::clicked, this, &AddressPage::OnRetry);
  if (auto* name = ControlAs<QLineEdit>(IDC_NAME))
    connect(name, &QLineEdit::textEdited, this, &AddressPage::OnNameEdited);
}

bool AddressPage::OnInitDialog() {
  for (int id : {IDC_ADDRESS, IDC_MASK, IDC_NAME})
    if (QWidget* control = Control(id)) control->setFont(State().bodyFont);
  // No setMaxLength on the name: it would also cut a longer name read from
  // the print server, which must be shown and kept whole. OnNameEdited
  // limits what is typed instead.
  return true;
}

bool AddressPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  const DeviceConfig& config = State().deviceConfig;
  addressText_ = config.ipAddress;
  if (addressText_ == kNoAddress) {
    ShowControls({IDC_RETRY}, State().addressPending);
    // The hint belongs over the page the user sees, so it waits until the
    // page has been shown.
    QMetaObject::invokeMethod(this, &AddressPage::ShowAddressHint, Qt::QueuedConnection);
  } else {
    ShowControls({IDC_RETRY}, false);
  }
  maskText_ = config.subnetMask;
  PutAddress(IDC_ADDRESS, addressText_);
  PutAddress(IDC_MASK, maskText_);
  nameBytes_ = config.serverName;
  if (auto* name = ControlAs<QLineEdit>(IDC_NAME)) {
    name->setText(ShownDeviceText(nameBytes_));
    nameBefore_ = name->text();
  }
  return true;
}

void AddressPage::ShowAddressHint() {
  ShowMessage(PageMessage(
      LoadResourceString(State().addressPending ? IDS_RETRY_HINT : IDS_NO_DHCP_SERVER),
      MessageIcon::Exclamation));
}

void AddressPage::PutAddress(int controlId, const std::string& text) {
  auto* control = ControlAs<IpAddressCtrl>(controlId);
  if (!control) return;
  // A text that is no address at all shows as a blank control rather than
  // as inet_addr's error value 255.255.255.255; Next refuses either.
  if (const auto value = AddressValue(text))
    control->setAddress(*value);
  else
    control->clear();
}

void AddressPage::OnNameEdited(const QString& text) {
  auto* name = ControlAs<QLineEdit>(IDC_NAME);
  if (!name || text.size() <= kNameLimit) {
    nameBefore_ = text;
    return;
  }
  // As an edit control with a text limit does: what the user removed stays
  // removed, and of what was inserted only as much as fits the limit is kept.
  const QString& before = nameBefore_;
  qsizetype prefix = 0;
  while (prefix < before.size() && prefix < text.size() && before[prefix] == text[prefix]) ++prefix;
  qsizetype suffix = 0;
  while (suffix < before.size() - prefix && suffix < text.size() - prefix &&
         before[before.size() - 1 - suffix] == text[text.size() - 1 - suffix])
    ++suffix;
  const qsizetype kept = prefix + suffix;
  QString inserted = text.mid(prefix, text.size() - kept);
  inserted.truncate(std::max<qsizetype>(0, kNameLimit - kept));
  if (!inserted.isEmpty() && inserted.back().isHighSurrogate()) inserted.chop(1);
  const QString limited = before.left(prefix) + inserted + before.right(suffix);
  if (limited != text) {
    name->setText(limited);
    name->setCursorPosition(static_cast<int>(prefix + inserted.size()));
    if (limited.size() > kNameLimit || inserted.size() < text.size() - kept)
      QApplication::beep();
  }
  nameBefore_ = limited;
}

void AddressPage::OnRetry() {
  auto* retry = ControlAs<QPushButton>(IDC_RETRY);
  if (!retry || !retry->isEnabled()) return;
  retry->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The window keeps painting while the print server is asked, but the user
  // must not leave the page: the verification page would read the settings
  // that Retry is about to replace. Nor can the fields be typed into: what
  // Retry gets would overwrite what was typed meanwhile.
  const int buttons = Sheet() ? Sheet()->WizardButtons() : (PSWIZB_BACK | PSWIZB_NEXT);
  SetWizardButtons(0);
  EnableFields(false);
  auto closing = [this] { return Sheet() && Sheet()->Closing(); };

  // The adapters first: reading them may start system tools, and a failure
  // is told before the print server is asked.
  hostnet::HostNetwork* host = Services().host;
  if (host) {
    hostnet::AdapterList adapters;
    std::string errorText;
    RunOffWindowThread(Sheet(), [host, &adapters, &errorText](std::stop_token stop) {
      host->RefreshAdapterList(adapters, errorText, stop);
      return 0;
    });
    if (closing()) {
      QApplication::restoreOverrideCursor();
      return;
    }
    State().adapterList = std::move(adapters);
    if (!errorText.empty())
      ShowMessage(PageMessage(QString::fromStdString(errorText), MessageIcon::Information));
  }
  const std::chrono::milliseconds pause = RetryPause(State().adapterList);

  const std::string deviceId = State().selectedDeviceId;
  DeviceConfig read;
  const int outcome = RunOffWindowThread(Sheet(), [&deviceId, pause, &read](std::stop_token stop) {
    return RetryWorker(deviceId, pause, read, stop);
  });
  if (closing()) {
    QApplication::restoreOverrideCursor();
    return;
  }
  QApplication::restoreOverrideCursor();
  retry->setEnabled(true);
  EnableFields(true);
  SetWizardButtons(buttons);
  // A failed command is not reported: Retry is simply there to press again.
  if (outcome != kRetryGotAddress && outcome != kRetryNoAddress) return;
  State().deviceConfig = std::move(read);
  State().settingsReadFrom = deviceId;
  if (outcome == kRetryNoAddress) {
    ShowMessage(PageMessage(LoadResourceString(IDS_STILL_NO_ADDRESS), MessageIcon::Exclamation));
    return;
  }
  ShowControls({IDC_RETRY}, false);
  addressText_ = State().deviceConfig.ipAddress;
  maskText_ = State().deviceConfig.subnetMask;
  PutAddress(IDC_ADDRESS, addressText_);
  PutAddress(IDC_MASK, maskText_);
}

void AddressPage::EnableFields(bool enable) {
  for (int id : {IDC_ADDRESS, IDC_MASK, IDC_NAME})
    if (QWidget* control = Control(id)) control->setEnabled(enable);
}

int AddressPage::OnWizardNext() {
  auto* address = ControlAs<IpAddressCtrl>(IDC_ADDRESS);
  auto* mask = ControlAs<IpAddressCtrl>(IDC_MASK);
  if (!address || !mask) return PAGE_STAY;
  addressText_ = DottedText(address->fields());
  maskText_ = DottedText(mask->fields());
  if (!IsUsableAddressText(addressText_)) {
    ShowMessage(PageMessage(tr(texts::kInvalidAddress), MessageIcon::Hand));
    return PAGE_STAY;
  }
  if (!IsAcceptedMask(mask->fields())) {
    ShowMessage(PageMessage(tr(texts::kInvalidMask), MessageIcon::Hand));
    return PAGE_STAY;
  }
  DeviceConfig& config = State().deviceConfig;
  config.ipAddress = addressText_;
  config.subnetMask = maskText_;
  config.dhcpEnabled = 0;
  // A name the user left alone goes back byte for byte, whatever its encoding.
  if (auto* name = ControlAs<QLineEdit>(IDC_NAME))
    config.serverName = DeviceBytesFor(name->text(), nameBytes_);
  return 0;
}
