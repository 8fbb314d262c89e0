// A test print server on 127.0.0.1 and the protocol library pointed at it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvrsim/qvrsim.h"

class DeviceLoopbackTest : public ::testing::Test {
 protected:
  // Small enough that the library's 40 s deadline is well under a second.
  static constexpr double kTimingScale = 0.01;

  void TearDown() override;

  // Starts the simulator with `devices`, points the library at it, starts the
  // library and discovers. Fails the test (fatally) when any step fails.
  void StartWith(std::vector<qvrsim::DeviceSetup> devices);

  qvrsim::Simulator sim_;
  std::vector<std::string> foundIds_, foundNames_, foundAddresses_, foundModels_;
  bool libraryStarted_ = false;
};
