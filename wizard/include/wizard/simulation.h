// `skyvale --simulate`: the wizard against a built-in test print server on
// loopback, so anyone can try it without the device. Nothing leaves this
// machine: the protocol library sends only to 127.0.0.1 from 127.0.0.1, and
// the PC's own network is replaced by a stand-in that changes nothing.
#pragma once

#include <memory>
#include <string>

namespace qvrsim {
class Simulator;
}
namespace hostnet {
class HostNetwork;
}

// Starts the demo print servers on 127.0.0.1 with a port the system picks,
// at the protocol library's timing scale, and points the protocol library at
// them (udpPort, broadcastAddress 127.0.0.1, localAddresses {127.0.0.1}).
// Null with the reason in *why when the simulator cannot start; the library's
// settings are then unchanged.
std::unique_ptr<qvrsim::Simulator> StartBuiltInPrintServer(std::string* why);

// The PC's network while simulating: one loopback adapter on DHCP, switches
// and lease renewals that succeed without doing anything, no host answering.
std::unique_ptr<hostnet::HostNetwork> MakeSimulatedHostNetwork();
