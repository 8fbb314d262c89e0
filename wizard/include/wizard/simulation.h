// `skyvale --simulate`: the wizard against a built-in test print server on
// loopback, so anyone can try it without the device. Nothing leaves this
// machine: the protocol library sends only to 127.0.0.1 from 127.0.0.1, and
// the PC's own network is replaced by a stand-in that changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qvrsim {
class Simulator;
}
namespace hostnet {
class HostNetwork;
}

// What a simulated run offers, so that each branch of the wizard can be seen.
struct SimulationOptions {
  // How many demo print servers answer (at most all three): 1 skips the list
  // page. The third has a ten-byte identifier.
  int servers = 3;
  // The PC's stand-in adapter has a fixed address, so the wizard asks
  // whether to switch to DHCP (the answer changes nothing here).
  bool fixedAddress = false;
  // Failure branches to walk (--fault): the wireless link never comes up
  // ("link"), no DHCP server answers ("no-dhcp"), the DHCP server offers
  // an address another host answers at ("address-taken"), the print server
  // refuses every write ("refuse-writes").
  bool linkNeverUp = false;
  bool noDhcpServer = false;
  bool addressTaken = false;
  bool refuseWrites = false;
  // Where the print servers save the print jobs they take; empty: jobs are
  // taken and logged but not kept.
  std::string printDir{};
};

// The simulated PC's adapter and the address another (simulated) host holds.
inline constexpr const char* kSimulatedPcAddress = "192.168.1.10";
inline constexpr const char* kSimulatedTakenAddress = "192.168.1.77";

// Sets the failure named on the command line; false for an unknown name.
bool SetSimulatedFault(SimulationOptions& options, const std::string& name);

// The LPD port of the simulated print servers: 515 as root, otherwise this
// one (an ordinary user cannot listen below 1024).
inline constexpr std::uint16_t kSimulatedUserLpdPort = 5515;
std::uint16_t SimulatedLpdPort();
// Their print ports as SKYVALE_PRINT_PORTS gives them to the port tool:
// "socket=9100,lpd=515".
std::string SimulatedPrintPorts();

// Starts the demo print servers on 127.0.0.1 with a port the system picks,
// at the protocol library's timing scale, and points the protocol library at
// them (udpPort, broadcastAddress 127.0.0.1, localAddresses {127.0.0.1}).
// Each answers from an address of its own in 127.0.0.0/8 and takes print jobs
// there (raw TCP 9100 and 9101, LPD), saving them in options.printDir. The
// same settings go into this process's environment (SKYVALE_PSI_PORT,
// SKYVALE_PSI_BROADCAST, SKYVALE_PSI_LOCAL_ADDRESSES, SKYVALE_PRINT_PORTS),
// so that the port tool started from here finds the same print servers.
// Null with the reason in *why when the simulator cannot start; the library's
// settings are then unchanged.
std::unique_ptr<qvrsim::Simulator> StartBuiltInPrintServer(const SimulationOptions& options,
                                                           std::string* why);

// The PC's network while simulating: one adapter in the demo print servers'
// network (192.168.1.10/24, on DHCP unless `options.fixedAddress`), switches
// and lease renewals that succeed without doing anything, and only the taken
// address answering ping. This machine's adapters are never touched.
std::unique_ptr<hostnet::HostNetwork> MakeSimulatedHostNetwork(const SimulationOptions& options = {});
