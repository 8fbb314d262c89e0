// Configuration summary page: what the wizard set up, and a Save button that
// keeps it in a small profile file.
#include "pages/summary_page.h"

#include "wizard/device_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <resources/dialog_templates.h>

#include "wizard/file_dialog_service.h"
#include "wizard/list_columns.h"
#include "wizard/property_sheet.h"
#include "wizard/summary_file.h"

namespace {
constexpr int IDC_PRINTERS = 1009;
constexpr int IDC_SAVE = 1049;
constexpr int IDC_NAME = 1042;
constexpr int IDC_ADDRESS = 1048;
constexpr int IDC_MASK = 1041;
constexpr int IDC_SSID = 1104;
constexpr int IDC_SECURITY = 1051;
}  // namespace

SummaryPage::SummaryPage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogSummary, context, parent) {
  PageLook look;
  look.titles = {IDC_TITLE};
  look.boldBody = {1011, 1015, 1016};
  look.body = {1012, 1013, 1014, 1018, 1019, 1041, 1042, 1048, 1050, 1051, 1104};
  look.separator = false;
  SetLook(look);
  if (auto* save = ControlAs<QPushButton>(IDC_SAVE))
    connect(save, &QPushButton::clicked, this, &SummaryPage::OnSave);
}

bool SummaryPage::OnInitDialog() {
  if (QWidget* save = Control(IDC_SAVE)) save->setFont(State().bodyFont);
  if (auto* list = ControlAs<QTreeWidget>(IDC_PRINTERS)) {
    list->setFont(State().bodyFont);
    const int third = list->width() / 3;
    SetReportColumns(list, {{tr("Printer Port"), third - 5},
                            {tr("Printer Name"), third - 10},
                            {tr("Printer Status"), third + 11}});
  }
  return true;
}

bool SummaryPage::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  const DeviceConfig& config = State().deviceConfig;
  auto setText = [this](int id, const std::string& text) {
    if (auto* label = ControlAs<QLabel>(id)) label->setText(ShownDeviceText(text));
  };
  setText(IDC_SSID, config.ssid);
  setText(IDC_ADDRESS, State().selectedAddress);
  setText(IDC_MASK, config.subnetMask);
  setText(IDC_NAME, config.serverName);
  setText(IDC_SECURITY, summary::SecurityModeText(config.securityMode, config.keyLength));
  if (auto* list = ControlAs<QTreeWidget>(IDC_PRINTERS)) FillPrinterRows(list, State());
  return true;
}

int SummaryPage::OnWizardBack() {
  // The add-a-printer path skipped the wireless and address pages.
  return !State().firstTimeSetup && State().addPrinter ? kDialogPrinters : 0;
}

void SummaryPage::OnSave() {
  FileDialogService* dialog = Services().fileDialog;
  if (!dialog) return;
  SaveFileRequest request;
  request.initialPath = QDir::home().filePath(QStringLiteral("Config"));
  request.filters = {tr("ini Files (*.txt)"), tr("All Files (*)")};
  request.defaultSuffix = QStringLiteral("txt");
  request.confirmOverwrite = true;
  std::optional<QString> chosen = dialog->GetSaveFileName(this, request);
  if (!chosen || chosen->isEmpty()) return;
  QString path = *chosen;
  // A name typed without an extension gets the default one.
  if (QFileInfo(path).suffix().isEmpty() && !path.endsWith(QLatin1Char('.')))
    path += QStringLiteral(".txt");
  // Failures are not reported: the record is a convenience for the user.
  // A link someone else put under the chosen name is, though: the user
  // should know why no file appeared, and pick another name.
  if (summary::WriteSummaryFile(QFile::encodeName(path).toStdString(), State().deviceConfig,
                                State().selectedAddress) == summary::SummaryWrite::kForeignLink)
    ShowMessage(PageMessage(tr("The summary was not saved.\n\n%1 is a symbolic link that "
                               "belongs to another user. Choose another name or folder.")
                                .arg(QDir::toNativeSeparators(path)),
                            MessageIcon::Exclamation));
}
