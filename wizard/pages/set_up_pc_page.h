// Set up this PC page (dialog 160): starts the port tool on Finish.
#pragma once

#include "wizard/property_page.h"

class SetUpPcPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit SetUpPcPage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardBack() override;
  bool OnWizardFinish() override;
  // Starts the port tool (beside the program, else from the CD) and reports
  // a start failure.
  void LaunchPortTool();
};
