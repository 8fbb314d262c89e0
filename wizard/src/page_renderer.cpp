#include "wizard/page_renderer.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <resources/pictures.h>

#include "wizard/file_dialog_service.h"
#include "wizard/message_service.h"
#include "wizard/pending_device_work.h"
#include "wizard/process_launcher.h"
#include "wizard/property_page.h"
#include "wizard/property_sheet.h"
#include "wizard/wizard_sheet_builder.h"

void FillSampleState(WizardState& state) {
  state.deviceConfig.serverName = "PS-1A2B3C";
  state.deviceConfig.ssid = "Home Network";
  state.deviceConfig.securityMode = kSecurityWpaPsk;
  state.deviceConfig.keyLength = 32;
  state.deviceConfig.subnetMask = "255.255.255.0";
  state.deviceConfig.ipAddress = "192.168.1.120";
  state.selectedAddress = "192.168.1.120";
  state.selectedDeviceId = "GP1A2B3C";
  state.printerModel = {"HP LaserJet 1020", "None"};
  state.printerStatus = {"Ready", ""};
  state.foundIds = {"GP1A2B3C", "GP4D5E6F"};
  state.foundNames = {"PS-1A2B3C", "PS-4D5E6F"};
  state.foundAddresses = {"192.168.1.120", "192.168.1.121"};
  state.foundModels = {"QVR4210", "QVR4210"};
}

QStringList RenderPages(WizardState& state, const QString& dir, QString* error) {
  QDir out(dir);
  if (!out.exists() && !QDir().mkpath(dir)) {
    if (error) *error = QStringLiteral("cannot create %1").arg(dir);
    return {};
  }
  RecordingMessageService messages;
  FixedFileDialogService fileDialog;
  RecordingStarter programs;
  UnavailableDeviceWork work;
  WizardServices services;
  services.messages = &messages;
  services.fileDialog = &fileDialog;
  services.programs = &programs;
  services.deviceWork = &work;
  auto sheet = BuildWizardSheet(WizardContext{state, services});
  sheet->SetHeaderBitmap(WizardBitmap(kBitmapBannerSmall));
  sheet->show();
  QStringList written;
  for (int i = 0; i < sheet->GetPageCount(); ++i) {
    sheet->SetActivePage(i);
    QApplication::processEvents();
    CPropertyPageEx* page = sheet->GetPage(i);
    const QString name = QStringLiteral("%1-%2-%3.png")
                             .arg(i, 2, 10, QLatin1Char('0'))
                             .arg(page->DialogId())
                             .arg(QString::fromUtf8(page->metaObject()->className()));
    const QString path = out.filePath(name);
    if (!sheet->grab().save(path)) {
      if (error) *error = QStringLiteral("cannot write %1").arg(path);
      return {};
    }
    written << path;
  }
  sheet->hide();
  return written;
}
