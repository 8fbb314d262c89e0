// Report-list helpers the pages share.
#pragma once

#include <utility>
#include <vector>

#include <QString>

class QTreeWidget;
struct WizardState;

// Sets the list's columns: left-aligned headings with pixel widths.
void SetReportColumns(QTreeWidget* list, const std::vector<std::pair<QString, int>>& columns);
// Two rows, LPT1 and LPT2, with printerModel and printerStatus of each port;
// both rows are always there, empty texts giving empty cells.
void FillPrinterRows(QTreeWidget* list, const WizardState& state);
