// Add-a-printer page: the same instruction as the first-time printer page;
// Next queries the printers and reads the settings (device work still to come).
#include "pages/cwizpage4_3.h"

#include "pages/cwizpage4_1.h"

#include <resources/dialog_templates.h>
#include <resources/pictures.h>

#include "wizard/pending_device_work.h"
#include "wizard/property_sheet.h"

namespace {
constexpr int IDC_PICTURE = 1033;
}  // namespace

CWizPage4_3::CWizPage4_3(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogAddPrinter, context, parent) {
  SetLook(ConnectPrinterLook());
}

bool CWizPage4_3::OnInitDialog() {
  LoadBitmap(IDC_PICTURE, kBitmapPrinter);
  return true;
}

bool CWizPage4_3::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  return true;
}

int CWizPage4_3::OnWizardNext() {
  return RunPrinterQueries() ? 0 : PAGE_STAY;
}

int CWizPage4_3::OnWizardBack() { return kDialogUpdate; }
