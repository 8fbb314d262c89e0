#include "setup/survey_work.h"

#include <device/device_commands.h>

int SurveyWorker(SetupState& state, std::vector<SurveyEntry>& entries, std::stop_token stop) {
  entries.clear();
  const std::string deviceId = state.selectedDeviceId;
  const int waitMs = static_cast<int>(kSurveyWait.count());
  if (StartSiteSurvey(deviceId, waitMs, stop) != COMMAND_OK) return kSurveyNotStarted;
  for (int pass = 1;; ++pass) {
    if (stop.stop_requested()) return kSurveyNotStarted;
    DeviceConfig read;
    const int result = ReadDeviceConfig(deviceId, read);
    if (result != COMMAND_OK) return result;
    // Checked again: a page that went away has no use for the settings, and
    // the read may have ended only because the exchange was stopped.
    if (stop.stop_requested()) return kSurveyNotStarted;
    state.deviceConfig = std::move(read);
    entries = ParseSurveyList(state.deviceConfig.surveyText);
    if (!entries.empty() || pass == kSurveyPasses) return 0;
    if (StartSiteSurvey(deviceId, waitMs, stop) != COMMAND_OK) return kSurveyNotStarted;
  }
}
