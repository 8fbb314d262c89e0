// Pictures of the wizard's pages, for looking at them without a display
// (skyvale --render-pages DIR, QT_QPA_PLATFORM=offscreen).
#pragma once

#include <QString>
#include <QStringList>

struct WizardState;

// Fills `state` with believable values (a print server, two printer ports, a
// wireless network) so that the pages that show state have something to show.
void FillSampleState(WizardState& state);

// Builds the sheet over `state`, activates every page in turn and saves the
// sheet as "<dir>/NN-<dialog>-<class>.png". No message is shown, no device
// work runs. Returns the files written; empty with *error set on failure.
QStringList RenderPages(WizardState& state, const QString& dir, QString* error);
