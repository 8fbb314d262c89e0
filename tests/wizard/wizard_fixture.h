// A whole wizard sheet, driven as a user drives it: the PC's network and the
// dialogs are fakes, the print servers are test print servers on 127.0.0.1
// reached through the real protocol and device libraries.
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
#include <device/device_commands.h>
#include <device/svpjlut.h>
#include <psi/psi.h>
#include <qvrsim/qvrsim.h>

#include "wizard/file_dialog_service.h"
#include "wizard/message_service.h"
#include "wizard/process_launcher.h"
#include "wizard/property_page.h"
#include "wizard/property_sheet.h"
#include "wizard/wizard_sheet_builder.h"
#include "wizard/worker_runner.h"

// One of the PC's adapters as the fake host network reports it.
inline hostnet::AdapterInfo Adapter(const std::string& name, bool dhcp, const std::string& address,
                                    const std::string& mask = "255.255.255.0") {
  hostnet::AdapterInfo adapter;
  adapter.name = name;
  adapter.dhcpEnabled = dhcp;
  adapter.ipAddress = address;
  adapter.ipMask = mask;
  return adapter;
}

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
 public:
  // Worker intervals of a few milliseconds; a 40 s exchange deadline of 0.8 s.
  static constexpr double kScale = 0.02;

  void SetUp() override {
    sim.setTimingScale(kScale);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    PsiSettings settings;
    settings.udpPort = sim.port();
    settings.broadcastAddress = "127.0.0.1";
    settings.localAddresses = {"127.0.0.1"};
    settings.timingScale = kScale;
    PSISetSettings(settings);
    ASSERT_EQ(PSIInit(TRANSPORT_IP, 20), 0);
    MakePageStyle(state);
    state.startDirectory = "/media/cdrom";
    services.messages = &messages;
    services.fileDialog = &fileDialog;
    services.programs = &programs;
    services.host = &host;
    services.printers = &printers;
    services.programPath = "/opt/skyvale/bin/skyvale";
  }
  void TearDown() override {
    sheet.reset();
    PSICleanup();
    sim.stop();
    PSISetSettings(PsiSettings{});
  }

  // Adds print servers GP000001, GP000002, ... named PS-1, PS-2, ..., each
  // with a printer on port 1 and port 2 empty, seeing an open network
  // "CafeGuest" and a WPA-PSK network "HomeNet" (passphrase
  // "home-passphrase"). Returns their identifiers.
  std::vector<std::string> AddServers(int count) {
    std::vector<std::string> ids;
    for (int i = 1; i <= count; ++i) {
      auto server = qvrsim::DeviceSetup::make("GP00000" + std::to_string(i), "PS-" + std::to_string(i));
      server.settings["4000"] = "192.168.1." + std::to_string(i + 9);
      server.printers[0].present = true;
      server.printers[0].model = "LaserWriter " + std::to_string(i);
      server.survey = {{"CafeGuest", "00904c5e6f70", "11", "0", "0", "47", ""},
                       {"HomeNet", "0013f7a1b2c4", "6", "0", "2", "82", "home-passphrase"}};
      EXPECT_TRUE(sim.addDevice(server));
      ids.push_back(server.identifier);
    }
    return ids;
  }
  // The search a page would have made before: the found lists and the
  // device table. With one server found it is selected, as detection does.
  void Discover() {
    ASSERT_TRUE(ListPrintServers(state.foundIds, state.foundNames, state.foundAddresses,
                                 state.foundModels));
    if (state.foundIds.size() == 1) {
      state.selectedDeviceId = state.foundIds[0];
      state.selectedAddress = state.foundAddresses[0];
    }
  }
  // Servers added and found, the first one selected: a page in the middle of
  // a path can talk to it. What a test puts into deviceConfig stands for the
  // settings the pages before read from it.
  void Connected(int count = 1) {
    AddServers(count);
    Discover();
    state.selectedDeviceId = state.foundIds.at(0);
    state.selectedAddress = state.foundAddresses.at(0);
    state.settingsReadFrom = state.selectedDeviceId;
  }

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

  // A control of the current page.
  template <class T>
  T* Control(int id) const {
    return ControlOf<T>(Current(), id);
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
  qvrsim::Simulator sim;
  PrinterQuery printers{false};
  std::unique_ptr<CPropertySheetEx2> sheet;
};
