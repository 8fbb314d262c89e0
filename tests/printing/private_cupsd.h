// A CUPS scheduler of a test's own: `cupsd -f` on a free 127.0.0.1 port with
// its configuration, spool, cache, state and logs in a temporary folder, and
// the system's backends, filters and drivers. The machine's own CUPS is never
// asked or changed; two tests may each run one at the same time.
//
//   if (std::string why = PrivateCupsd::Missing(); !why.empty()) GTEST_SKIP() << why;
//   PrivateCupsd cupsd;
//   ASSERT_TRUE(cupsd.Start()) << cupsd.Why();
//   cupsd.UseOnThisThread();            // libcups on this thread, and CUPS_SERVER
//   printing::CupsClient client;        // now talks to it
//   ...                                 // cupsd.ErrorLog() when something fails
//
// The scheduler is stopped (by its process id) and its folder removed when
// the object goes; SKYVALE_KEEP_CUPSD=1 keeps the folder to look at. A test
// process that is killed takes its scheduler with it (it is told to end when
// the thread that started it ends: start it from the test's own thread).
//
// As root the scheduler runs its filters and backends as "lp"; as an ordinary
// user it runs everything as that user. Either way the test's user may add,
// change and remove queues without a password, unless the options say that
// administration needs a user who is not us.
#pragma once

#include <string>
#include <sys/types.h>

namespace printing_test {

// The user a private scheduler wants for administration when told to: one
// that does not exist.
inline constexpr const char* kPrivateCupsdAdminUser = "skyvale-cups-admin";

struct PrivateCupsdOptions {
  // Adding, changing and removing queues and setting the default need Basic
  // authentication as kPrivateCupsdAdminUser: every attempt is refused, with
  // or without a password (for the paths where authorization fails).
  // Everything else stays open.
  bool adminNeedsAuthorization = false;
};

class PrivateCupsd {
 public:
  using Options = PrivateCupsdOptions;
  static constexpr const char* kAdminUser = kPrivateCupsdAdminUser;

  // Why a private scheduler cannot run on this machine ("cupsd is not
  // installed ..."), empty when it can. Tests skip on a non-empty answer and
  // treat a failing Start() as a failure.
  static std::string Missing();

  PrivateCupsd();
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  // Makes the folder, picks a free port, starts cupsd and waits until it
  // answers IPP requests. False with Why() otherwise (the end of its error
  // log included).
  bool Start(const Options& options = {});
  // Stops it and starts it again with other options, on the same port and in
  // the same folder: the queues made so far stay.
  bool Restart(const Options& options);
  // Stops the scheduler (SIGTERM, then SIGKILL if it does not end). Start()
  // after Stop() makes a new folder.
  void Stop();

  bool Running() const { return pid_ > 0; }
  const std::string& Why() const { return why_; }

  // "127.0.0.1:PORT", as CUPS_SERVER takes it.
  std::string Server() const;
  int Port() const { return port_; }

  // The temporary folder and the scheduler's folders in it.
  const std::string& Folder() const { return folder_; }
  std::string ServerRoot() const { return folder_ + "/conf"; }  // cupsd.conf, printers.conf, ppd/
  std::string SpoolDir() const { return folder_ + "/spool"; }
  std::string LogDir() const { return folder_ + "/log"; }

  // The scheduler's error_log (LogLevel debug) as it is now.
  std::string ErrorLog() const;
  // The last `lines` lines of it, for failure messages.
  std::string ErrorLogTail(int lines = 30) const;

  // Points libcups on the calling thread at this scheduler (cupsSetServer)
  // and sets CUPS_SERVER for threads and processes started afterwards.
  void UseOnThisThread() const;

 private:
  bool WriteConfiguration(const Options& options) const;
  bool MakeServerBin() const;
  bool Launch();
  bool WaitUntilAnswering();
  void Terminate();

  std::string folder_;
  std::string why_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace printing_test
