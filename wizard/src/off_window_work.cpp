#include "wizard/off_window_work.h"

#include <atomic>
#include <thread>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <device/device_commands.h>
#include <psi/psi.h>

#include "wizard/property_sheet.h"

namespace {
// How often the local loop looks at the work: short enough that a finished
// query moves the page on at once, long enough to cost nothing.
constexpr int kPollMs = 5;
}  // namespace

int RunOffWindowThread(CPropertySheetEx2* sheet, std::function<int(std::stop_token)> work) {
  std::atomic<bool> done{false};
  int result = COMMAND_EXCEPTION;
  std::jthread thread([&](std::stop_token stop) {
    std::stop_callback cancel(stop, [] { PSIStopPending(); });
    try {
      result = work(stop);
    } catch (...) {
      // A failure is a code; an escaped exception counts as -3.
    }
    done = true;
  });
  QPointer<CPropertySheetEx2> watched(sheet);
  const bool hadSheet = sheet != nullptr;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(kPollMs);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done) {
      loop.quit();
    } else if (hadSheet && (!watched || watched->Closing())) {
      thread.request_stop();
    }
  });
  poll.start();
  if (!done) loop.exec();
  thread.join();
  return result;
}
