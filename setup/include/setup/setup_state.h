// SetupState: what the device work of setting up a print server shares from
// one step to the next: the print server it talks to, its settings, and what
// the save and verification steps found out. The wizard's WizardState holds
// it together with its look; skyvale-cli keeps one per print server.
//
// No lock: the steps run one at a time, and the owner reads what a step left
// only after the step has ended.
#pragma once

#include <functional>
#include <string>

#include "device/device_config.h"
#include "hostnet/adapter.h"

struct SetupState {
  std::string selectedDeviceId;          // key of every device command
  DeviceConfig deviceConfig;             // settings of the selected print server
  int regionCode = kFallbackRegionCode;  // region chosen (start-up sets 10, United States)
  std::string selectedAddress;  // IPv4 address text of the selected print server, as last known
  bool wirelessSaved = false;   // the wireless settings were written and the link came up
  bool addressPending = false;  // saved, but no address yet while a DHCP server was seen
  hostnet::AdapterList adapterList;  // the PC's adapters as last read
};

// Receives the system's text when the PC's adapters cannot be read (the
// wizard shows it with the information icon). May be called on a worker.
using AdapterErrorSink = std::function<void(const std::string& errorText)>;
