// Detected printers page (dialog 150): the printers on USB ports 1 and 2.
#pragma once

#include "wizard/property_page.h"

class DetectedPrintersPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit DetectedPrintersPage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
};
