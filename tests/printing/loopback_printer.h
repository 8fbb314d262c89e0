// A printer's AppSocket port on 127.0.0.1 for tests: a TCP port of its own
// that a queue's "socket://127.0.0.1:PORT" URI points at. It takes every job
// and keeps the bytes (a printer that prints), breaks the connection once a
// job has started to arrive (a printer that fails in the middle of a job), or
// refuses to connect at all (a printer that is off; the port stays ours, so
// nothing else can answer on it while the test runs).
//
// A broken connection is noticed by CUPS's socket backend only while it
// still has data to write: a job that fits in the sockets' buffers (a few
// MB, the test page for one) has all been written before the break and ends
// as completed. Tests of a job that fails send more than that (see
// kLargerThanSocketBuffers). For a small job that must fail, point the queue
// at a kOff printer with a connect time-out, "socket://127.0.0.1:PORT/?contimeout=1":
// the backend gives up after its first retry (about 5 s) and the job ends
// aborted, "The printer is not responding.". Without the option it retries
// for a week.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace printing_test {

// A job at least this large cannot be taken whole by the kernel's buffers on
// a kReset connection, so its sender sees the break.
inline constexpr std::size_t kLargerThanSocketBuffers = 16u << 20;

class LoopbackPrinter {
 public:
  enum class Mode {
    kTake,   // read each connection to its end, keep the bytes, then close
    kReset,  // read the first bytes of each connection, then reset it
    kOff,    // bound but not listening: every connection is refused
  };

  explicit LoopbackPrinter(Mode mode = Mode::kTake);
  ~LoopbackPrinter();
  LoopbackPrinter(const LoopbackPrinter&) = delete;
  LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

  // False when the port could not be had (Why() says why).
  bool Ready() const { return listener_ >= 0; }
  const std::string& Why() const { return why_; }
  int Port() const { return port_; }
  // "socket://127.0.0.1:PORT"
  std::string Uri() const;

  // Every byte taken so far, all connections one after the other.
  std::string Received() const;
  // Connections that have ended (taken to their end, or broken).
  int ConnectionsEnded() const;
  // Waits until at least `count` connections have ended; false when `bound`
  // passes first (a bound against hanging, not a timing).
  bool WaitForConnectionsEnded(int count, std::chrono::milliseconds bound) const;

 private:
  void Serve();

  Mode mode_;
  int listener_ = -1;
  int stopFd_ = -1;
  int port_ = 0;
  std::string why_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string received_;
  int ended_ = 0;
  std::thread thread_;
};

}  // namespace printing_test
