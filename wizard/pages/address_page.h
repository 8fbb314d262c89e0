// Address page (dialog 157): address, mask and name the print server keeps.
#pragma once

#include "wizard/property_page.h"

class AddressPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit AddressPage(WizardContext context, QWidget* parent = nullptr);
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }
};
