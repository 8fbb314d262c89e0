#include "hostnet/adapter.h"

#include "hostnet/host_network.h"

#include <algorithm>

namespace hostnet {

bool AllAdaptersUseDhcp(const AdapterList& adapters) {
  return std::all_of(adapters.begin(), adapters.end(),
                     [](const AdapterInfo& a) { return a.dhcpEnabled; });
}

bool AnyAdapterWithoutAddress(const AdapterList& adapters) {
  return std::any_of(adapters.begin(), adapters.end(),
                     [](const AdapterInfo& a) { return a.ipAddress == "0.0.0.0"; });
}

bool AllAdaptersUseDhcp(HostNetwork& host, AdapterList& adapterList, std::string& errorText,
                        std::stop_token stop) {
  errorText.clear();
  host.RefreshAdapterList(adapterList, errorText, stop);
  return AllAdaptersUseDhcp(adapterList);
}

bool AnyAdapterWithoutAddress(HostNetwork& host, AdapterList& adapterList, std::string& errorText,
                              std::stop_token stop) {
  errorText.clear();
  host.RefreshAdapterList(adapterList, errorText, stop);
  return AnyAdapterWithoutAddress(adapterList);
}

}  // namespace hostnet
