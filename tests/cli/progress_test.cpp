#include "cli/progress.h"

#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace cli {
namespace {

using namespace std::chrono_literals;

// Writes and reads of the indicator's stream happen on different threads;
// the test reads only after finish() has joined the drawing thread.

TEST(ProgressIndicatorTest, shouldDrawNothingWhenDisabled) {
  std::ostringstream err;
  {
    ProgressIndicator progress(err, false, "Searching...", 0ms);
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(err.str(), "");
}

TEST(ProgressIndicatorTest, shouldDrawNothingForWorkShorterThanTheDelay) {
  std::ostringstream err;
  ProgressIndicator progress(err, true, "Searching...", 60s);
  progress.finish();
  EXPECT_EQ(err.str(), "");
}

TEST(ProgressIndicatorTest, shouldDrawTheLabelAndEraseItAtTheEnd) {
  std::ostringstream err;
  ProgressIndicator progress(err, true, "Searching...", 0ms);
  std::this_thread::sleep_for(300ms);
  progress.finish();
  const std::string text = err.str();
  ASSERT_NE(text.find("\rSearching... "), std::string::npos) << text;
  // The last thing written blanks the line and returns to its start.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.back(), '\r');
  const auto lastReturn = text.rfind('\r', text.size() - 2);
  EXPECT_EQ(text.substr(lastReturn + 1, text.size() - lastReturn - 2).find_first_not_of(' '),
            std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace cli
