// Region page: where the print server is used; becomes regionCode, which the
// security page writes to the print server.
#include "pages/region_page.h"

#include <QComboBox>
#include <device/device_config.h>
#include <resources/dialog_templates.h>

#include "wizard/property_sheet.h"

namespace {
constexpr int IDC_COUNTRY = 1020;
constexpr int kUnitedStatesItem = 10;
}  // namespace

RegionPage::RegionPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogRegion, context, parent) {
  PageLook look = PageLook::ForStep(IDC_STEP_ACTIVATE);
  look.body = {1065, 1083};
  SetLook(look);
}

bool RegionPage::OnInitDialog() {
  if (auto* combo = ControlAs<QComboBox>(IDC_COUNTRY)) {
    combo->setFont(State().bodyFont);
    combo->clear();
    for (const RegionEntry& region : kRegionTable)
      combo->addItem(QString::fromUtf8(region.name.data(), static_cast<int>(region.name.size())));
    combo->setCurrentIndex(-1);
  }
  return true;
}

bool RegionPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  if (auto* combo = ControlAs<QComboBox>(IDC_COUNTRY)) {
    const QString name = QString::fromStdString(RegionCodeToName(State().regionCode));
    // The first item that begins with the name, ignoring case.
    const int found = combo->findText(name, Qt::MatchStartsWith);
    combo->setCurrentIndex(found >= 0 ? found : kUnitedStatesItem);
  }
  return true;
}

int RegionPage::OnWizardNext() {
  auto* combo = ControlAs<QComboBox>(IDC_COUNTRY);
  const QString text = combo && combo->currentIndex() >= 0 ? combo->currentText() : QString();
  State().regionCode = RegionNameToCode(text.toStdString());
  return 0;
}

int RegionPage::OnWizardBack() { return State().addPrinter ? 0 : kDialogUpdate; }
