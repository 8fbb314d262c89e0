// The string tables of the two programs. Texts are exactly those the programs
// show, with "\r\n" line breaks kept as they are (QMessageBox shows them as
// line breaks).
#pragma once

#include <QString>
#include <QtGlobal>

// Wizard messages 114 to 136. IDs without a text (117, 119, 121-125 and any
// outside the table) give an empty string, as LoadString does.
QString LoadResourceString(int id);

// Whether the wizard's table holds a text under `id`.
bool HasResourceString(int id);

// The launcher's description texts 8 to 15 (shown in static 1023 for the
// control under the pointer); empty for any other ID. Note that the table has
// no string 1015, which keeps the launcher's picture control a plain picture.
QString LoadLauncherString(int id);
bool HasLauncherString(int id);

// The launcher's description line for a control under the pointer: strings 8 to
// 13 and 15 for controls 1009, 1018, 1011, 1019, 1006, 1021 and 2, and string 14
// (one blank) for any other control.
QString LauncherDescriptionForControl(int controlId);

// Captions used by both programs.
inline constexpr const char* kWizardCaption = "Wireless USB Print Server";
inline constexpr const char* kWizardSheetCaption =
    QT_TRANSLATE_NOOP("StringTable", "Wireless USB Printer Server");
inline constexpr const char* kLauncherCaption = "Orvane Print Server";
