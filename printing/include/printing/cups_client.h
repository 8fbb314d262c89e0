// The CUPS requests the port tool makes, through libcups, to the scheduler
// named by CUPS_SERVER and IPP_PORT (or the system's): the drivers CUPS
// offers, creating, replacing and removing a queue, the default printer, and
// a test page with its job's state.
//
// A CupsClient belongs to the thread that made it (libcups keeps the server,
// the user and the password callback per thread): make it on the worker that
// sends the requests. No request is sent from a window thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "printing/device_id.h"

namespace printing {

// One driver as CUPS lists it (CUPS-Get-PPDs).
struct Driver {
  std::string name;          // ppd-name: "drv:///sample.drv/generpcl.ppd", "everywhere"
  std::string make;          // ppd-make: "HP", "Generic"
  std::string makeAndModel;  // ppd-make-and-model: "HP LaserJet Series PCL 6 CUPS"
  std::string deviceId;      // ppd-device-id, may be empty
};

enum class CupsStatus {
  kOk,
  kNotRunning,        // no scheduler answers at the address
  kNotAuthorized,     // the password was refused or not given
  kRefused,           // the scheduler answered the request with an error
  kNoSuchQueue,
  kNoSuchJob,
};

struct CupsOutcome {
  CupsStatus status = CupsStatus::kOk;
  std::string message;  // for the user: what failed and why ("" when kOk)
  bool ok() const { return status == CupsStatus::kOk; }
};

struct QueueRequest {
  std::string name;        // the queue's name (CheckQueueName)
  std::string deviceUri;   // "socket://...", "lpd://...", ...
  std::string driver;      // a Driver::name
  std::string info;        // printer-info: "HP LaserJet 1020 on PS-1A2B3C port 1"
  std::string location;    // printer-location: "PS-1A2B3C"
};

enum class JobState { kPending, kHeld, kProcessing, kStopped, kCanceled, kAborted, kCompleted };

struct JobStatus {
  JobState state = JobState::kPending;
  std::string reasons;        // job-state-reasons, comma-separated
  std::string printerMessage; // printer-state-message of the queue, when there is one
  bool finished() const {
    return state == JobState::kCanceled || state == JobState::kAborted ||
           state == JobState::kCompleted;
  }
};
// "pending", "processing", "completed", ... as the port tool shows them.
std::string JobStateText(JobState state);

// Asked when the scheduler wants a password: the prompt CUPS gives ("Password
// for alice on localhost?"); nullopt when the user cancels. The password is
// handed to libcups and never kept.
using PasswordPrompt = std::function<std::optional<std::string>(const std::string& prompt)>;

// A queue name CUPS takes: 1 to 127 bytes of printable UTF-8, no blank, '/',
// '#', '\\', '?', '\'', '"' or '@' (CUPS reads "name@host" as a queue on
// another server), not only digits. False with the reason otherwise.
bool CheckQueueName(const std::string& name, std::string* why);

class CupsClient {
 public:
  CupsClient();
  ~CupsClient();
  CupsClient(const CupsClient&) = delete;
  CupsClient& operator=(const CupsClient&) = delete;

  // Without a prompt, a request that needs a password fails with
  // kNotAuthorized. A refused password is asked for again, at most three
  // times per request.
  void SetPasswordPrompt(PasswordPrompt prompt);

  // "localhost:631", "/run/cups/cups.sock", ...: where the requests go.
  std::string Server() const;

  // The drivers whose device ID matches `id` (ppd-device-id), best first as
  // CUPS ranks them; with an empty id, every driver, by make and model. CUPS
  // matches only a driver whose model contains the printer's whole model:
  // when none does, the model is asked for again with its last words left off
  // ("LaserJet 1020", then "LaserJet"), so that a family's driver is found.
  CupsOutcome Drivers(const DeviceId& id, std::vector<Driver>& out);
  CupsOutcome AllDrivers(std::vector<Driver>& out);

  CupsOutcome QueueExists(const std::string& name, bool& exists);
  // Creates or replaces the queue (CUPS-Add-Modify-Printer), enabled and
  // accepting jobs, with printer-error-policy abort-job (a job the printer
  // fails ends as aborted instead of stopping the queue). The name is checked
  // with CheckQueueName first. A queue this call created and could not
  // complete is removed again.
  CupsOutcome AddQueue(const QueueRequest& request);
  CupsOutcome DeleteQueue(const std::string& name);
  CupsOutcome SetDefault(const std::string& name);
  // The current default queue; empty when there is none.
  CupsOutcome DefaultQueue(std::string& name);

  // Prints CUPS's own test page on the queue (as its web interface does).
  CupsOutcome PrintTestPage(const std::string& queue, int& jobId);
  CupsOutcome Job(int jobId, JobStatus& status);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace printing
