// Building a wizard page's controls from its dialog template with the wizard's
// own control classes: kind Bitmap -> BitmapStatic, HexEdit -> HexEdit (with
// the upper-case style where the template has it), SortListView ->
// SortListCtrl, IpAddress -> IpAddressCtrl; everything else as BuildDialog
// makes it (resources/dialog_templates.h).
#pragma once

#include <resources/dialog_templates.h>

class QWidget;

// The factory, for callers of PopulateDialog/BuildDialog.
ControlFactory WizardControlFactory();

// Creates dialog `dialogId`'s controls as children of `page` (which gets the
// dialog's size) in `dialogFont` (DialogFont() by default). Returns false for
// an unknown dialog ID.
bool BuildPageDialog(int dialogId, QWidget* page, const QFont& dialogFont = DialogFont());
