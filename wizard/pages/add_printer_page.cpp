// Add-a-printer page: the same instruction as the first-time printer page;
// Next queries the printers and reads the settings (device work still to come).
#include "pages/add_printer_page.h"

#include "pages/printer_connection_page.h"

#include <resources/dialog_templates.h>
#include <resources/pictures.h>

#include "wizard/pending_device_work.h"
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
  return RunPrinterQueries() ? 0 : PAGE_STAY;
}

int AddPrinterPage::OnWizardBack() { return kDialogUpdate; }
