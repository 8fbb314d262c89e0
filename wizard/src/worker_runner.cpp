#include "wizard/worker_runner.h"

#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>

#include "device/device_commands.h"
#include "psi/psi.h"
#include "wizard/message_service.h"
#include "wizard/property_sheet.h"

namespace {
std::atomic<int> g_running{0};
// While a stopped worker is joined: how often its messages are cancelled
// again. A worker's message looks for the cancel every 50 ms.
constexpr std::chrono::milliseconds kCancelRepeat{10};
}

WorkerRunner::WorkerRunner(CPropertySheetEx2* sheet, QProgressBar* bar, QObject* parent)
    : QObject(parent), sheet_(sheet), bar_(bar), timer_(new QTimer(this)) {
  connect(timer_, &QTimer::timeout, this, &WorkerRunner::Tick);
}

WorkerRunner::~WorkerRunner() { StopAndJoin(); }

bool WorkerRunner::AnyRunning() { return g_running.load() > 0; }

bool WorkerRunner::Start(WorkerFunction work, const WorkerOptions& options,
                         std::function<void(int)> finished) {
  int expected = 0;
  if (running_ || !g_running.compare_exchange_strong(expected, 1)) return false;
  running_ = true;
  options_ = options;
  finished_ = std::move(finished);
  done_ = false;
  exitCode_ = 0;
  if (sheet_) sheet_->SetWizardButtons(0);
  if (bar_) bar_->setValue(0);
  thread_ = std::jthread([this, work = std::move(work)](std::stop_token stop) {
    // A page that goes away must not wait out a forty-second exchange.
    std::stop_callback cancel(stop, [] { PSIStopPending(); });
    int code = COMMAND_EXCEPTION;
    try {
      code = work(stop);
    } catch (...) {
      // A worker reports failures as codes; an escaped exception counts as -3.
    }
    exitCode_ = code;
    done_ = true;
  });
  timer_->start(static_cast<int>(PSIScaled(options_.interval).count()));
  return true;
}

void WorkerRunner::Tick() {
  if (!running_) return;
  if (!done_) {
    if (bar_) {
      int pos = bar_->value();
      if (options_.clampToCap) {
        bar_->setValue(std::min(pos + options_.step, options_.cap));
      } else if (pos < options_.cap) {
        bar_->setValue(std::min(pos + options_.step, bar_->maximum()));
      }
    }
    return;
  }
  timer_->stop();
  if (thread_.joinable()) thread_.join();
  g_running = 0;
  if (bar_) bar_->setValue(100);
  const int code = exitCode_;
  QPointer<WorkerRunner> self(this);
  if (options_.pauseAfter.count() > 0) {
    // The window keeps painting during the pause; the buttons stay disabled.
    QEventLoop pause;
    QTimer::singleShot(PSIScaled(options_.pauseAfter), &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
    if (!self) return;
  }
  running_ = false;
  auto finished = std::move(finished_);
  finished_ = nullptr;
  // A sheet that is closing has no use for the result any more.
  if (sheet_ && sheet_->Closing()) return;
  if (finished) finished(code);
}

void WorkerRunner::StopAndJoin() {
  timer_->stop();
  if (thread_.joinable()) {
    thread_.request_stop();
    // A worker waiting for a message box must not wait for us, and nor must
    // one that asks only now (its notice came after the stop): until it has
    // ended, every message it waits for is cancelled again. The window
    // thread shows none of them any more.
    while (!done_) {
      CancelWorkerMessages();
      std::this_thread::sleep_for(kCancelRepeat);
    }
    thread_.join();
    g_running = 0;
  } else if (running_) {
    // Destroyed during the end pause: the worker is joined already.
  }
  running_ = false;
}
