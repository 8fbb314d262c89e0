// Update choice page (dialog 152): add a printer, or change the wireless settings.
#pragma once

#include "wizard/property_page.h"

class UpdateChoicePage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit UpdateChoicePage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
};
