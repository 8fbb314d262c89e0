// A progress line on stderr for waits that take longer than a second.
//
// Shown only when stderr is a terminal (a script's log should not fill with
// spinner frames): after `delay` without the work finishing, a line such as
// "Searching for print servers... 3s" is redrawn in place a few times a
// second; when the work ends the line is erased again, so the next output
// starts at the left edge of a clean line.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace cli {

class ProgressIndicator {
 public:
  static constexpr std::chrono::milliseconds kDefaultDelay{1000};
  static constexpr std::chrono::milliseconds kRedrawInterval{250};

  // Starts the indicator; it draws nothing when `enabled` is false.
  ProgressIndicator(std::ostream& err, bool enabled, std::string label,
                    std::chrono::milliseconds delay = kDefaultDelay);
  // Stops it and erases the line if one was drawn.
  ~ProgressIndicator();
  ProgressIndicator(const ProgressIndicator&) = delete;
  ProgressIndicator& operator=(const ProgressIndicator&) = delete;

  // Ends the indicator before the destructor does (idempotent).
  void finish();

  // Says what is being waited for from now on (the next redraw shows it).
  void setLabel(std::string label);

 private:
  void run(std::chrono::milliseconds delay);

  std::ostream& err_;
  std::string label_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool drawn_ = false;
  std::thread thread_;
};

}  // namespace cli
