// Printer connection page (dialog 149): first-time path; Next asks the print server for its printers.
#pragma once

#include "wizard/property_page.h"

// The look of the two printer connection pages (149 and 164).
PageLook ConnectPrinterLook();

class PrinterConnectionPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit PrinterConnectionPage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
};
