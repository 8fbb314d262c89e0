// Address page (dialog 157): the address, mask and name the print server
// keeps on the wireless network. Retry asks the print server for an address
// again; Next checks the address and mask and keeps them for the
// verification page, which writes them.
#pragma once

#include <string>

#include "wizard/property_page.h"

class AddressPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit AddressPage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }

 private:
  // Why the print server has no address, once the page is visible.
  void ShowAddressHint();
  // Retry: the fields are locked while it runs, and the address it gets is shown.
  void OnRetry();
  void EnableFields(bool enable);
  // Puts an address text into an address control as inet_addr reads it.
  void PutAddress(int controlId, const std::string& text);
  // Keeps typing within the name's limit without cutting a longer name that
  // came from the print server.
  void OnNameEdited(const QString& text);

  // The address and mask texts last put into or read from the controls.
  std::string addressText_;
  std::string maskText_;
  // The name's bytes as the print server gave them, and the edit's text
  // before the user's latest change.
  std::string nameBytes_;
  QString nameBefore_;
};
