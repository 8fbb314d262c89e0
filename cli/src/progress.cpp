#include "cli/progress.h"

#include <algorithm>

namespace cli {

ProgressIndicator::ProgressIndicator(std::ostream& err, bool enabled, std::string label,
                                     std::chrono::milliseconds delay)
    : err_(err), label_(std::move(label)) {
  if (enabled) thread_ = std::thread([this, delay] { run(delay); });
}

ProgressIndicator::~ProgressIndicator() { finish(); }

void ProgressIndicator::finish() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ProgressIndicator::setLabel(std::string label) {
  std::lock_guard lock(mutex_);
  label_ = std::move(label);
}

void ProgressIndicator::run(std::chrono::milliseconds delay) {
  static constexpr char kFrames[] = {'|', '/', '-', '\\'};
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  if (wake_.wait_for(lock, delay, [this] { return done_; })) return;

  std::size_t frame = 0;
  std::size_t lastLength = 0;
  while (!done_) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    std::string line = label_ + " " + kFrames[frame++ % sizeof kFrames] + " " +
                       std::to_string(seconds.count()) + "s";
    // A shorter label must not leave the end of a longer one behind.
    const std::size_t width = std::max(line.size(), lastLength);
    line.resize(width, ' ');
    lastLength = width;
    err_ << '\r' << line << std::flush;
    drawn_ = true;
    wake_.wait_for(lock, kRedrawInterval, [this] { return done_; });
  }
  if (drawn_) err_ << '\r' << std::string(lastLength, ' ') << '\r' << std::flush;
}

}  // namespace cli
