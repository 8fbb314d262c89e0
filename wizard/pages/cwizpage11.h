#pragma once

#include "wizard/property_page.h"

class CWizPage11 : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit CWizPage11(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardBack() override;
  // The Save button (1049): asks for a file and writes the summary into it.
  void OnSave();
};
