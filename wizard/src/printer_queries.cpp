#include "wizard/printer_queries.h"

#include <string>

#include <device/device_commands.h>
#include <device/svpjlut.h>

namespace {
constexpr int kPorts = 2;
constexpr const char* kNoPrinterModel = "(null)";
constexpr const char* kNoPrinterShown = "None";
}  // namespace

int QueryPrinters(WizardState& state, PrinterQuery& query, PrinterQueryForm form) {
  std::string report;
  if (const int code = query.QueryStatusText(state.selectedDeviceId, report); code != 0) return code;
  for (int port = 1; port <= kPorts; ++port) {
    PrinterInfo info;
    if (const int code = query.GetPrinterModel(state.selectedDeviceId, port, info); code != 0)
      return code;
    const auto slot = static_cast<std::size_t>(port - 1);
    state.printerModel[slot] =
        form == PrinterQueryForm::kFirstTime && info.model == kNoPrinterModel ? kNoPrinterShown
                                                                              : info.model;
    state.printerStatus[slot] = ParsePrinterStatus(port, report);
  }
  return 0;
}

int QueryPrintersAndSettings(WizardState& state, PrinterQuery& query) {
  if (const int code = QueryPrinters(state, query, PrinterQueryForm::kPlain); code != 0) return code;
  if (const int code = StartSiteSurvey(state.selectedDeviceId, 0); code != 0) return code;
  return ReadSelectedSettings(state);
}

int ReadSelectedSettings(WizardState& state) {
  const std::string deviceId = state.selectedDeviceId;
  DeviceConfig read;
  const int code = ReadDeviceConfig(deviceId, read);
  if (code == 0) {
    state.deviceConfig = std::move(read);
    state.settingsReadFrom = deviceId;
  }
  ResetDeviceConfig(read);  // the keys, which were copied rather than moved
  return code;
}

bool SelectedSettingsRead(const WizardState& state) {
  return !state.selectedDeviceId.empty() && state.settingsReadFrom == state.selectedDeviceId;
}
