// The port tool on a PC and a print server that meet on a network of their
// own, in network namespaces made for the test: the print server answers on
// its own address (10.99.0.2) and takes jobs there; the PC (10.99.0.1) runs
// its own CUPS scheduler and the real port tool, which finds the print server
// by broadcast, sets up the queue and prints a test page across the link.
// Needs root; skipped otherwise.
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <chrono>
#include <gtest/gtest.h>
#include <qvrsim/qvrsim.h>
#include <string>
#include <vector>

#include "netns_support.h"
#include "private_cupsd.h"

namespace {

using hostnet::testing::NamespacePair;
using namespace std::chrono_literals;

// Runs the port tool in the calling thread's namespace and waits for it.
int RunPortTool(const std::vector<std::string>& environment, const std::string& log) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> env;
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    if (FILE* out = std::freopen(log.c_str(), "w", stderr); !out) _exit(126);
    char* argv[] = {const_cast<char*>(TETHERA_PATH), const_cast<char*>("2"),
                    const_cast<char*>("--accept-defaults"), nullptr};
    ::execve(TETHERA_PATH, argv, env.data());
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PortToolOnItsOwnNetwork, shouldPrintATestPageOnAPrintServerAtItsOwnAddress) {
  if (std::string why = printing_test::PrivateCupsd::Missing(); !why.empty()) GTEST_SKIP() << why;
  NamespacePair net;
  if (std::string why = net.Create(); !why.empty()) GTEST_SKIP() << why;
  QTemporaryDir prints;
  ASSERT_TRUE(prints.isValid());

  // The print server, with its standard ports, on its own address; it hears
  // broadcasts on every address of its namespace.
  qvrsim::Simulator printServer("0.0.0.0", qvrsim::kDevicePort);
  qvrsim::DeviceSetup device = qvrsim::DemoDevices().front();  // HP LaserJet 1020 on port 1
  device.ownAddress = "10.99.0.2";
  device.print.rawTcp = device.print.lpd = true;
  const std::string id = device.identifier;
  ASSERT_TRUE(printServer.addDevice(std::move(device)));
  printServer.setPrintFolder(prints.path().toStdString());
  printServer.setTimingScale(0.05);
  std::string why;
  bool started = false;
  ASSERT_TRUE(NamespacePair::RunInside(net.b(), [&] { started = printServer.start(&why); }));
  ASSERT_TRUE(started) << why;
  ASSERT_EQ(printServer.endpoints(id)->address, "10.99.0.2");
  ASSERT_EQ(printServer.endpoints(id)->rawPorts[0], qvrsim::kRawPortBase);

  // The PC: its own scheduler and the port tool, as the wizard starts it.
  printing_test::PrivateCupsd cupsd;
  int status = -1;
  const std::string log = prints.filePath(QStringLiteral("Tethera.log")).toStdString();
  ASSERT_TRUE(NamespacePair::RunInside(net.a(), [&] {
    if (!cupsd.Start()) return;
    status = RunPortTool({"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "QT_QPA_PLATFORM=offscreen",
                          "HOME=" + prints.path().toStdString(), "CUPS_SERVER=" + cupsd.Server(),
                          "SKYVALE_PSI_BROADCAST=10.99.0.255", "SKYVALE_PSI_LOCAL_ADDRESSES=10.99.0.1",
                          "SKYVALE_TIMING_SCALE=0.2", "SKYVALE_PRINT_SERVER=" + id},
                         log);
  }));
  ASSERT_TRUE(cupsd.Running()) << cupsd.Why();
  std::string said;
  if (FILE* f = std::fopen(log.c_str(), "r")) {
    char buffer[4096];
    said.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
    std::fclose(f);
  }
  EXPECT_EQ(status, 0) << said << cupsd.ErrorLogTail();
  ASSERT_TRUE(printServer.waitForPrintedJobs(1, 10s));
  const qvrsim::PrintedJob job = printServer.printedJobs().front();
  EXPECT_EQ(job.device, id);
  EXPECT_EQ(job.port, 1);
  EXPECT_GT(job.bytes, 0u);
  printServer.stop();
}

}  // namespace
