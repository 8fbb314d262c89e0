// Summary page (dialog 159): what was set up, and the summary file.
#pragma once

#include "wizard/property_page.h"

class SummaryPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit SummaryPage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardBack() override;
  // The Save button (1049): asks for a file and writes the summary into it.
  void OnSave();
};
