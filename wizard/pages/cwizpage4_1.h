#pragma once

#include "wizard/property_page.h"

// The look of the two printer connection pages (149 and 164).
PageLook ConnectPrinterLook();

class CWizPage4_1 : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit CWizPage4_1(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
};
