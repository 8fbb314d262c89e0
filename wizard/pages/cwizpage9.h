#pragma once

#include "wizard/property_page.h"

class CWizPage9 : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit CWizPage9(WizardContext context, QWidget* parent = nullptr);
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }
};
