#pragma once

#include "wizard/property_page.h"

class CWizPage4_3 : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit CWizPage4_3(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
};
