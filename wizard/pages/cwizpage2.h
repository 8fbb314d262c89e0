#pragma once

#include "wizard/property_page.h"

class CWizPage2 : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit CWizPage2(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;

 private:
  int StoreChoice();
};
