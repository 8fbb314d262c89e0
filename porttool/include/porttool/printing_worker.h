// The port tool's work away from its window: the search, the printer
// queries, the probes and every CUPS request run one after another on one
// thread of their own (the protocol library allows one exchange at a time,
// and libcups keeps its server and password callback per thread). Results
// come back to the window thread as queued calls, dropped if the window that
// asked is gone.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <printing/cups_client.h>

class PrintingWorker {
 public:
  // Asked on the window thread when CUPS wants a password; nullopt cancels.
  using AskPassword = std::function<std::optional<std::string>(const QString& prompt)>;

  explicit PrintingWorker(AskPassword askPassword);
  // Stops what runs (the search and the probes end at once, a CUPS request
  // when it returns) and waits for the thread.
  ~PrintingWorker();
  PrintingWorker(const PrintingWorker&) = delete;
  PrintingWorker& operator=(const PrintingWorker&) = delete;

  // Runs `work` on the worker thread, then `done` with its result on the
  // thread of `context`, unless `context` is gone by then.
  template <class Result>
  void Run(QObject* context, std::function<Result(std::stop_token)> work,
           std::function<void(Result)> done) {
    QPointer<QObject> guard(context);
    Post([this, guard, work = std::move(work), done = std::move(done)] {
      auto result = std::make_shared<Result>(work(stop_.get_token()));
      if (guard)
        QMetaObject::invokeMethod(
            guard.data(), [guard, done, result] { if (guard) done(std::move(*result)); },
            Qt::QueuedConnection);
    });
  }

  // The CUPS client of the worker thread; only for use inside `work`.
  printing::CupsClient& Cups();

  // Stops the work in progress and every later one.
  void Stop();
  bool Stopped() const { return stop_.stop_requested(); }

 private:
  void Post(std::function<void()> job);
  std::optional<std::string> PromptFromWorker(const std::string& prompt);

  AskPassword askPassword_;
  std::stop_source stop_;
  QThread thread_;
  QObject* inThread_ = nullptr;  // lives on thread_, receives the jobs
  QObject windowSide_;           // lives on the window thread, receives prompts
  std::unique_ptr<printing::CupsClient> cups_;  // made and used on thread_ only
};
