#include "wizard/simulation.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <hostnet/fake_host_network.h>
#include <psi/psi.h>
#include <qvrsim/qvrsim.h>

std::unique_ptr<qvrsim::Simulator> StartBuiltInPrintServer(const SimulationOptions& options,
                                                           std::string* why) {
  auto simulator = std::make_unique<qvrsim::Simulator>("127.0.0.1", 0);
  PsiSettings settings = PSIGetSettings();
  simulator->setTimingScale(settings.timingScale);
  std::vector<qvrsim::DeviceSetup> devices = qvrsim::DemoDevices();
  const auto wanted = static_cast<std::size_t>(std::max(1, options.servers));
  if (devices.size() > wanted) devices.resize(wanted);
  for (qvrsim::DeviceSetup& device : devices) {
    device.faults.linkNeverUp = options.linkNeverUp;
    device.faults.noDhcpServer = options.noDhcpServer;
    device.faults.refuseWrites = options.refuseWrites;
    if (options.addressTaken) {
      device.faults.addressTaken = true;
      device.faults.takenAddress = kSimulatedTakenAddress;
    }
    device.print.rawTcp = true;
    device.print.lpd = true;
    device.print.lpdPort = SimulatedLpdPort();
    simulator->addDevice(std::move(device));
  }
  // Each print server answers from an address of its own on loopback and takes
  // print jobs there, so the port tool finds its print ports where it heard it.
  if (!simulator->giveDevicesLoopbackAddresses(why)) return nullptr;
  simulator->setPrintFolder(options.printDir);
  if (!simulator->start(why)) return nullptr;
  settings.udpPort = simulator->port();
  settings.broadcastAddress = "127.0.0.1";
  settings.localAddresses = {"127.0.0.1"};
  PSISetSettings(settings);
  // Programs started from here (the port tool) reach the same print servers.
  ::setenv("SKYVALE_PSI_PORT", std::to_string(settings.udpPort).c_str(), 1);
  ::setenv("SKYVALE_PSI_BROADCAST", "127.0.0.1", 1);
  ::setenv("SKYVALE_PSI_LOCAL_ADDRESSES", "127.0.0.1", 1);
  ::setenv("SKYVALE_PRINT_PORTS", SimulatedPrintPorts().c_str(), 1);
  return simulator;
}

std::uint16_t SimulatedLpdPort() {
  // The LPD port is privileged; an ordinary user's simulation takes another.
  return ::geteuid() == 0 ? qvrsim::kLpdPort : kSimulatedUserLpdPort;
}

std::string SimulatedPrintPorts() {
  return "socket=" + std::to_string(qvrsim::kRawPortBase) +
         ",lpd=" + std::to_string(SimulatedLpdPort());
}

std::unique_ptr<hostnet::HostNetwork> MakeSimulatedHostNetwork(const SimulationOptions& options) {
  auto host = std::make_unique<hostnet::FakeHostNetwork>();
  hostnet::AdapterInfo adapter;
  adapter.name = "eth0";
  adapter.dhcpEnabled = !options.fixedAddress;
  adapter.ipAddress = kSimulatedPcAddress;
  adapter.ipMask = "255.255.255.0";
  host->SetAdapters({adapter});
  host->SetConnectionNames({"Loopback"});
  host->SetSwitchResult(true);
  host->SetRenewResult(true);
  if (options.addressTaken) host->SetPingResult(kSimulatedTakenAddress, hostnet::PingResult::Reply);
  return host;
}

bool SetSimulatedFault(SimulationOptions& options, const std::string& name) {
  if (name == "link") options.linkNeverUp = true;
  else if (name == "no-dhcp") options.noDhcpServer = true;
  else if (name == "address-taken") options.addressTaken = true;
  else if (name == "refuse-writes") options.refuseWrites = true;
  else return false;
  return true;
}
