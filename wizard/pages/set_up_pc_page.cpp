// Set up this PC page: the last page; "Yes (Recommended)" starts the port tool
// when the wizard ends.
#include "pages/set_up_pc_page.h"

#include <QLabel>
#include <QRadioButton>
#include <hostnet/host_network.h>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "wizard/port_tool.h"
#include "wizard/property_sheet.h"

namespace {
constexpr int IDC_YES = 1007;
constexpr int IDC_NO = 1008;
constexpr int IDC_HINT = 1012;
constexpr int IDS_CABLE_HINT = 136;
}  // namespace

SetUpPcPage::SetUpPcPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogSetUpPc, context, parent) {
  PageLook look;
  look.titles = {IDC_TITLE};
  look.body = {1011, 1012};
  look.separator = false;
  SetLook(look);
  auto finishText = [this](const QString& text) {
    if (Sheet()) Sheet()->SetFinishText(text);
  };
  if (auto* yes = ControlAs<QRadioButton>(IDC_YES))
    connect(yes, &QRadioButton::clicked, this, [=] { finishText(tr("&Next >")); });
  if (auto* no = ControlAs<QRadioButton>(IDC_NO))
    connect(no, &QRadioButton::clicked, this, [=] { finishText(tr("&Finish")); });
}

bool SetUpPcPage::OnInitDialog() {
  for (int id : {IDC_YES, IDC_NO})
    if (QWidget* w = Control(id)) w->setFont(State().bodyFont);
  if (auto* hint = ControlAs<QLabel>(IDC_HINT)) hint->setText(LoadResourceString(IDS_CABLE_HINT));
  return true;
}

bool SetUpPcPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  const bool yes = State().setUpThisPC;
  if (auto* r = ControlAs<QRadioButton>(IDC_YES)) r->setChecked(yes);
  if (auto* r = ControlAs<QRadioButton>(IDC_NO)) r->setChecked(!yes);
  if (Sheet()) Sheet()->SetFinishText(yes ? tr("&Next >") : tr("&Finish"));
  return true;
}

int SetUpPcPage::OnWizardBack() {
  auto* yes = ControlAs<QRadioButton>(IDC_YES);
  State().setUpThisPC = yes && yes->isChecked();
  return 0;
}

bool SetUpPcPage::OnWizardFinish() {
  // The choice is not stored here; only Back stores it.
  auto* yes = ControlAs<QRadioButton>(IDC_YES);
  if (yes && yes->isChecked()) LaunchPortTool();
  return true;
}

void SetUpPcPage::LaunchPortTool() {
  porttool::ProgramStarter* starter = Services().programs;
  if (!starter) return;
  const int osVersion = Services().host ? Services().host->GetOsVersionCode() : 0;
  // The port tool inherits the environment: it learns which print server is ours.
  qputenv(porttool::kPrintServerVariable, QByteArray::fromStdString(State().selectedDeviceId));
  porttool::LaunchOutcome outcome = porttool::LaunchPortTool(
      *starter, Services().programPath, State().startDirectory, osVersion);
  if (!outcome.message.empty()) {
    ShowMessage(Message{QString::fromUtf8(kApplicationTitle),
                        QString::fromStdString(outcome.message), MessageIcon::None,
                        MessageButtons::Ok});
  }
}
