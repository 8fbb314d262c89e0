// Welcome page: what to do before the print server is connected.
#include "pages/welcome_page.h"

#include <resources/dialog_templates.h>

#include "wizard/property_sheet.h"

WelcomePage::WelcomePage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogWelcome, context, parent) {
  PageLook look = PageLook::ForStep(IDC_STEP_GET_READY);
  look.bodyForEveryOther = true;  // the numbered texts, the letters and the version
  SetLook(look);
}

bool WelcomePage::OnSetActive() {
  SetWizardButtons(PSWIZB_NEXT);
  return true;
}
