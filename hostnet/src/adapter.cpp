#include "hostnet/adapter.h"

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

}  // namespace hostnet
