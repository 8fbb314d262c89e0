// The whole of setting up a queue for one port of a print server, as the port
// tool walks it page by page and `skyvale-cli add-queue` runs it at once.
#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "printing/cups_client.h"
#include "printing/driver_choice.h"
#include "printing/print_ports.h"
#include "printing/print_server_lookup.h"

namespace printing {

// "PS-1A2B3C-port1": the print server's name and the port, with the
// characters CUPS refuses replaced by '-'; "Printer-port1" for an empty name.
std::string DefaultQueueName(const std::string& serverName, int usbPort);
// "HP LaserJet 1020 on PS-1A2B3C, USB port 1"
std::string QueueInfo(const PrinterOnPort& printer, const std::string& serverName);

// The URI to use from the probe's answers when the user names none: the first
// that answered, preferring AppSocket, then LPD, then IPP (the print server's
// own order of reliability); empty when none answered.
std::string PreferredUri(const std::vector<ProbeAnswer>& answers);
bool AnsweredIpp(const std::vector<ProbeAnswer>& answers);

struct QueuePlan {
  std::string queueName;
  std::string deviceUri;
  DriverChoice driver;
  std::string info;
  std::string location;
  bool makeDefault = false;
};

// What to do about a queue of the same name: ask before replacing it.
enum class Replace { kAsk, kYes, kNo };

struct QueueOutcome {
  CupsOutcome cups;
  bool existed = false;     // a queue of that name was there (kNo and kAsk left it,
                            // kYes replaced it: then `created` is true as well)
  bool created = false;
  bool madeDefault = false;
};

// Creates the queue of `plan` on `client` (and makes it the default when
// asked). A queue of the same name is replaced only with kYes; with kAsk the
// outcome says `existed` and nothing is changed.
QueueOutcome CreateQueue(CupsClient& client, const QueuePlan& plan, Replace replace);

// Follows a job until it finishes or `stop` is requested, calling `seen` on
// every change of state (from the caller's worker), each poll 500 ms apart
// (nominal). The last state seen is returned in `status`.
CupsOutcome FollowJob(CupsClient& client, int jobId, JobStatus& status,
                      const std::function<void(const JobStatus&)>& seen,
                      std::stop_token stop = {});

}  // namespace printing
