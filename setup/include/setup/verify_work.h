// The verification page's worker, which skyvale-cli shares: checks the
// address chosen on the address page against the PC's networks and against
// hosts already using it, then writes the address settings. Plain code over
// the setup state, the device library and the PC's network; run on a worker.
#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "setup/setup_state.h"

namespace hostnet {
class HostNetwork;
}

// Exit codes of VerifyWorker besides 0 and the write's CommandResult.
inline constexpr int kVerifyAddressUnusable = -100;    // taken, or outside every network on DHCP
inline constexpr int kVerifyOutsidePcNetworks = -200;  // outside, while some adapter is fixed

// The check an address failed.
enum class VerifyCheck {
  SameNetwork,  // not in the network of any of the PC's adapters
  AddressFree,  // another host answers at it
};

// What the worker has to tell the user on its way; all may be called on the worker.
struct VerifyNotices {
  // The PC's adapters could not be read: the system's text (information icon).
  AdapterErrorSink adapterError;
  // No ICMP socket could be opened (the address then counts as free).
  std::function<void()> pingUnavailable;
  // Which check refused the address (the codes alone cannot tell a taken
  // address from one outside every network while all adapters use DHCP).
  std::function<void(VerifyCheck)> checkFailed;
  // The print server took the address settings; they are stored on it even
  // when applying them fails afterwards.
  std::function<void()> settingsTaken;
};

// Reads the PC's adapters into `state.adapterList` and tells whether the
// network of `ipAddress`/`subnetMask` is the network of one adapter's first
// address and mask. An empty list, or an address or mask that is no address
// text, fails. `stop` ends the adapter read early (the list is then empty).
bool SameNetworkAsPC(SetupState& state, hostnet::HostNetwork& host, const VerifyNotices& notices,
                     std::stop_token stop = {});

// True when no other host uses `ipAddress`: it is the print server's own
// current address (`selectedAddress`, compared as text, no ping), or a ping
// gets no answer, or no ping can be sent at all (after telling the user).
// A stop request ends the ping early (true, and the caller looks at `stop`).
bool AddressFree(const SetupState& state, hostnet::HostNetwork& host,
                 const VerifyNotices& notices, std::stop_token stop = {});

// The checks alone, which write nothing: SameNetworkAsPC (failed: the
// adapters are read again and the result is kVerifyAddressUnusable when all
// of them take their address from DHCP, none included, else
// kVerifyOutsidePcNetworks), then AddressFree (failed:
// kVerifyAddressUnusable). 0 when both pass; -1 when `stop` was requested
// (the adapter reads and the ping take it and end early).
int VerifyAddress(SetupState& state, hostnet::HostNetwork& host, const VerifyNotices& notices,
                  std::stop_token stop);

// The whole check and write. With `wirelessSaved`, VerifyAddress; a failure
// ends the work and nothing is written. Then `selectedAddress` = `ipAddress`
// and the result of WriteAddressConfig, which calls `notices.settingsTaken`
// once the print server took the settings. A stop request between steps gives
// -1 and writes nothing more.
int VerifyWorker(SetupState& state, hostnet::HostNetwork& host, const VerifyNotices& notices,
                 std::stop_token stop);
