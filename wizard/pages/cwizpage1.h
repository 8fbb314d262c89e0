#pragma once

#include "wizard/property_page.h"

class CWizPage1 : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit CWizPage1(WizardContext context, QWidget* parent = nullptr);
  bool OnSetActive() override;
};
