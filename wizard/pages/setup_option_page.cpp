// Setup option page: first-time setup or not, which decides the route.
#include "pages/setup_option_page.h"

#include <QRadioButton>
#include <resources/dialog_templates.h>
#include <resources/template_radio_button.h>

#include "wizard/property_sheet.h"

namespace {
constexpr int IDC_YES = 1007;
constexpr int IDC_NO = 1008;
}  // namespace

SetupOptionPage::SetupOptionPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogSetupOption, context, parent) {
  PageLook look = PageLook::ForStep(IDC_STEP_GET_READY);
  look.body = {1011, 1012, 1013};
  SetLook(look);
}

bool SetupOptionPage::OnInitDialog() {
  for (int id : {IDC_YES, IDC_NO})
    if (QWidget* w = Control(id)) w->setFont(State().bodyFont);
  return true;
}

bool SetupOptionPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  SetCheck(ControlAs<QRadioButton>(IDC_YES), State().firstTimeSetup);
  SetCheck(ControlAs<QRadioButton>(IDC_NO), !State().firstTimeSetup);
  return true;
}

int SetupOptionPage::StoreChoice() {
  auto* yes = ControlAs<QRadioButton>(IDC_YES);
  State().firstTimeSetup = yes && yes->isChecked();
  return 0;
}

int SetupOptionPage::OnWizardNext() { return StoreChoice(); }
int SetupOptionPage::OnWizardBack() { return StoreChoice(); }
