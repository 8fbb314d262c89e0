// A whole wizard sheet over fake services, driven as a user drives it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTest>
#include <hostnet/fake_host_network.h>
#include <psi/psi.h>

#include "wizard/file_dialog_service.h"
#include "wizard/message_service.h"
#include "wizard/pending_device_work.h"
#include "wizard/process_launcher.h"
#include "wizard/property_page.h"
#include "wizard/property_sheet.h"
#include "wizard/wizard_sheet_builder.h"
#include "wizard/worker_runner.h"

// Spins the event loop until `done` or the (real) timeout.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeout.count()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(2);
  }
  return true;
}

class WizardFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    PsiSettings settings = PSIGetSettings();
    settings.timingScale = 0.01;  // worker intervals of a few milliseconds
    PSISetSettings(settings);
    MakePageStyle(state);
    state.startDirectory = "/media/cdrom";
    services.messages = &messages;
    services.fileDialog = &fileDialog;
    services.programs = &programs;
    services.host = &host;
    services.deviceWork = &work;
    services.programPath = "/opt/skyvale/bin/skyvale";
  }
  void TearDown() override { sheet.reset(); }

  // Builds the sheet and shows it on its first page.
  void Open() {
    sheet = BuildWizardSheet(WizardContext{state, services});
    sheet->show();
    ASSERT_EQ(sheet->GetActiveIndex(), 0);
  }
  // Opens the sheet straight on page `index` (its OnSetActive runs).
  void OpenAt(int index) {
    Open();
    ASSERT_TRUE(sheet->SetActivePage(index));
  }

  int Current() const { return sheet->GetActiveIndex(); }
  int CurrentDialog() const { return sheet->GetActivePage()->DialogId(); }
  CPropertyPageEx* Page(int index) const { return sheet->GetPage(index); }
  template <class T>
  T* ControlOf(int index, int id) const {
    return Page(index)->findChild<T*>(QString::number(id));
  }

  // Clicks a sheet button the way a user can: only when it is shown and enabled.
  bool Click(QPushButton* button) {
    if (!button->isVisible() || !button->isEnabled()) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
  }
  bool Next() { return Click(sheet->NextButton()); }
  bool Back() { return Click(sheet->BackButton()); }
  bool Finish() { return Click(sheet->FinishButton()); }
  void ClickRadio(int index, int id) {
    auto* radio = ControlOf<QRadioButton>(index, id);
    ASSERT_NE(radio, nullptr) << id;
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(5, radio->height() / 2));
  }
  // Waits until the worker of the current page has ended and the buttons are back.
  bool WaitForButtons(int flags = PSWIZB_BACK | PSWIZB_NEXT) {
    return WaitUntil([&] { return sheet->WizardButtons() == flags && !WorkerRunner::AnyRunning(); });
  }
  bool WaitForPage(int index) {
    return WaitUntil([&] { return Current() == index && !WorkerRunner::AnyRunning(); });
  }

  WizardState state;
  WizardServices services;
  RecordingMessageService messages;
  FixedFileDialogService fileDialog;
  RecordingStarter programs;
  hostnet::FakeHostNetwork host;
  ScriptedDeviceWork work;
  std::unique_ptr<CPropertySheetEx2> sheet;
};

// A detection that finds `count` print servers.
inline ScriptedDeviceWork::Step FindServers(int count) {
  return [count](WizardState& s, std::stop_token) {
    s.foundIds.clear();
    s.foundNames.clear();
    s.foundAddresses.clear();
    s.foundModels.clear();
    for (int i = 0; i < count; ++i) {
      s.foundIds.push_back("GP00000" + std::to_string(i + 1));
      s.foundNames.push_back("PS-" + std::to_string(i + 1));
      s.foundAddresses.push_back("192.168.1." + std::to_string(i + 10));
      s.foundModels.push_back("QVR4210");
    }
    if (count == 1) {
      s.selectedDeviceId = s.foundIds[0];
      s.selectedAddress = s.foundAddresses[0];
    }
    return count > 0 ? 0 : -1;
  };
}
