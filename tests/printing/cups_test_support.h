// What the CUPS tests share: a private scheduler per test, pointed at from
// the test's thread, and a look at a queue through IPP that does not go
// through the code under test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "printing/cups_client.h"
#include "printing/queue_setup.h"
#include "private_cupsd.h"

namespace printing_test {

class CupsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the scheduler with these options (SetUp starts it with none).
  void StartWith(const PrivateCupsd::Options& options);

  // The queue's attributes as CUPS gives them (Get-Printer-Attributes), each
  // value as text, several values joined with ','; empty when there is no
  // such queue.
  std::map<std::string, std::string> QueueAttributes(const std::string& queue);

  // A plan for a queue on `uri` with a driver by name.
  static printing::QueuePlan Plan(const std::string& queue, const std::string& uri,
                                  const std::string& driver);

  PrivateCupsd cupsd;
};

}  // namespace printing_test
