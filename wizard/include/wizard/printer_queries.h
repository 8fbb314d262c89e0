// The connection pages' questions to the print server: the status report and
// the model on USB ports 1 and 2, and on the add-a-printer page the start of a
// site survey and the settings read. Plain code over the shared state; the
// pages run it away from the window thread and wait for it.
#pragma once

#include "wizard/wizard_state.h"

class PrinterQuery;

enum class PrinterQueryForm {
  kFirstTime,  // first-time path: a port whose model is "(null)" is stored as "None"
  kPlain,      // the update and add-a-printer pages: texts stored as reported
};

// Asks for the status report, then port 1's and port 2's model, and stores
// model and status per port as each port succeeds. Stops at the first
// failure and returns its code; texts already stored stay (port 1's when port
// 2 fails). 0 on success.
int QueryPrinters(WizardState& state, PrinterQuery& query, PrinterQueryForm form);

// The add-a-printer page: QueryPrinters in the plain form, then a site survey
// start (no wait) and ReadSelectedSettings. 0 or the code of the first failure.
int QueryPrintersAndSettings(WizardState& state, PrinterQuery& query);

// Reads the selected print server's settings aside and, when the read
// succeeded, takes them as `deviceConfig` and notes them as read
// (`settingsReadFrom`). A failed read leaves `deviceConfig` as it was, not
// the defaults a read starts from. 0 or the read's code.
int ReadSelectedSettings(WizardState& state);

// Whether `deviceConfig` holds the selected print server's settings as read
// in this run, so that they may be written back to it.
bool SelectedSettingsRead(const WizardState& state);
