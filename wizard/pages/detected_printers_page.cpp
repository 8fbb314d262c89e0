// Detected printers page: the printers the print server reported on its two
// ports, as the printer connection pages stored them.
#include "pages/detected_printers_page.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <resources/dialog_templates.h>

#include "wizard/list_columns.h"
#include "wizard/property_sheet.h"

namespace {
constexpr int IDC_PRINTERS = 1009;
}

DetectedPrintersPage::DetectedPrintersPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogPrinters, context, parent) {
  SetLook(PageLook::ForStep(IDC_STEP_CONNECT));
}

bool DetectedPrintersPage::OnInitDialog() {
  if (auto* list = ControlAs<QTreeWidget>(IDC_PRINTERS)) {
    list->setFont(State().bodyFont);
    const int third = list->width() / 3;
    SetReportColumns(list, {{tr("Printer Port"), third - 30},
                            {tr("Printer Name"), third + 25},
                            {tr("Printer Status"), third + 2}});
  }
  return true;
}

bool DetectedPrintersPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  if (auto* list = ControlAs<QTreeWidget>(IDC_PRINTERS)) FillPrinterRows(list, State());
  return true;
}

int DetectedPrintersPage::OnWizardNext() { return State().firstTimeSetup ? 0 : kDialogSummary; }

int DetectedPrintersPage::OnWizardBack() { return State().firstTimeSetup ? kDialogConnectPrinter : 0; }
