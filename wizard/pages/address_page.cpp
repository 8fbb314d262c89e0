// Print server address page: address, mask and name the print server keeps
// (the checks and the Retry come with the device work).
#include "pages/address_page.h"

#include <resources/dialog_templates.h>

#include "wizard/property_sheet.h"

namespace {
constexpr int IDC_RETRY = 1067;
}

AddressPage::AddressPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogAddress, context, parent) {
  PageLook look = PageLook::ForStep(IDC_STEP_ACTIVATE);
  look.body = {1000, 1011, 1041, 1042};
  SetLook(look);
}

bool AddressPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  ShowControls({IDC_RETRY}, false);
  return true;
}

int AddressPage::OnWizardNext() {
  if (!DeviceWorkAvailable()) return PAGE_STAY;
  return 0;
}
