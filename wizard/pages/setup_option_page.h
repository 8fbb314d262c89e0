// Setup option page (dialog 147): first-time setup or a print server set up before.
#pragma once

#include "wizard/property_page.h"

class SetupOptionPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit SetupOptionPage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;

 private:
  int StoreChoice();
};
