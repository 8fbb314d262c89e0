// The wizard's fifteen pages in sheet order and the sheet that holds them.
#pragma once

#include <memory>

#include "wizard/page_index.h"
#include "wizard/wizard_context.h"

class CPropertySheetEx2;

// Builds the sheet (caption "Wireless USB Printer Server") with the fifteen
// pages; the pages keep `context` for the sheet's whole life.
std::unique_ptr<CPropertySheetEx2> BuildWizardSheet(WizardContext context);
