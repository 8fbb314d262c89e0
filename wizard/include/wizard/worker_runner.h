// The way a page does long device work: one worker thread, the wizard buttons
// disabled while it runs, a timer with the page's interval that advances a
// time-driven progress bar up to the page's cap, and at the end the bar at
// 100, an optional pause (the window keeps painting, the buttons stay
// disabled) and the worker's exit code handed to the page.
//
// At most one worker runs in the whole program: Start refuses a second one.
// A WorkerRunner that is destroyed while its worker runs (the page goes away
// with the sheet) asks the worker to stop through its stop_token and waits
// for it; workers check the token at least every half second. A message the
// worker asks for meanwhile is never shown and answers Ok, also one it asks
// for only after the stop, so that the wait cannot hang.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

#include <QObject>
#include <QPointer>

#include <QProgressBar>
class QTimer;
class CPropertySheetEx2;

struct WorkerOptions {
  // Timer period, nominal (scaled by the timing scale).
  std::chrono::milliseconds interval{1000};
  // Progress added per tick while the worker runs.
  int step = 1;
  // The bar is advanced only while its position is below the cap.
  int cap = 95;
  // Add the step and then clamp to the cap, instead of stepping while below it
  // (the survey page's bar: +1 up to 98).
  bool clampToCap = false;
  // Pause after the bar reached 100, before the page acts (nominal; 0 none).
  std::chrono::milliseconds pauseAfter{0};
};

// The detection, search and save pages pause 500 ms at the end.
inline constexpr std::chrono::milliseconds kWorkerEndPause{500};

// A worker: plain code over the shared state and services; returns the exit code.
using WorkerFunction = std::function<int(std::stop_token)>;

class WorkerRunner : public QObject {
  Q_OBJECT
 public:
  // `sheet` gets its buttons disabled while the worker runs; `bar` (may be
  // null) is the page's progress bar.
  WorkerRunner(CPropertySheetEx2* sheet, QProgressBar* bar, QObject* parent = nullptr);
  ~WorkerRunner() override;

  void SetSheet(CPropertySheetEx2* sheet) { sheet_ = sheet; }
  void SetProgressBar(QProgressBar* bar) { bar_ = bar; }

  // Starts `work`; `finished` receives its exit code on the window thread
  // after the bar reached 100 and the pause passed. False (nothing started)
  // when a worker runs already, here or on another page.
  bool Start(WorkerFunction work, const WorkerOptions& options,
             std::function<void(int)> finished);
  // True from Start until `finished` has been called.
  bool Running() const { return running_; }
  // True while any page's worker runs.
  static bool AnyRunning();

 private:
  void Tick();
  void StopAndJoin();

  QPointer<CPropertySheetEx2> sheet_;
  QPointer<QProgressBar> bar_;
  QTimer* timer_ = nullptr;
  std::jthread thread_;
  std::atomic<bool> done_{false};
  std::atomic<int> exitCode_{0};
  bool running_ = false;
  WorkerOptions options_;
  std::function<void(int)> finished_;
};
