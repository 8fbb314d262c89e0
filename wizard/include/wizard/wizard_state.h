// WizardState: everything the pages share, for the whole life of the process:
// the setup state the device work shares with skyvale-cli (setup/setup_state.h)
// and what only the pages use. Members keep the start values the pages rely on. Worker
// threads read and write it without a lock; that is safe only because at most
// one worker runs at a time, the wizard buttons are disabled meanwhile, and a
// page reads the worker's results only after its timer saw the worker end.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <QBrush>
#include <QColor>
#include <QFont>

#include "setup/setup_state.h"

// From SetupState: selectedDeviceId, deviceConfig, regionCode (chosen on the
// region page; start-up sets 10), selectedAddress, wirelessSaved (the security
// page's save worker succeeded), addressPending, adapterList.
struct WizardState : SetupState {
  // Shared page fonts and the white page brush (MakePageStyle fills them).
  QFont stepFont;
  QFont currentStepFont;
  QFont bodyFont;
  QFont titleFont;
  QFont boldBodyFont;
  QBrush pageBrush;

  bool firstTimeSetup = true;   // the user chose first-time setup
  bool addPrinter = true;       // "Add a new Printer" rather than "Change the wireless settings"
  bool setUpThisPC = true;      // "Yes (Recommended)" on the last page
  std::array<std::string, 2> printerModel;   // printer ports 1 and 2
  std::array<std::string, 2> printerStatus;  // printer ports 1 and 2
  std::string startDirectory;   // working directory when the wizard started
  // The print server whose settings `deviceConfig` holds as read from it in
  // this run (a settings read that succeeded); empty while none was read.
  // Settings that do not come from the selected print server are never
  // written to it: they would be the program's defaults.
  std::string settingsReadFrom;
  // Result of the last print server search; the four lists have one order.
  std::vector<std::string> foundIds;
  std::vector<std::string> foundNames;
  std::vector<std::string> foundAddresses;
  std::vector<std::string> foundModels;

  // Firewall bookkeeping of the start and exit steps.
  std::wstring modulePath;
  bool firewallExceptionAdded = false;
  bool exceptionsWereDisallowed = false;
};

// Face of every page font: "MS Sans Serif" where installed, else the system's
// sans-serif face.
QString PageFontFamily();
// A page font with the given character height in pixels and weight (400, 600, 700).
QFont MakePageFont(int pixelHeight, int weight);
// Fills the five fonts and the page brush:
//   stepFont 10/400, currentStepFont 10/700, bodyFont 13/400,
//   titleFont 15/600, boldBodyFont 13/700; pageBrush solid white.
void MakePageStyle(WizardState& state);

// Colours of the page look.
inline const QColor kTitleColor{0x3C, 0x1F, 0x81};      // COLORREF 0x811F3C
inline const QColor kSeparatorColor{0xAC, 0xA8, 0x99};  // COLORREF 0x99A8AC
