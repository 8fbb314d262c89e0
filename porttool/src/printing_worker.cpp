#include "porttool/printing_worker.h"

#include <chrono>
#include <future>

#include <psi/psi.h>

PrintingWorker::PrintingWorker(AskPassword askPassword) : askPassword_(std::move(askPassword)) {
  inThread_ = new QObject;
  inThread_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::finished, inThread_, &QObject::deleteLater);
  thread_.setObjectName(QStringLiteral("printing work"));
  thread_.start();
}

PrintingWorker::~PrintingWorker() {
  Stop();
  // The CUPS client belongs to the worker thread: it goes there too.
  Post([this] { cups_.reset(); });
  thread_.quit();
  thread_.wait();
}

void PrintingWorker::Stop() {
  stop_.request_stop();
  PSIStopPending();  // a search or exchange in progress ends now
}

void PrintingWorker::Post(std::function<void()> job) {
  QMetaObject::invokeMethod(inThread_, std::move(job), Qt::QueuedConnection);
}

printing::CupsClient& PrintingWorker::Cups() {
  Q_ASSERT(QThread::currentThread() == &thread_);
  if (!cups_) {
    cups_ = std::make_unique<printing::CupsClient>();
    cups_->SetPasswordPrompt([this](const std::string& prompt) { return PromptFromWorker(prompt); });
  }
  return *cups_;
}

std::optional<std::string> PrintingWorker::PromptFromWorker(const std::string& prompt) {
  // The question is asked on the window thread; this thread waits for the
  // answer, or for the window to close.
  auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
  std::future<std::optional<std::string>> future = answer->get_future();
  QMetaObject::invokeMethod(
      &windowSide_,
      [this, answer, text = QString::fromStdString(prompt)] {
        answer->set_value(Stopped() || !askPassword_ ? std::nullopt : askPassword_(text));
      },
      Qt::QueuedConnection);
  while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    if (Stopped()) return std::nullopt;
  return future.get();
}
