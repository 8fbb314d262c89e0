// What the user is told when CUPS says no, is not there, or wants a password
// nobody gives; and that nothing half-made is left behind.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cups_test_support.h"
#include "loopback_printer.h"
#include "printing/driver_choice.h"

namespace printing_test {
namespace {

using printing::CupsClient;
using printing::CupsOutcome;
using printing::CupsStatus;

class CupsFailuresTest : public CupsTest {
 protected:
  bool Exists(CupsClient& client, const std::string& queue) {
    bool exists = false;
    EXPECT_TRUE(client.QueueExists(queue, exists).ok());
    return exists;
  }
};

TEST_F(CupsFailuresTest, SaysWhatCupsRefusedAndLeavesNoQueue) {
  struct Case {
    const char* what;
    printing::QueueRequest request;
    std::string startsWith;  // ours
    std::string cupsSays;    // CUPS's own status text
  };
  const Case cases[] = {
      {"a scheme CUPS has no backend for",
       {"BadUri", "nosuch://127.0.0.1/x", printing::kGenericPclDriver, "", ""},
       "CUPS did not accept the device URI \"nosuch://127.0.0.1/x\" for the queue \"BadUri\": ",
       "Bad device-uri scheme \"nosuch\""},
      {"a driver CUPS does not have",
       {"BadDriver", "socket://127.0.0.1:9", "drv:///nosuch.drv/none.ppd", "", ""},
       "CUPS did not accept the driver \"drv:///nosuch.drv/none.ppd\" for the queue "
       "\"BadDriver\": ",
       "PPD"},
  };
  CupsClient client;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CupsOutcome outcome = client.AddQueue(c.request);
    EXPECT_EQ(outcome.status, CupsStatus::kRefused);
    EXPECT_EQ(outcome.message.rfind(c.startsWith, 0), 0u) << outcome.message;
    EXPECT_NE(outcome.message.find(c.cupsSays), std::string::npos) << outcome.message;
    EXPECT_FALSE(Exists(client, c.request.name));
  }
}

TEST_F(CupsFailuresTest, AFailedChangeLeavesTheQueueThatWasThere) {
  CupsClient client;
  ASSERT_TRUE(client
                  .AddQueue({"Kept", "socket://127.0.0.1:9", printing::kGenericPclDriver,
                             "the old printer", "upstairs"})
                  .ok());
  // The new device is taken, the driver is not: the queue is put back whole.
  const CupsOutcome outcome = client.AddQueue(
      {"Kept", "socket://127.0.0.1:10", "drv:///nosuch.drv/none.ppd", "a new printer", "downstairs"});
  EXPECT_EQ(outcome.status, CupsStatus::kRefused);
  EXPECT_TRUE(Exists(client, "Kept"));
  auto kept = QueueAttributes("Kept");
  EXPECT_EQ(kept["printer-make-and-model"], "Generic PCL Laser Printer");
  EXPECT_EQ(kept["device-uri"], "socket://127.0.0.1:9");
  EXPECT_EQ(kept["printer-info"], "the old printer");
  EXPECT_EQ(kept["printer-location"], "upstairs");
}

TEST_F(CupsFailuresTest, AnswersForWhatIsNotThere) {
  CupsClient client;
  printing::JobStatus job;
  const CupsOutcome noJob = client.Job(4210, job);
  EXPECT_EQ(noJob.status, CupsStatus::kNoSuchJob);
  EXPECT_EQ(noJob.message.rfind("CUPS did not give the state of job 4210: ", 0), 0u)
      << noJob.message;

  int jobId = 0;
  const CupsOutcome noQueue = client.PrintTestPage("Nowhere", jobId);
  EXPECT_EQ(noQueue.status, CupsStatus::kNoSuchQueue);
  EXPECT_EQ(noQueue.message.rfind("CUPS did not take the test page for the queue \"Nowhere\": ", 0),
            0u)
      << noQueue.message;
  EXPECT_EQ(jobId, 0);
}

// The port tool keeps its client while the user walks the pages; CUPS may be
// restarted meanwhile (an update, a configuration change).
TEST_F(CupsFailuresTest, KeepsWorkingWhenCupsRestarts) {
  CupsClient client;
  ASSERT_TRUE(
      client.AddQueue({"Before", "socket://127.0.0.1:9", printing::kGenericPclDriver, "", ""}).ok());
  ASSERT_TRUE(cupsd.Restart({})) << cupsd.Why();
  EXPECT_TRUE(Exists(client, "Before"));
  const CupsOutcome added =
      client.AddQueue({"After", "socket://127.0.0.1:9", printing::kGenericPclDriver, "", ""});
  EXPECT_TRUE(added.ok()) << added.message;
}

// Every request, with no scheduler at the address: one message naming it.
TEST(CupsNotRunningTest, SaysCupsIsNotRunningWhereNothingAnswers) {
  LoopbackPrinter off(LoopbackPrinter::Mode::kOff);  // a port that refuses connections
  ASSERT_TRUE(off.Ready()) << off.Why();
  const std::string server = "127.0.0.1:" + std::to_string(off.Port());
  cupsSetServer(server.c_str());
  CupsClient client;
  EXPECT_EQ(client.Server(), server);

  bool exists = false;
  std::string name;
  std::vector<printing::Driver> drivers;
  printing::JobStatus job;
  int jobId = 0;
  const std::vector<std::pair<const char*, std::function<CupsOutcome()>>> requests = {
      {"AllDrivers", [&] { return client.AllDrivers(drivers); }},
      {"Drivers", [&] { return client.Drivers(printing::ParseDeviceId("MFG:HP;MDL:X;"), drivers); }},
      {"QueueExists", [&] { return client.QueueExists("Q", exists); }},
      {"AddQueue",
       [&] { return client.AddQueue({"Q", "socket://127.0.0.1:9", "raw", "", ""}); }},
      {"DeleteQueue", [&] { return client.DeleteQueue("Q"); }},
      {"SetDefault", [&] { return client.SetDefault("Q"); }},
      {"DefaultQueue", [&] { return client.DefaultQueue(name); }},
      {"PrintTestPage", [&] { return client.PrintTestPage("Q", jobId); }},
      {"Job", [&] { return client.Job(1, job); }},
  };
  for (const auto& [what, request] : requests) {
    SCOPED_TRACE(what);
    const CupsOutcome outcome = request();
    EXPECT_EQ(outcome.status, CupsStatus::kNotRunning);
    EXPECT_EQ(outcome.message, "CUPS is not running at " + server);
  }
}

TEST_F(CupsFailuresTest, RefusedAuthorizationChangesNothing) {
  CupsClient client;
  ASSERT_TRUE(
      client.AddQueue({"There", "socket://127.0.0.1:9", printing::kGenericPclDriver, "", ""}).ok());
  ASSERT_TRUE(client.SetDefault("There").ok());
  ASSERT_TRUE(cupsd.Restart({.adminNeedsAuthorization = true})) << cupsd.Why();

  struct Case {
    const char* what;
    std::function<std::optional<std::string>(const std::string&)> prompt;
    std::size_t asked;  // times the prompt is called for one request
  };
  const Case cases[] = {
      {"no prompt", nullptr, 0},
      {"the user cancels", [](const std::string&) { return std::nullopt; }, 1},
      // Asked again after each refusal, as CUPS's own programs ask, but not
      // for ever.
      {"a password CUPS does not take", [](const std::string&) { return "not-the-password"; }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CupsClient asking;
    std::vector<std::string> prompts;
    if (c.prompt) {
      asking.SetPasswordPrompt([&](const std::string& text) {
        prompts.push_back(text);
        return c.prompt(text);
      });
    }
    const CupsOutcome added = asking.AddQueue(
        {"NotMine", "socket://127.0.0.1:9", printing::kGenericPclDriver, "", ""});
    EXPECT_EQ(added.status, CupsStatus::kNotAuthorized);
    EXPECT_EQ(added.message.rfind(
                  "CUPS needs an administrator's password to add the queue \"NotMine\"", 0),
              0u)
        << added.message;
    EXPECT_FALSE(Exists(asking, "NotMine"));
    EXPECT_EQ(prompts.size(), c.asked);
    // CUPS's own question, naming the user it asks for.
    for (const std::string& text : prompts) {
      EXPECT_NE(text.find(std::string("Password for ") + cupsUser()), std::string::npos) << text;
    }
  }

  // The other changes, refused the same way, leave the queue and the default.
  CupsClient cancelling;
  cancelling.SetPasswordPrompt([](const std::string&) { return std::nullopt; });
  EXPECT_EQ(cancelling.DeleteQueue("There").status, CupsStatus::kNotAuthorized);
  EXPECT_EQ(cancelling.SetDefault("Other").status, CupsStatus::kNotAuthorized);
  EXPECT_TRUE(Exists(cancelling, "There"));
  // Reading needs no password.
  std::string name;
  ASSERT_TRUE(cancelling.DefaultQueue(name).ok());
  EXPECT_EQ(name, "There");
}

}  // namespace
}  // namespace printing_test
