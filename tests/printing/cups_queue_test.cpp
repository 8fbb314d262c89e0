// Making, replacing and removing queues and the default printer, checked
// through IPP on the private scheduler.
#include <gtest/gtest.h>

#include <string>

#include "cups_test_support.h"
#include "loopback_printer.h"
#include "printing/driver_choice.h"

namespace printing_test {
namespace {

using printing::CupsClient;
using printing::CupsStatus;
using printing::QueueOutcome;
using printing::Replace;

class CupsQueueTest : public CupsTest {};

TEST_F(CupsQueueTest, CreatesAnEnabledQueueThatAcceptsJobs) {
  LoopbackPrinter printer;
  ASSERT_TRUE(printer.Ready()) << printer.Why();
  CupsClient client;
  const QueueOutcome outcome = printing::CreateQueue(
      client, Plan("PS-TEST-port1", printer.Uri(), printing::kGenericPclDriver), Replace::kAsk);
  ASSERT_TRUE(outcome.cups.ok()) << outcome.cups.message;
  EXPECT_TRUE(outcome.created);
  EXPECT_FALSE(outcome.existed);
  EXPECT_FALSE(outcome.madeDefault);

  auto queue = QueueAttributes("PS-TEST-port1");
  EXPECT_EQ(queue["printer-state"], "idle");
  EXPECT_EQ(queue["printer-is-accepting-jobs"], "true");
  EXPECT_EQ(queue["device-uri"], printer.Uri());
  EXPECT_EQ(queue["printer-info"], "Test printer on PS-TEST, USB port 1");
  EXPECT_EQ(queue["printer-location"], "PS-TEST");
  EXPECT_EQ(queue["printer-make-and-model"], "Generic PCL Laser Printer");
  // A job the printer refuses ends instead of stopping the queue.
  EXPECT_EQ(queue["printer-error-policy"], "abort-job");

  bool exists = false;
  ASSERT_TRUE(client.QueueExists("PS-TEST-port1", exists).ok());
  EXPECT_TRUE(exists);
}

TEST_F(CupsQueueTest, ReplacesAnExistingQueueOnlyWhenTold) {
  struct Case {
    Replace replace;
    bool changed;
  };
  CupsClient client;
  const std::string before = "socket://127.0.0.1:9";
  for (const Case c : {Case{Replace::kAsk, false}, Case{Replace::kNo, false},
                       Case{Replace::kYes, true}}) {
    SCOPED_TRACE(static_cast<int>(c.replace));
    ASSERT_TRUE(client.AddQueue({"Office", before, printing::kGenericPclDriver, "old", "here"}).ok());
    const QueueOutcome outcome = printing::CreateQueue(
        client, Plan("Office", "socket://127.0.0.1:19", printing::kGenericPostScriptDriver),
        c.replace);
    ASSERT_TRUE(outcome.cups.ok()) << outcome.cups.message;
    EXPECT_TRUE(outcome.existed);
    EXPECT_EQ(outcome.created, c.changed);
    auto queue = QueueAttributes("Office");
    EXPECT_EQ(queue["device-uri"], c.changed ? "socket://127.0.0.1:19" : before);
    EXPECT_EQ(queue["printer-make-and-model"],
              c.changed ? "Generic PostScript Printer" : "Generic PCL Laser Printer");
    EXPECT_EQ(queue["printer-info"], c.changed ? "Test printer on PS-TEST, USB port 1" : "old");
  }
}

TEST_F(CupsQueueTest, MakesTheQueueTheDefaultPrinterWhenAsked) {
  CupsClient client;
  std::string name = "unread";
  ASSERT_TRUE(client.DefaultQueue(name).ok());
  EXPECT_EQ(name, "");

  auto plan = Plan("First", "socket://127.0.0.1:9", printing::kGenericPclDriver);
  ASSERT_TRUE(printing::CreateQueue(client, plan, Replace::kAsk).cups.ok());
  plan.queueName = "Second";
  plan.makeDefault = true;
  const QueueOutcome outcome = printing::CreateQueue(client, plan, Replace::kAsk);
  ASSERT_TRUE(outcome.cups.ok()) << outcome.cups.message;
  EXPECT_TRUE(outcome.madeDefault);
  ASSERT_TRUE(client.DefaultQueue(name).ok());
  EXPECT_EQ(name, "Second");

  ASSERT_TRUE(client.SetDefault("First").ok());
  ASSERT_TRUE(client.DefaultQueue(name).ok());
  EXPECT_EQ(name, "First");

  const auto missing = client.SetDefault("Nowhere");
  EXPECT_EQ(missing.status, CupsStatus::kNoSuchQueue) << missing.message;
  EXPECT_NE(missing.message.find("\"Nowhere\""), std::string::npos) << missing.message;
}

TEST_F(CupsQueueTest, RemovesAQueue) {
  CupsClient client;
  ASSERT_TRUE(client.AddQueue({"Gone", "socket://127.0.0.1:9", printing::kGenericPclDriver, "", ""})
                  .ok());
  ASSERT_TRUE(client.DeleteQueue("Gone").ok());
  bool exists = true;
  ASSERT_TRUE(client.QueueExists("Gone", exists).ok());
  EXPECT_FALSE(exists);
  EXPECT_TRUE(QueueAttributes("Gone").empty());

  const auto again = client.DeleteQueue("Gone");
  EXPECT_EQ(again.status, CupsStatus::kNoSuchQueue);
  EXPECT_EQ(again.message.rfind("CUPS did not remove the queue \"Gone\": ", 0), 0u)
      << again.message;
}

// Names at the edge of what CUPS takes: CheckQueueName lets through only
// what CUPS then accepts, and refuses the rest before asking CUPS.
TEST_F(CupsQueueTest, TakesTheNamesCheckQueueNameAllows) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"PS-1A2B3C-port1", true},
      {"Büro_Drucker,2", true},
      {"100%", true},
      {"a:b;c<d>|e", true},
      {std::string(127, 'q'), true},
      {std::string(128, 'q'), false},
      {std::string(64, 'q') + "é" + std::string(62, 'q'), false},  // 128 bytes
      {"Office Printer", false},
      {"a/b", false},
      {"a#b", false},
      {"a?b", false},
      {"a\\b", false},
      {"it's", false},
      {"a\"b", false},
      {"printer@host", false},
      {"4210", false},
      {"tab\there", false},
      {"bad\xff", false},
  };
  CupsClient client;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(printing::CheckQueueName(c.name, &why), c.valid) << why;
    const auto added =
        client.AddQueue({c.name, "socket://127.0.0.1:9", printing::kGenericPclDriver, "", ""});
    bool exists = false;
    ASSERT_TRUE(client.QueueExists(c.name, exists).ok());
    if (c.valid) {
      EXPECT_TRUE(added.ok()) << added.message;
      EXPECT_TRUE(exists);
      EXPECT_EQ(QueueAttributes(c.name)["printer-name"], c.name);
    } else {
      EXPECT_EQ(added.status, CupsStatus::kRefused);
      EXPECT_EQ(added.message, "The queue name \"" + c.name + "\" cannot be used: " + why);
      EXPECT_FALSE(exists);
    }
  }
}

}  // namespace
}  // namespace printing_test
