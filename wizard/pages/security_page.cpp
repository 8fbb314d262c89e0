// Wireless security page: shows the settings the network page prepared, checks
// what the user changed, and on Next stores it and, on a worker, writes it to
// the print server, waits for its link and for an address. The timer moves
// the sheet on to the address page.
#include "pages/security_page.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QValidator>
#include <device/device_config.h>
#include <device/wep_keys.h>
#include <resources/dialog_templates.h>
#include <resources/message_texts.h>
#include <resources/string_table.h>
#include <resources/template_radio_button.h>

#include "wizard/device_text.h"
#include "wizard/printer_queries.h"
#include "wizard/property_sheet.h"
#include "setup/save_work.h"
#include "setup/security_input.h"
#include "wizard/page_index.h"

// EM_LIMITTEXT for a field the page also fills with text from the print
// server. QLineEdit::setMaxLength would cut such a text, and the print server
// would get it back shortened. Here typing stops at `limit` bytes of the UTF-8
// the field sends, while a longer text the page put in stays whole and can
// still be shortened.
class TypedByteLimit : public QValidator {
 public:
  TypedByteLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit), allowed_(limit) {}
  // The page puts `text` in: it may stay as long as it is.
  void Allow(const QString& text) {
    allowed_ = std::max<qsizetype>(limit_, text.toUtf8().size());
  }
  State validate(QString& input, int&) const override {
    return input.toUtf8().size() <= allowed_ ? Acceptable : Invalid;
  }

 private:
  qsizetype limit_;
  qsizetype allowed_;
};

namespace {
constexpr int IDC_SSID = 1089;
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
constexpr int kKeyRadios[4] = {1053, 1054, 1055, 1056};
constexpr int kKeyFields[2][4] = {{1039, 1041, 1042, 1043}, {1038, 1045, 1044, 1046}};
// Characters of a key of each group.
constexpr int kKeyDigits[2] = {int{kWepKeyDigits64}, int{kWepKeyDigits128}};

using texts::IDS_BAD_WPA_KEY;
using texts::IDS_ILLEGAL_INPUT;
using texts::IDS_NO_ANSWER;
using texts::IDS_NO_LINK;
using texts::IDS_PASSPHRASE_LENGTH;

// Security combo items.
constexpr int kChoiceNone = 0;
constexpr int kChoiceWep64 = 1;
constexpr int kChoiceWep128 = 2;
constexpr int kChoiceWpaPsk = 3;
// Authentication combo items.
constexpr int kAuthItemOpen = 0;
constexpr int kAuthItemShared = 1;

constexpr std::chrono::milliseconds kSaveInterval{3000};

// At most `maxChars` characters of `text` as UTF-8, and no more than
// `maxBytes` bytes, cut between characters.
std::string Utf8Prefix(const QString& text, int maxChars, std::size_t maxBytes) {
  std::string out;
  int chars = 0;
  for (qsizetype i = 0; i < text.size() && chars < maxChars; ++chars) {
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray piece = text.mid(i, n).toUtf8();
    if (out.size() + static_cast<std::size_t>(piece.size()) > maxBytes) break;
    out.append(piece.constData(), static_cast<std::size_t>(piece.size()));
    i += n;
  }
  return out;
}

// The bytes a key field stores: the print server's own while the field still
// shows them (its upper-case style may have changed the letters' case), else
// what was typed or generated, at most `maxChars` characters.
std::string KeyFieldBytes(const QString& text, const std::string& original, int maxChars) {
  const QString shown = ShownDeviceText(original);
  if (text == shown || text == shown.toUpper()) return original.substr(0, maxChars);
  return Utf8Prefix(text, maxChars, kWepKeyMaxLength);
}

// The bytes the WEP derivations take for a typed passphrase: its
// Windows-1252 bytes, as other systems derive the same network's keys from.
// False for a character that has no such byte.
bool WepPassphraseBytes(const QString& passphrase, std::string& bytes) {
  std::string utf8 = passphrase.left(kWepPassphraseLimit).toStdString();
  const bool converted = PassphraseBytesForKeys(utf8, bytes);
  std::fill(utf8.begin(), utf8.end(), '\0');
  return converted;
}

}  // namespace

SecurityPage::SecurityPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogSecurity, context, parent),
      runner_(new WorkerRunner(nullptr, ControlAs<QProgressBar>(IDC_PROGRESS), this)) {
  PageLook look = PageLook::ForStep(IDC_STEP_ACTIVATE);
  look.body = {1035, 1040, 1066, 1097, 1098, 1101, 1104};
  SetLook(look);
  if (auto* security = ControlAs<QComboBox>(IDC_SECURITY))
    connect(security, &QComboBox::currentIndexChanged, this, &SecurityPage::ShowSecurityControls);
  if (auto* generate = ControlAs<QAbstractButton>(IDC_GENERATE))
    connect(generate, &QAbstractButton::clicked, this, &SecurityPage::Generate);
}

QLineEdit* SecurityPage::KeyField(KeyGroup group, int key) const {
  return ControlAs<QLineEdit>(kKeyFields[group][key]);
}

bool SecurityPage::OnInitDialog() {
  setCursor(Qt::ArrowCursor);
  for (int id : {IDC_GENERATE, IDC_SSID, IDC_WPA_PASSPHRASE, IDC_WEP_PASSPHRASE, IDC_SECURITY,
                 IDC_AUTH})
    if (QWidget* w = Control(id)) w->setFont(State().bodyFont);
  for (int id : kKeyRadios)
    if (QWidget* w = Control(id)) w->setFont(State().bodyFont);
  for (KeyGroup group : {kKeys64, kKeys128}) {
    for (int key = 0; key < 4; ++key) {
      if (QLineEdit* field = KeyField(group, key)) {
        field->setFont(State().bodyFont);
        // Only the page fills these, never longer than a key of the group.
        field->setMaxLength(kKeyDigits[group]);
      }
    }
  }
  if (auto* wep = ControlAs<QLineEdit>(IDC_WEP_PASSPHRASE)) wep->setMaxLength(kWepPassphraseLimit);
  // The SSID and the WPA-PSK passphrase come from the print server.
  if (auto* ssid = ControlAs<QLineEdit>(IDC_SSID)) {
    ssidLimit_ = new TypedByteLimit(kSsidLimit, ssid);
    ssid->setValidator(ssidLimit_);
  }
  if (auto* wpa = ControlAs<QLineEdit>(IDC_WPA_PASSPHRASE)) {
    wpaLimit_ = new TypedByteLimit(kWpaPassphraseLimit, wpa);
    wpa->setValidator(wpaLimit_);
  }

  // The WPA-PSK passphrase takes the row of "Authentication:", which is hidden
  // whenever the passphrase is shown.
  QWidget* wpaLabel = Control(IDC_WPA_LABEL);
  QWidget* wpaEdit = Control(IDC_WPA_PASSPHRASE);
  QWidget* authLabel = Control(IDC_AUTH_LABEL);
  QWidget* security = Control(IDC_SECURITY);
  QWidget* auth = Control(IDC_AUTH);
  if (wpaLabel && authLabel) wpaLabel->move(authLabel->pos());
  if (wpaEdit && security && auth) wpaEdit->move(security->x(), auth->y());
  AddShowCharacters();
  return true;
}

void SecurityPage::AddShowCharacters() {
  showCharacters_ = new QCheckBox(tr("Show characters"), this);
  showCharacters_->setObjectName(QStringLiteral("showCharacters"));
  showCharacters_->setFont(State().bodyFont);
  showCharacters_->resize(showCharacters_->sizeHint());
  showCharacters_->hide();
  connect(showCharacters_, &QCheckBox::toggled, this, &SecurityPage::ShowCharacters);
  ShowCharacters(false);
}

void SecurityPage::ShowCharacters(bool shown) {
  const QLineEdit::EchoMode echo = shown ? QLineEdit::Normal : QLineEdit::Password;
  for (int id : {IDC_WPA_PASSPHRASE, IDC_WEP_PASSPHRASE})
    if (auto* edit = ControlAs<QLineEdit>(id)) edit->setEchoMode(echo);
  for (KeyGroup group : {kKeys64, kKeys128})
    for (int key = 0; key < 4; ++key)
      if (QLineEdit* field = KeyField(group, key)) field->setEchoMode(echo);
}

void SecurityPage::PlaceShowCharacters(int choice) {
  secretsShown_ = choice != kChoiceNone;
  if (!showCharacters_) return;
  // Under the last secret field, lined up with the fields.
  const int below = choice == kChoiceWpaPsk   ? IDC_WPA_PASSPHRASE
                    : choice == kChoiceWep64  ? kKeyFields[kKeys64][3]
                    : choice == kChoiceWep128 ? kKeyFields[kKeys128][3]
                                              : 0;
  if (const QWidget* field = below ? Control(below) : nullptr) {
    const int gap = field->height() / 4;
    showCharacters_->move(field->x(), field->geometry().bottom() + 1 + gap);
  }
  showCharacters_->setVisible(secretsShown_);
}

void SecurityPage::ShowSecurityControls(int choice) {
  const bool wep = choice == kChoiceWep64 || choice == kChoiceWep128;
  ShowControls({IDC_AUTH_LABEL, IDC_AUTH, IDC_WEP_LABEL, IDC_WEP_PASSPHRASE, IDC_GENERATE, 1053,
                1054, 1055, 1056},
               wep);
  ShowControls({1039, 1041, 1042, 1043}, choice == kChoiceWep64);
  ShowControls({1038, 1045, 1044, 1046}, choice == kChoiceWep128);
  ShowControls({IDC_WPA_LABEL, IDC_WPA_PASSPHRASE}, choice == kChoiceWpaPsk);
  PlaceShowCharacters(choice);
}

int SecurityPage::SecurityChoice(const DeviceConfig& config) {
  if (config.securityMode == kSecurityWep)
    return config.keyLength == kWepKeyLength64 ? kChoiceWep64 : kChoiceWep128;
  if (config.securityMode == kSecurityWpaPsk) return kChoiceWpaPsk;
  return kChoiceNone;
}

void SecurityPage::ShowDeviceText(QLineEdit* edit, const std::string& bytes,
                                  std::string& original, TypedByteLimit* limit) {
  original = bytes;
  if (!edit) return;
  const QString shown = ShownDeviceText(bytes);
  if (limit) limit->Allow(shown);
  edit->setText(shown);
}

void SecurityPage::LoadKeyFields(KeyGroup group) {
  const int digits = kKeyDigits[group];
  const std::string allZero(static_cast<std::size_t>(digits), '0');
  for (int key = 0; key < 4; ++key) {
    std::string text = WepKeyText(State().deviceConfig.wepKeys[key]).substr(0, digits);
    if (text == allZero) text.clear();
    ShowDeviceText(KeyField(group, key), text, keyBytes_[group][key]);
  }
}

void SecurityPage::ShowSavingArea(bool show) {
  ShowControls({IDC_SAVING_NOTE, IDC_SAVING_LABEL, IDC_PROGRESS, IDC_SAVING_GROUP}, show);
  // The saving area takes the room under the keys while it is shown.
  if (showCharacters_) showCharacters_->setVisible(secretsShown_ && !show);
}

bool SecurityPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  const DeviceConfig& config = State().deviceConfig;
  ShowDeviceText(ControlAs<QLineEdit>(IDC_SSID), config.ssid, ssidBytes_, ssidLimit_);
  if (auto* auth = ControlAs<QComboBox>(IDC_AUTH))
    auth->setCurrentIndex(config.authType == kAuthSharedKey ? kAuthItemShared : kAuthItemOpen);

  const int choice = SecurityChoice(config);
  if (choice == kChoiceWep64) LoadKeyFields(kKeys64);
  if (choice == kChoiceWep128) LoadKeyFields(kKeys128);
  if (choice == kChoiceWpaPsk)
    ShowDeviceText(ControlAs<QLineEdit>(IDC_WPA_PASSPHRASE), config.wpaPassphrase, wpaBytes_,
                   wpaLimit_);

  // An index outside 0..3 leaves every radio unchecked.
  for (int key = 0; key < 4; ++key)
    if (auto* radio = ControlAs<QAbstractButton>(kKeyRadios[key]))
      SetCheck(radio, key == config.defaultKeyIndex);

  if (auto* security = ControlAs<QComboBox>(IDC_SECURITY)) security->setCurrentIndex(choice);
  ShowSecurityControls(choice);
  State().wirelessSaved = false;
  ShowSavingArea(false);
  // Every visit starts with the secrets hidden.
  if (showCharacters_) showCharacters_->setChecked(false);
  return true;
}

void SecurityPage::Generate() {
  auto* passphraseEdit = ControlAs<QLineEdit>(IDC_WEP_PASSPHRASE);
  const QString passphrase = passphraseEdit ? passphraseEdit->text() : QString();
  if (passphrase.isEmpty()) {
    ShowMessage(AppMessage(LoadResourceString(IDS_PASSPHRASE_LENGTH)));
    return;
  }
  std::string bytes;
  if (!WepPassphraseBytes(passphrase, bytes)) {
    ShowMessage(AppMessage(tr(texts::kPassphraseCharset)));
    if (passphraseEdit) passphraseEdit->setFocus();
    return;
  }
  auto* security = ControlAs<QComboBox>(IDC_SECURITY);
  if (security && security->currentIndex() == kChoiceWep128) {
    std::string derived;
    const bool made = DeriveWep128Key(bytes, derived);
    std::fill(bytes.begin(), bytes.end(), '\0');
    if (!made) {
      // Never a key that was not derived: the fields keep what they held.
      ShowMessage(AppMessage(tr(texts::kMd5Refused)));
      return;
    }
    const QString key = QString::fromStdString(derived);
    std::fill(derived.begin(), derived.end(), '\0');
    for (int i = 0; i < 4; ++i)
      if (QLineEdit* field = KeyField(kKeys128, i)) field->setText(key);
  } else {
    const std::array<std::string, 4> keys = DeriveWep64Keys(bytes);
    for (int i = 0; i < 4; ++i)
      if (QLineEdit* field = KeyField(kKeys64, i)) field->setText(QString::fromStdString(keys[i]));
  }
  std::fill(bytes.begin(), bytes.end(), '\0');
  // The keys are taken from the fields on Next; nothing is stored yet.
}

bool SecurityPage::ValidateWepKeys(KeyGroup group) {
  const int digits = kKeyDigits[group];
  for (int key = 0; key < 4; ++key) {
    auto* radio = ControlAs<QAbstractButton>(kKeyRadios[key]);
    QLineEdit* field = KeyField(group, key);
    // Only the default key must be usable; the others are stored as they are.
    if (!radio || !radio->isChecked() || !field) continue;
    const QString text = field->text();
    const WepKeyCheck check = CheckDefaultWepKey(text.toStdString(), std::size_t(digits));
    if (check == WepKeyCheck::Ok) continue;
    const InputMessage message = WepKeyMessage(check, std::size_t(digits));
    ShowMessage(AppMessage(message.text ? tr(message.text) : LoadResourceString(message.id)));
    field->setFocus();
    if (check == WepKeyCheck::NotHex) field->clear();
    if (check == WepKeyCheck::WrongLength) field->selectAll();
    return false;
  }
  for (int key = 0; key < 4; ++key) {
    const QLineEdit* field = KeyField(group, key);
    SetWepKey(State().deviceConfig.wepKeys[key],
              KeyFieldBytes(field ? field->text() : QString(), keyBytes_[group][key], digits));
  }
  return true;
}

bool SecurityPage::ValidateWpaPassphrase() {
  auto* edit = ControlAs<QLineEdit>(IDC_WPA_PASSPHRASE);
  const std::string bytes = DeviceBytesFor(edit ? edit->text() : QString(), wpaBytes_);
  // Counted in the bytes the print server gets, as the WPA limits are.
  if (!IsAcceptedWpaPassphrase(bytes)) {
    ShowMessage(AppMessage(LoadResourceString(IDS_BAD_WPA_KEY)));
    if (edit) edit->setFocus();
    return false;
  }
  State().deviceConfig.wpaPassphrase = bytes;
  return true;
}

void SecurityPage::EnableSecurityInputs(bool enable) {
  for (int id : kKeyRadios)
    if (QWidget* w = Control(id)) w->setEnabled(enable);
  for (const auto& group : kKeyFields)
    for (int id : group)
      if (QWidget* w = Control(id)) w->setEnabled(enable);
  for (int id : {IDC_GENERATE, IDC_WPA_PASSPHRASE, IDC_WEP_PASSPHRASE, IDC_SSID, IDC_SECURITY,
                 IDC_AUTH})
    if (QWidget* w = Control(id)) w->setEnabled(enable);
  if (showCharacters_) showCharacters_->setEnabled(enable);
}

int SecurityPage::OnWizardNext() {
  if (runner_->Running()) return PAGE_STAY;
  // What the page does not show goes back as the print server holds it, so
  // its settings must have been read (the survey's read may have failed):
  // read them now, before the fields are taken; failed, nothing is written.
  if (!SelectedSettingsRead(State()) &&
      !RunPrinterQueries([](WizardState& state, PrinterQuery&) { return ReadSelectedSettings(state); },
                         true))
    return PAGE_STAY;
  DeviceConfig& config = State().deviceConfig;
  if (auto* ssid = ControlAs<QLineEdit>(IDC_SSID)) config.ssid = DeviceBytesFor(ssid->text(), ssidBytes_);

  auto* security = ControlAs<QComboBox>(IDC_SECURITY);
  const int choice = security ? security->currentIndex() : -1;
  if (choice == kChoiceNone) {
    config.securityMode = kSecurityNone;
    config.authType = kAuthOpenSystem;
  } else if (choice == kChoiceWep64 || choice == kChoiceWep128) {
    const KeyGroup group = choice == kChoiceWep64 ? kKeys64 : kKeys128;
    if (!ValidateWepKeys(group)) return PAGE_STAY;
    config.securityMode = kSecurityWep;
    config.keyLength = group == kKeys64 ? kWepKeyLength64 : kWepKeyLength128;
    if (auto* auth = ControlAs<QComboBox>(IDC_AUTH)) {
      if (auth->currentIndex() == kAuthItemOpen) config.authType = kAuthOpenSystem;
      if (auth->currentIndex() == kAuthItemShared) config.authType = kAuthSharedKey;
    }
    for (int key = 0; key < 4; ++key) {
      auto* radio = ControlAs<QAbstractButton>(kKeyRadios[key]);
      if (radio && radio->isChecked()) config.defaultKeyIndex = key;
    }
  } else if (choice == kChoiceWpaPsk) {
    if (!ValidateWpaPassphrase()) return PAGE_STAY;
    config.authType = kAuthOpenSystem;
    config.securityMode = kSecurityWpaPsk;
  }
  config.regionText = std::to_string(State().regionCode);

  runner_->SetSheet(Sheet());
  EnableSecurityInputs(false);
  WorkerOptions options;
  options.interval = kSaveInterval;
  options.step = 1;
  options.cap = 95;
  options.pauseAfter = kWorkerEndPause;
  WizardState* state = &State();
  hostnet::HostNetwork* host = Services().host;
  const bool started = runner_->Start(
      [state, host](std::stop_token stop) { return SaveWorker(*state, host, stop); }, options,
      [this](int code) { OnSaveEnded(code); });
  if (started) {
    ShowSavingArea(true);
  } else {
    EnableSecurityInputs(true);
  }
  return PAGE_STAY;  // the timer moves the sheet on
}

void SecurityPage::OnSaveEnded(int exitCode) {
  EnableSecurityInputs(true);
  ShowSavingArea(false);
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  if (exitCode == kSaveNoLink) {
    // The settings are on the print server either way.
    const MessageAnswer answer = ShowMessage(
        PageMessage(LoadResourceString(IDS_NO_LINK), MessageIcon::None, MessageButtons::YesNo));
    if (!Sheet()) return;
    if (answer == MessageAnswer::No)
      Sheet()->RequestClose();
    else
      Sheet()->SetActivePage(kIndexAddress);  // wirelessSaved stays false
    return;
  }
  if (exitCode != 0) {
    ShowMessage(PageMessage(LoadResourceString(IDS_NO_ANSWER), MessageIcon::Exclamation));
    return;
  }
  State().wirelessSaved = true;
  if (Sheet()) Sheet()->SetActivePage(kIndexAddress);
}
