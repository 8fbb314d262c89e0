// First-time printer page: "Power on your Printer and connect it"; Next asks
// the print server for its printers ("(null)" shown as "None").
#include "pages/printer_connection_page.h"

#include <resources/dialog_templates.h>
#include <resources/pictures.h>

#include "wizard/printer_queries.h"
#include "wizard/property_sheet.h"

namespace {
constexpr int IDC_PICTURE = 1031;
}  // namespace

PageLook ConnectPrinterLook() {
  PageLook look = PageLook::ForStep(IDC_STEP_CONNECT);
  look.titles = {1011};  // on these pages 1011 is the title and 1005 the body text
  look.body = {IDC_TITLE};
  return look;
}

PrinterConnectionPage::PrinterConnectionPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogConnectPrinter, context, parent) {
  SetLook(ConnectPrinterLook());
}

bool PrinterConnectionPage::OnInitDialog() {
  LoadBitmap(IDC_PICTURE, kBitmapPrinterCable);
  return true;
}

bool PrinterConnectionPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  return true;
}

int PrinterConnectionPage::OnWizardNext() {
  const bool queried = RunPrinterQueries(
      [](WizardState& state, PrinterQuery& query) {
        return QueryPrinters(state, query, PrinterQueryForm::kFirstTime);
      },
      false);
  return queried ? kDialogPrinters : PAGE_STAY;
}

int PrinterConnectionPage::OnWizardBack() { return kDialogDetect; }
