#include "setup/save_work.h"

#include <utility>

#include <device/device_commands.h>
#include <hostnet/host_network.h>

namespace {

// Asks for the link until the print server reports "connect ready".
bool WaitForLink(const std::string& deviceId, std::stop_token stop, const SaveObserver& observer) {
  for (int question = 0; question < kLinkQuestions; ++question) {
    if (observer) observer(SaveStep::WaitingForLink, question + 1);
    if (QueryConnectReady(deviceId)) return true;
    if (!PauseScaled(kLinkPollPause, stop)) return false;
  }
  return false;
}

}  // namespace

int SaveWorker(SetupState& state, hostnet::HostNetwork* host, std::stop_token stop,
               const SaveObserver& observer) {
  const std::string deviceId = state.selectedDeviceId;

  if (observer) observer(SaveStep::Writing, 1);
  const int written = WriteWirelessConfig(deviceId, state.deviceConfig, stop, [&observer] {
    if (observer) observer(SaveStep::Applying, 1);
  });
  if (stop.stop_requested()) return kSaveStopped;
  if (written != COMMAND_OK) return written;

  const bool linked = WaitForLink(deviceId, stop, observer);
  if (stop.stop_requested()) return kSaveStopped;
  if (!linked) return kSaveNoLink;

  // The PC may sit on the network the print server just joined; whether every
  // adapter got a new lease does not change what the print server did.
  if (host) {
    if (observer) observer(SaveStep::RenewingLeases, 1);
    host->RenewAllLeases(stop);
  }
  if (stop.stop_requested()) return kSaveStopped;

  state.addressPending = false;
  int readResult = COMMAND_OK;
  for (int pass = 0; pass < kAddressPasses; ++pass) {
    if (observer) observer(SaveStep::WaitingForAddress, pass + 1);
    if (!PauseScaled(kAddressPassPause, stop)) return kSaveStopped;
    const int surveyed = StartSiteSurvey(deviceId, kAddressSurveyWaitMs, stop);
    if (stop.stop_requested()) return kSaveStopped;
    if (surveyed != COMMAND_OK) return surveyed;
    const int requested = RequestSuggestedAddress(deviceId);
    if (stop.stop_requested()) return kSaveStopped;
    if (requested != COMMAND_OK) return requested;
    if (!PauseScaled(kAddressWait, stop)) return kSaveStopped;

    // A read starts from the defaults; a failed one would leave the wizard
    // with defaults in place of the settings just written, so it is read
    // aside and taken only when it succeeded.
    DeviceConfig read;
    readResult = ReadDeviceConfig(deviceId, read);
    if (stop.stop_requested()) {
      ResetDeviceConfig(read);
      return kSaveStopped;
    }
    if (readResult != COMMAND_OK) {
      ResetDeviceConfig(read);
      return readResult;
    }
    state.deviceConfig = std::move(read);
    ResetDeviceConfig(read);  // the keys that were copied, not moved
    if (state.deviceConfig.ipAddress != kNoAddress) return readResult;
    if (state.deviceConfig.dhcpServerFound) state.addressPending = true;
  }
  return readResult;
}
