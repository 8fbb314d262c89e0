// Add-a-printer page: the same instruction as the first-time printer page;
// Next queries the printers and reads the settings, so that the summary can
// show them without the wireless pages.
#include "pages/add_printer_page.h"

#include "pages/printer_connection_page.h"

#include <resources/dialog_templates.h>
#include <resources/pictures.h>

#include "wizard/printer_queries.h"
#include "wizard/property_sheet.h"

namespace {
constexpr int IDC_PICTURE = 1033;
}  // namespace

AddPrinterPage::AddPrinterPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogAddPrinter, context, parent) {
  SetLook(ConnectPrinterLook());
}

bool AddPrinterPage::OnInitDialog() {
  LoadBitmap(IDC_PICTURE, kBitmapPrinter);
  return true;
}

bool AddPrinterPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  return true;
}

int AddPrinterPage::OnWizardNext() {
  return RunPrinterQueries(QueryPrintersAndSettings, true) ? 0 : PAGE_STAY;
}

int AddPrinterPage::OnWizardBack() { return kDialogUpdate; }
