// Region page (dialog 151): where the print server is used.
#pragma once

#include "wizard/property_page.h"

class RegionPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit RegionPage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
};
