// Update page: add a printer, or change the wireless settings (which queries
// the printers first and goes on to the region page).
#include "pages/update_choice_page.h"

#include <QRadioButton>
#include <resources/dialog_templates.h>

#include "wizard/printer_queries.h"
#include "wizard/property_sheet.h"

namespace {
constexpr int IDC_ADD_PRINTER = 1068;
constexpr int IDC_CHANGE_WIRELESS = 1070;
}  // namespace

UpdateChoicePage::UpdateChoicePage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogUpdate, context, parent) {
  PageLook look = PageLook::ForStep(IDC_STEP_CONNECT);
  look.body = {1011};
  SetLook(look);
}

bool UpdateChoicePage::OnInitDialog() {
  for (int id : {IDC_ADD_PRINTER, IDC_CHANGE_WIRELESS})
    if (QWidget* w = Control(id)) w->setFont(State().bodyFont);
  return true;
}

bool UpdateChoicePage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  if (auto* r = ControlAs<QRadioButton>(IDC_ADD_PRINTER)) r->setChecked(State().addPrinter);
  if (auto* r = ControlAs<QRadioButton>(IDC_CHANGE_WIRELESS)) r->setChecked(!State().addPrinter);
  return true;
}

int UpdateChoicePage::OnWizardNext() {
  auto* add = ControlAs<QRadioButton>(IDC_ADD_PRINTER);
  State().addPrinter = add && add->isChecked();
  if (State().addPrinter) return 0;  // the query happens on the add-a-printer page
  const bool queried = RunPrinterQueries(
      [](WizardState& state, PrinterQuery& query) {
        return QueryPrinters(state, query, PrinterQueryForm::kPlain);
      },
      true);
  return queried ? kDialogRegion : PAGE_STAY;
}

int UpdateChoicePage::OnWizardBack() { return kDialogConnectPrinter; }
