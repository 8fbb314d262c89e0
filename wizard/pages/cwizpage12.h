#pragma once

#include "wizard/property_page.h"

class CWizPage12 : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit CWizPage12(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardBack() override;
  bool OnWizardFinish() override;
  // Starts the port tool (beside the program, else from the CD) and reports
  // a start failure.
  void LaunchPortTool();
};
