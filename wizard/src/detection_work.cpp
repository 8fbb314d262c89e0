#include "wizard/detection_work.h"

#include <algorithm>
#include <cctype>

#include <device/device_commands.h>
#include <hostnet/host_network.h>

namespace {

bool Search(WizardState& state) {
  return ListPrintServers(state.foundIds, state.foundNames, state.foundAddresses,
                          state.foundModels);
}

}  // namespace

int DetectionWorker(WizardState& state, hostnet::HostNetwork& host, bool switchToDhcp,
                    const AdapterErrorSink& adapterError, std::stop_token stop) {
  if (state.firstTimeSetup && switchToDhcp) host.SwitchConnectionsToDhcp(stop);
  if (stop.stop_requested()) return -1;

  std::string errorText;
  // nmcli may take seconds: the read ends early when the page goes away.
  const bool anyWithoutAddress =
      hostnet::AnyAdapterWithoutAddress(host, state.adapterList, errorText, stop);
  if (stop.stop_requested()) return -1;
  if (!errorText.empty() && adapterError) adapterError(errorText);
  if (anyWithoutAddress) host.RenewAllLeases(stop);
  if (stop.stop_requested()) return -1;

  if (!Search(state) || stop.stop_requested()) return -1;
  if (state.foundIds.empty()) return -1;
  if (state.foundIds.size() == 1) {
    state.selectedDeviceId = state.foundIds[0];
    state.selectedAddress = state.foundAddresses[0];
  }
  return 0;
}

int RefreshWorker(WizardState& state, std::stop_token stop) {
  if (!Search(state) || stop.stop_requested()) return -1;
  return 0;
}

std::string MacAddressText(const std::string& deviceId) {
  std::string text = "0A4D71" + (deviceId.size() > 2 ? deviceId.substr(2) : std::string());
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}
