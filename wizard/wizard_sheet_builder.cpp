#include "wizard/wizard_sheet_builder.h"

#include <QCoreApplication>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "pages/welcome_page.h"
#include "pages/verification_page.h"
#include "pages/summary_page.h"
#include "pages/set_up_pc_page.h"
#include "pages/setup_option_page.h"
#include "pages/detection_page.h"
#include "pages/server_list_page.h"
#include "pages/printer_connection_page.h"
#include "pages/update_choice_page.h"
#include "pages/add_printer_page.h"
#include "pages/detected_printers_page.h"
#include "pages/region_page.h"
#include "pages/wireless_network_page.h"
#include "pages/security_page.h"
#include "pages/address_page.h"
#include "wizard/property_sheet.h"

namespace {

// Each page is built when the sheet first needs it.
template <class Page>
void AddPage(CPropertySheetEx2& sheet, int dialogId, WizardContext context) {
  sheet.AddPage(dialogId, [context] { return new Page(context); });
}

}  // namespace

std::unique_ptr<CPropertySheetEx2> BuildWizardSheet(WizardContext context) {
  auto sheet = std::make_unique<CPropertySheetEx2>(
      QCoreApplication::translate("StringTable", kWizardSheetCaption));
  AddPage<WelcomePage>(*sheet, kDialogWelcome, context);
  AddPage<SetupOptionPage>(*sheet, kDialogSetupOption, context);
  AddPage<DetectionPage>(*sheet, kDialogDetect, context);
  AddPage<ServerListPage>(*sheet, kDialogServerList, context);
  AddPage<PrinterConnectionPage>(*sheet, kDialogConnectPrinter, context);
  AddPage<UpdateChoicePage>(*sheet, kDialogUpdate, context);
  AddPage<AddPrinterPage>(*sheet, kDialogAddPrinter, context);
  AddPage<DetectedPrintersPage>(*sheet, kDialogPrinters, context);
  AddPage<RegionPage>(*sheet, kDialogRegion, context);
  AddPage<WirelessNetworkPage>(*sheet, kDialogNetwork, context);
  AddPage<SecurityPage>(*sheet, kDialogSecurity, context);
  AddPage<AddressPage>(*sheet, kDialogAddress, context);
  AddPage<VerificationPage>(*sheet, kDialogVerify, context);
  AddPage<SummaryPage>(*sheet, kDialogSummary, context);
  AddPage<SetUpPcPage>(*sheet, kDialogSetUpPc, context);
  return sheet;
}
