#include "wizard/wizard_sheet_builder.h"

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

std::unique_ptr<CPropertySheetEx2> BuildWizardSheet(WizardContext context) {
  auto sheet = std::make_unique<CPropertySheetEx2>(QString::fromUtf8(kWizardSheetCaption));
  sheet->AddPage(new WelcomePage(context));
  sheet->AddPage(new SetupOptionPage(context));
  sheet->AddPage(new DetectionPage(context));
  sheet->AddPage(new ServerListPage(context));
  sheet->AddPage(new PrinterConnectionPage(context));
  sheet->AddPage(new UpdateChoicePage(context));
  sheet->AddPage(new AddPrinterPage(context));
  sheet->AddPage(new DetectedPrintersPage(context));
  sheet->AddPage(new RegionPage(context));
  sheet->AddPage(new WirelessNetworkPage(context));
  sheet->AddPage(new SecurityPage(context));
  sheet->AddPage(new AddressPage(context));
  sheet->AddPage(new VerificationPage(context));
  sheet->AddPage(new SummaryPage(context));
  sheet->AddPage(new SetUpPcPage(context));
  return sheet;
}
