// CUPS's test page on a queue, followed to its end, as the port tool's last
// page shows it: printed through the real filters to a loopback printer,
// broken off by the printer, or waiting for a printer that is off.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <chrono>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

#include "cups_test_support.h"
#include "loopback_printer.h"
#include "printing/driver_choice.h"

namespace printing_test {
namespace {

using printing::CupsClient;
using printing::CupsOutcome;
using printing::JobState;
using printing::JobStatus;
using printing::Replace;

// Bounds against a hanging test, never timings.
constexpr std::chrono::seconds kBound{120};

class CupsJobTest : public CupsTest {};

TEST_F(CupsJobTest, PrintsTheTestPageThroughTheDriverToThePrinter) {
  LoopbackPrinter printer;
  ASSERT_TRUE(printer.Ready()) << printer.Why();
  CupsClient client;
  ASSERT_TRUE(printing::CreateQueue(client, Plan("Page", printer.Uri(), printing::kGenericPclDriver),
                                    Replace::kAsk)
                  .cups.ok());

  int jobId = 0;
  const CupsOutcome sent = client.PrintTestPage("Page", jobId);
  ASSERT_TRUE(sent.ok()) << sent.message;
  ASSERT_GT(jobId, 0);

  std::vector<JobStatus> seen;
  JobStatus last;
  const CupsOutcome followed = printing::FollowJob(
      client, jobId, last, [&](const JobStatus& s) { seen.push_back(s); });
  ASSERT_TRUE(followed.ok()) << followed.message;
  EXPECT_EQ(last.state, JobState::kCompleted) << last.reasons << " / " << last.printerMessage;
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().state, JobState::kCompleted);
  // Each call reports a change.
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_FALSE(seen[i].state == seen[i - 1].state && seen[i].reasons == seen[i - 1].reasons &&
                 seen[i].printerMessage == seen[i - 1].printerMessage);
  }
  EXPECT_EQ(printing::JobStateText(last.state), "completed");

  // The page went through CUPS's filters and the generic PCL driver: PCL
  // starts with a printer reset, and a rasterized page is large.
  ASSERT_TRUE(printer.WaitForConnectionsEnded(1, kBound));
  const std::string data = printer.Received();
  EXPECT_EQ(data.substr(0, 2), "\x1b" "E");
  EXPECT_GT(data.size(), 10000u);

  // CUPS named the job as its web interface does.
  EXPECT_NE(cupsd.ErrorLog().find("argv[3]=\"Test Page\""), std::string::npos);
}

TEST_F(CupsJobTest, ReportsAJobThePrinterBrokeOff) {
  LoopbackPrinter printer(LoopbackPrinter::Mode::kReset);
  ASSERT_TRUE(printer.Ready()) << printer.Why();
  CupsClient client;
  // A raw queue takes the job as it is, without the filters' seconds of work.
  ASSERT_TRUE(printing::CreateQueue(client, Plan("Breaking", printer.Uri(), "raw"), Replace::kAsk)
                  .cups.ok());
  // The test page would fit in the sockets' buffers before the printer
  // breaks off (and end as completed): a job that cannot.
  const std::string file = cupsd.Folder() + "/large-job";
  {
    std::ofstream out(file, std::ios::binary);
    out << std::string(kLargerThanSocketBuffers, 'x');
  }
  const int jobId = cupsPrintFile2(CUPS_HTTP_DEFAULT, "Breaking", file.c_str(), "Large job", 0,
                                   nullptr);
  ASSERT_GT(jobId, 0) << cupsLastErrorString();

  JobStatus last;
  const CupsOutcome followed = printing::FollowJob(client, jobId, last, nullptr);
  ASSERT_TRUE(followed.ok()) << followed.message;
  EXPECT_EQ(last.state, JobState::kAborted) << printing::JobStateText(last.state);
  EXPECT_TRUE(last.finished());
  // CUPS keeps the reason it gave when it stopped the job
  // ("processing-to-stop-point"), and the backend's last words.
  EXPECT_FALSE(last.reasons.empty());
  EXPECT_NE(last.printerMessage.find("Unable to write print data"), std::string::npos)
      << last.printerMessage;
  EXPECT_EQ(printer.ConnectionsEnded(), 1);

  // The queue is not stopped (printer-error-policy abort-job): it takes the
  // next job.
  auto queue = QueueAttributes("Breaking");
  EXPECT_NE(queue["printer-state"], "stopped");
  EXPECT_EQ(queue["printer-is-accepting-jobs"], "true");
}

TEST_F(CupsJobTest, ReportsATestPageForAPrinterThatIsOff) {
  LoopbackPrinter printer(LoopbackPrinter::Mode::kOff);
  ASSERT_TRUE(printer.Ready()) << printer.Why();
  CupsClient client;
  // The backend gives up after its first retry instead of a week of them.
  ASSERT_TRUE(printing::CreateQueue(client, Plan("Off", printer.Uri() + "/?contimeout=1", "raw"),
                                    Replace::kAsk)
                  .cups.ok());
  int jobId = 0;
  ASSERT_TRUE(client.PrintTestPage("Off", jobId).ok());
  JobStatus last;
  const CupsOutcome followed = printing::FollowJob(client, jobId, last, nullptr);
  ASSERT_TRUE(followed.ok()) << followed.message;
  EXPECT_EQ(last.state, JobState::kAborted) << printing::JobStateText(last.state);
  EXPECT_EQ(last.printerMessage, "The printer is not responding.");
}

TEST_F(CupsJobTest, StopsFollowingWhenAsked) {
  // The printer is off: CUPS's backend keeps trying to connect.
  LoopbackPrinter printer(LoopbackPrinter::Mode::kOff);
  ASSERT_TRUE(printer.Ready()) << printer.Why();
  CupsClient client;
  ASSERT_TRUE(
      printing::CreateQueue(client, Plan("Waiting", printer.Uri(), "raw"), Replace::kAsk)
          .cups.ok());
  int jobId = 0;
  ASSERT_TRUE(client.PrintTestPage("Waiting", jobId).ok());

  std::stop_source stop;
  int calls = 0;
  JobStatus last;
  const CupsOutcome followed = printing::FollowJob(
      client, jobId, last,
      [&](const JobStatus&) {
        ++calls;
        stop.request_stop();
      },
      stop.get_token());
  EXPECT_TRUE(followed.ok()) << followed.message;
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(last.finished());

  // And the job can still be asked about and is left to CUPS.
  JobStatus now;
  ASSERT_TRUE(client.Job(jobId, now).ok());
  EXPECT_FALSE(now.finished());
}

}  // namespace
}  // namespace printing_test
