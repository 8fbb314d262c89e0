#include "wizard/wizard_sheet_builder.h"

#include <resources/string_table.h>

#include "pages/cwizpage1.h"
#include "pages/cwizpage10.h"
#include "pages/cwizpage11.h"
#include "pages/cwizpage12.h"
#include "pages/cwizpage2.h"
#include "pages/cwizpage3.h"
#include "pages/cwizpage3_1.h"
#include "pages/cwizpage4_1.h"
#include "pages/cwizpage4_2.h"
#include "pages/cwizpage4_3.h"
#include "pages/cwizpage5.h"
#include "pages/cwizpage6.h"
#include "pages/cwizpage7.h"
#include "pages/cwizpage8.h"
#include "pages/cwizpage9.h"
#include "wizard/property_sheet.h"

std::unique_ptr<CPropertySheetEx2> BuildWizardSheet(WizardContext context) {
  auto sheet = std::make_unique<CPropertySheetEx2>(QString::fromUtf8(kWizardSheetCaption));
  sheet->AddPage(new CWizPage1(context));
  sheet->AddPage(new CWizPage2(context));
  sheet->AddPage(new CWizPage3(context));
  sheet->AddPage(new CWizPage3_1(context));
  sheet->AddPage(new CWizPage4_1(context));
  sheet->AddPage(new CWizPage4_2(context));
  sheet->AddPage(new CWizPage4_3(context));
  sheet->AddPage(new CWizPage5(context));
  sheet->AddPage(new CWizPage6(context));
  sheet->AddPage(new CWizPage7(context));
  sheet->AddPage(new CWizPage8(context));
  sheet->AddPage(new CWizPage9(context));
  sheet->AddPage(new CWizPage10(context));
  sheet->AddPage(new CWizPage11(context));
  sheet->AddPage(new CWizPage12(context));
  return sheet;
}
