// The worker-page mechanism on its own: buttons, time-driven progress, the
// end, one worker at a time, cooperative stop.
#include <QMessageBox>
#include <QProgressBar>

#include "wizard_fixture.h"

namespace {

class WorkerRunnerTest : public WizardFixture {
 protected:
  void SetUp() override {
    WizardFixture::SetUp();
    Open();
    sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    bar.setRange(0, 100);
  }
  QProgressBar bar;
};

TEST_F(WorkerRunnerTest, shouldAdvanceToTheCapWhileTheWorkerRunsThenJumpTo100) {
  std::atomic<bool> release{false};
  WorkerRunner runner(sheet.get(), &bar);
  WorkerOptions options;
  options.interval = std::chrono::milliseconds(100);  // 1 ms at the test scale
  options.step = 3;
  options.cap = 95;
  options.pauseAfter = kWorkerEndPause;
  int exitCode = 1;
  bool ended = false;
  ASSERT_TRUE(runner.Start(
      [&](std::stop_token) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return -7;
      },
      options, [&](int code) {
        exitCode = code;
        ended = true;
        // The buttons are still off when the page gets the result.
        EXPECT_EQ(sheet->WizardButtons(), 0);
      }));
  EXPECT_EQ(sheet->WizardButtons(), 0);
  ASSERT_TRUE(WaitUntil([&] { return bar.value() >= 95; }));
  QTest::qWait(30);
  EXPECT_EQ(bar.value(), 96);  // stepped while below the cap: 93 + 3
  release = true;
  ASSERT_TRUE(WaitUntil([&] { return ended; }));
  EXPECT_EQ(exitCode, -7);
  EXPECT_EQ(bar.value(), 100);
  EXPECT_FALSE(runner.Running());
}

TEST_F(WorkerRunnerTest, shouldClampAtTheCapWhenAsked) {
  std::atomic<bool> release{false};
  WorkerRunner runner(sheet.get(), &bar);
  WorkerOptions options;
  options.interval = std::chrono::milliseconds(100);
  options.step = 7;
  options.cap = 98;
  options.clampToCap = true;
  bool ended = false;
  ASSERT_TRUE(runner.Start(
      [&](std::stop_token) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
      },
      options, [&](int) { ended = true; }));
  ASSERT_TRUE(WaitUntil([&] { return bar.value() == 98; }));
  QTest::qWait(20);
  EXPECT_EQ(bar.value(), 98);
  release = true;
  ASSERT_TRUE(WaitUntil([&] { return ended; }));
}

TEST_F(WorkerRunnerTest, shouldRunAtMostOneWorkerInTheProgram) {
  std::atomic<bool> release{false};
  WorkerRunner first(sheet.get(), &bar);
  WorkerRunner second(sheet.get(), nullptr);
  bool firstEnded = false;
  auto blocked = [&](std::stop_token) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  };
  ASSERT_TRUE(first.Start(blocked, {}, [&](int) { firstEnded = true; }));
  EXPECT_FALSE(first.Start(blocked, {}, [](int) {}));
  EXPECT_FALSE(second.Start(blocked, {}, [](int) {}));
  release = true;
  ASSERT_TRUE(WaitUntil([&] { return firstEnded; }));
  bool secondEnded = false;
  EXPECT_TRUE(second.Start([](std::stop_token) { return 0; }, {}, [&](int) { secondEnded = true; }));
  ASSERT_TRUE(WaitUntil([&] { return secondEnded; }));
}

TEST_F(WorkerRunnerTest, shouldStopItsWorkerWhenDestroyed) {
  std::atomic<bool> sawStop{false};
  {
    WorkerRunner runner(sheet.get(), &bar);
    ASSERT_TRUE(runner.Start(
        [&](std::stop_token stop) {
          while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          sawStop = true;
          return 0;
        },
        {}, [](int) { ADD_FAILURE() << "no result after the page went away"; }));
  }
  EXPECT_TRUE(sawStop);
  EXPECT_FALSE(WorkerRunner::AnyRunning());
}

TEST_F(WorkerRunnerTest, shouldCountAnEscapedExceptionAsFailure) {
  WorkerRunner runner(sheet.get(), &bar);
  int exitCode = 0;
  bool ended = false;
  ASSERT_TRUE(runner.Start([](std::stop_token) -> int { throw std::runtime_error("boom"); }, {},
                           [&](int code) {
                             exitCode = code;
                             ended = true;
                           }));
  ASSERT_TRUE(WaitUntil([&] { return ended; }));
  EXPECT_EQ(exitCode, -3);
}

TEST_F(WorkerRunnerTest, shouldNotDeadlockOnAWorkerMessageWhenThePageGoesAway) {
  QMessageBoxService boxes;
  std::atomic<bool> asking{false};
  std::atomic<bool> answered{false};
  {
    WorkerRunner runner(sheet.get(), &bar);
    ASSERT_TRUE(runner.Start(
        [&](std::stop_token) {
          asking = true;
          boxes.Show(nullptr, PageMessage("from the worker"));
          answered = true;
          return 0;
        },
        {}, [](int) {}));
    while (!asking) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }  // the window thread joins the worker without ever showing the box
  EXPECT_TRUE(answered);
  QApplication::processEvents();
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible() && qobject_cast<QMessageBox*>(w)) << "a dropped message was shown";
}

}  // namespace
