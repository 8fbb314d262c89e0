// Where each of the wizard's fifteen pages stands in the sheet, for the pages
// that send the user to another one.
#pragma once

// Sheet indexes of the pages (the order in which they are added).
enum WizardPageIndex : int {
  kIndexWelcome = 0,         // WelcomePage, dialog 146
  kIndexSetupOption = 1,     // SetupOptionPage, 147
  kIndexDetect = 2,          // DetectionPage, 148
  kIndexServerList = 3,      // ServerListPage, 163
  kIndexConnectPrinter = 4,  // PrinterConnectionPage, 149
  kIndexUpdate = 5,          // UpdateChoicePage, 152
  kIndexAddPrinter = 6,      // AddPrinterPage, 164
  kIndexPrinters = 7,        // DetectedPrintersPage, 150
  kIndexRegion = 8,          // RegionPage, 151
  kIndexNetwork = 9,         // WirelessNetworkPage, 140
  kIndexSecurity = 10,       // SecurityPage, 142
  kIndexAddress = 11,        // AddressPage, 157
  kIndexVerify = 12,         // VerificationPage, 158
  kIndexSummary = 13,        // SummaryPage, 159
  kIndexSetUpPc = 14,        // SetUpPcPage, 160
  kPageCount = 15,
};
