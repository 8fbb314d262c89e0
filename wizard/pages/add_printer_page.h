// Add printer page (dialog 164): Next asks for the printers and reads the settings.
#pragma once

#include "wizard/property_page.h"

class AddPrinterPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit AddPrinterPage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
};
