// The wizard's fifteen pages in sheet order and the sheet that holds them.
#pragma once

#include <memory>

#include "wizard/wizard_context.h"

class CPropertySheetEx2;

// Sheet indexes of the pages (the order in which they are added).
enum WizardPageIndex : int {
  kIndexWelcome = 0,         // CWizPage1, dialog 146
  kIndexSetupOption = 1,     // CWizPage2, 147
  kIndexDetect = 2,          // CWizPage3, 148
  kIndexServerList = 3,      // CWizPage3_1, 163
  kIndexConnectPrinter = 4,  // CWizPage4_1, 149
  kIndexUpdate = 5,          // CWizPage4_2, 152
  kIndexAddPrinter = 6,      // CWizPage4_3, 164
  kIndexPrinters = 7,        // CWizPage5, 150
  kIndexRegion = 8,          // CWizPage6, 151
  kIndexNetwork = 9,         // CWizPage7, 140
  kIndexSecurity = 10,       // CWizPage8, 142
  kIndexAddress = 11,        // CWizPage9, 157
  kIndexVerify = 12,         // CWizPage10, 158
  kIndexSummary = 13,        // CWizPage11, 159
  kIndexSetUpPc = 14,        // CWizPage12, 160
  kPageCount = 15,
};

// Builds the sheet (caption "Wireless USB Printer Server") with the fifteen
// pages; the pages keep `context` for the sheet's whole life.
std::unique_ptr<CPropertySheetEx2> BuildWizardSheet(WizardContext context);
