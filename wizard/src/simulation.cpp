#include "wizard/simulation.h"

#include <hostnet/fake_host_network.h>
#include <psi/psi.h>
#include <qvrsim/qvrsim.h>

std::unique_ptr<qvrsim::Simulator> StartBuiltInPrintServer(std::string* why) {
  auto simulator = std::make_unique<qvrsim::Simulator>("127.0.0.1", 0);
  PsiSettings settings = PSIGetSettings();
  simulator->setTimingScale(settings.timingScale);
  for (qvrsim::DeviceSetup& device : qvrsim::DemoDevices()) simulator->addDevice(std::move(device));
  if (!simulator->start(why)) return nullptr;
  settings.udpPort = simulator->port();
  settings.broadcastAddress = "127.0.0.1";
  settings.localAddresses = {"127.0.0.1"};
  PSISetSettings(settings);
  return simulator;
}

std::unique_ptr<hostnet::HostNetwork> MakeSimulatedHostNetwork() {
  auto host = std::make_unique<hostnet::FakeHostNetwork>();
  hostnet::AdapterInfo adapter;
  adapter.name = "lo";
  adapter.dhcpEnabled = true;
  adapter.ipAddress = "127.0.0.1";
  adapter.ipMask = "255.0.0.0";
  host->SetAdapters({adapter});
  host->SetConnectionNames({"Loopback"});
  host->SetSwitchResult(true);
  host->SetRenewResult(true);
  return host;
}
