#include "loopback_fixture.h"

#include "device/device_commands.h"
#include "psi/psi.h"

void DeviceLoopbackTest::StartWith(std::vector<qvrsim::DeviceSetup> devices) {
  sim_.setTimingScale(kTimingScale);
  for (auto& d : devices) ASSERT_TRUE(sim_.addDevice(std::move(d)));
  std::string error;
  ASSERT_TRUE(sim_.start(&error)) << error;

  PsiSettings settings;
  settings.udpPort = sim_.port();
  settings.broadcastAddress = "127.0.0.1";
  settings.localAddresses = {"127.0.0.1"};
  settings.timingScale = kTimingScale;
  PSISetSettings(settings);
  ASSERT_EQ(PSIInit(TRANSPORT_IP, 20), 0);
  libraryStarted_ = true;

  ASSERT_TRUE(ListPrintServers(foundIds_, foundNames_, foundAddresses_, foundModels_));
}

void DeviceLoopbackTest::TearDown() {
  if (libraryStarted_) PSICleanup();
  sim_.stop();
}
