// Welcome page: what to do before the print server is connected.
#include "pages/cwizpage1.h"

#include <resources/dialog_templates.h>

#include "wizard/property_sheet.h"

CWizPage1::CWizPage1(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogWelcome, context, parent) {
  PageLook look = PageLook::ForStep(IDC_STEP_GET_READY);
  look.bodyForEveryOther = true;  // the numbered texts, the letters and the version
  SetLook(look);
}

bool CWizPage1::OnSetActive() {
  SetWizardButtons(PSWIZB_NEXT);
  return true;
}
