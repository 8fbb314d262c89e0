#include "setup/verify_work.h"

#include <device/device_commands.h>
#include <hostnet/host_network.h>

#include "setup/address_work.h"

namespace {

void RefreshAdapters(SetupState& state, hostnet::HostNetwork& host, const VerifyNotices& notices,
                     std::stop_token stop) {
  std::string errorText;
  if (!host.RefreshAdapterList(state.adapterList, errorText, stop) && !errorText.empty() &&
      notices.adapterError) {
    notices.adapterError(errorText);
  }
}

void Refused(const VerifyNotices& notices, VerifyCheck check) {
  if (notices.checkFailed) notices.checkFailed(check);
}

}  // namespace

bool SameNetworkAsPC(SetupState& state, hostnet::HostNetwork& host, const VerifyNotices& notices,
                     std::stop_token stop) {
  RefreshAdapters(state, host, notices, stop);
  const auto address = AddressValue(state.deviceConfig.ipAddress);
  const auto mask = AddressValue(state.deviceConfig.subnetMask);
  if (!address || !mask) return false;
  const std::uint32_t network = *address & *mask;
  for (const hostnet::AdapterInfo& adapter : state.adapterList) {
    const auto adapterAddress = AddressValue(adapter.ipAddress);
    const auto adapterMask = AddressValue(adapter.ipMask);
    if (adapterAddress && adapterMask && (*adapterAddress & *adapterMask) == network) return true;
  }
  return false;
}

bool AddressFree(const SetupState& state, hostnet::HostNetwork& host,
                 const VerifyNotices& notices, std::stop_token stop) {
  if (state.deviceConfig.ipAddress == state.selectedAddress) return true;
  switch (host.PingAddress(state.deviceConfig.ipAddress, stop)) {
    case hostnet::PingResult::Reply:
      return false;
    case hostnet::PingResult::CannotOpen:
      if (notices.pingUnavailable) notices.pingUnavailable();
      return true;
    case hostnet::PingResult::NoReply:
      break;
  }
  return true;
}

int VerifyAddress(SetupState& state, hostnet::HostNetwork& host, const VerifyNotices& notices,
                  std::stop_token stop) {
  if (!SameNetworkAsPC(state, host, notices, stop)) {
    // A read cut short by the stop proves nothing about the address.
    if (stop.stop_requested()) return COMMAND_FAILED;
    Refused(notices, VerifyCheck::SameNetwork);
    RefreshAdapters(state, host, notices, stop);
    if (stop.stop_requested()) return COMMAND_FAILED;
    return hostnet::AllAdaptersUseDhcp(state.adapterList) ? kVerifyAddressUnusable
                                                          : kVerifyOutsidePcNetworks;
  }
  if (stop.stop_requested()) return COMMAND_FAILED;
  if (!AddressFree(state, host, notices, stop)) {
    // A ping cut short by the stop proves nothing about the address.
    if (stop.stop_requested()) return COMMAND_FAILED;
    Refused(notices, VerifyCheck::AddressFree);
    return kVerifyAddressUnusable;
  }
  return 0;
}

int VerifyWorker(SetupState& state, hostnet::HostNetwork& host, const VerifyNotices& notices,
                 std::stop_token stop) {
  if (state.wirelessSaved) {
    if (const int checked = VerifyAddress(state, host, notices, stop); checked != 0) return checked;
  }
  if (stop.stop_requested()) return COMMAND_FAILED;
  state.selectedAddress = state.deviceConfig.ipAddress;
  return WriteAddressConfig(state.selectedDeviceId, state.deviceConfig, stop,
                            notices.settingsTaken);
}
