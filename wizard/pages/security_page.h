// Security page (dialog 142): SSID, security and keys; Next writes them and waits for the link.
#pragma once

#include <array>
#include <string>

#include "wizard/property_page.h"
#include "wizard/worker_runner.h"

class QCheckBox;
class QLineEdit;
class TypedByteLimit;

class SecurityPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit SecurityPage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }
  WorkerRunner* Runner() const { return runner_; }

  // Shows the controls of a security choice: 0 none, 1 WEP 64, 2 WEP 128, 3 WPA-PSK.
  void ShowSecurityControls(int choice);
  // The combo item for the stored settings.
  static int SecurityChoice(const DeviceConfig& config);

 private:
  // The key fields of one size: 64-bit (10 digits) or 128-bit (26 digits).
  enum KeyGroup { kKeys64 = 0, kKeys128 = 1 };

  QLineEdit* KeyField(KeyGroup group, int key) const;
  // Shows the stored keys in the fields of `group` (an all-zero key as empty).
  void LoadKeyFields(KeyGroup group);
  // Puts device bytes into `edit`, remembering them in `original` so that they
  // go back unchanged while the user leaves the text alone.
  void ShowDeviceText(QLineEdit* edit, const std::string& bytes, std::string& original,
                      TypedByteLimit* limit = nullptr);
  void Generate();
  // The checks of Next; false (message shown, focus in the field) to stay.
  bool ValidateWepKeys(KeyGroup group);
  bool ValidateWpaPassphrase();
  void EnableSecurityInputs(bool enable);
  void ShowSavingArea(bool show);
  void OnSaveEnded(int exitCode);
  // "Show characters": the passphrases and keys in clear while it is ticked,
  // hidden otherwise; it sits under the last secret field of the choice.
  void AddShowCharacters();
  void ShowCharacters(bool shown);
  void PlaceShowCharacters(int choice);

  WorkerRunner* runner_;
  TypedByteLimit* ssidLimit_ = nullptr;
  TypedByteLimit* wpaLimit_ = nullptr;
  QCheckBox* showCharacters_ = nullptr;
  bool secretsShown_ = false;  // the current choice has secret fields
  // What the print server gave for each field, as bytes.
  std::string ssidBytes_;
  std::string wpaBytes_;
  std::array<std::array<std::string, 4>, 2> keyBytes_;
};
