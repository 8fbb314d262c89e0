// The device work of the detection and server list pages: plain code over the
// shared state, the device library and the PC's network, run on a worker.
#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "wizard/wizard_state.h"

namespace hostnet {
class HostNetwork;
}

// AdapterErrorSink (setup/setup_state.h) receives the system's text when the
// PC's adapters cannot be read.

// The detection page's worker: switches the PC to DHCP (only when
// `firstTimeSetup` and `switchToDhcp`), renews the leases when an adapter
// still has no address, then searches for print servers. One found: it
// becomes the selected one. 0 when at least one was found, -1 when the search
// failed or found none.
int DetectionWorker(WizardState& state, hostnet::HostNetwork& host, bool switchToDhcp,
                    const AdapterErrorSink& adapterError, std::stop_token stop);

// The server list page's Refresh: searches again and selects nothing, also
// when it finds one print server. 0 on success (none found included), -1
// when the search failed.
int RefreshWorker(WizardState& state, std::stop_token stop);

// The MAC address the list shows for a device ID: "0A4D71" followed by the
// ID from its third character, upper-cased ("GP1a2b3c" gives "0A4D711A2B3C").
std::string MacAddressText(const std::string& deviceId);
