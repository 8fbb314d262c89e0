// The printer connection pages (first-time, update choice, add a printer)
// against a test print server on 127.0.0.1, and the add-a-printer path from
// the first page to Finish.
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "wizard_fixture.h"

namespace {

constexpr const char* kId = "GP1A2B3C";

// An office print server on a WPA-PSK network, a printer on port 1 only.
qvrsim::DeviceSetup OfficeServer() {
  auto server = qvrsim::DeviceSetup::make(kId, "Office PS");
  server.settings["7000"] = "HomeNet";
  server.settings["7003"] = "2";
  server.settings["4002"] = "255.255.0.0";
  server.printers[0].present = true;
  server.printers[0].model = "EPSON Stylus C88+";
  server.printers[0].statusText = "Ready";
  return server;
}

class ConnectionPages : public WizardFixture {
 public:
  void SetUp() override {
    WizardFixture::SetUp();
    ASSERT_TRUE(sim.addDevice(OfficeServer()));
    Discover();
  }
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const auto& r : sim.requests(kId))
      if (r.command != "9007") out.push_back(r.command);
    return out;
  }
  // Presses Next and waits until the page has moved or the buttons are back.
  void NextAndWait(int from) {
    ASSERT_TRUE(Next());
    ASSERT_TRUE(WaitUntil([&] { return Current() != from || sheet->WizardButtons() != 0; }));
  }
};

TEST_F(ConnectionPages, shouldStoreEachPortsModelAndStatusInTheFormOfThePage) {
  struct Case {
    const char* name;
    int page;
    bool addPrinter;
    int target;
    const char* emptyPort;
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {"firstTime", kIndexConnectPrinter, true, kIndexPrinters, "None", {"9020", "9500", "9500"}},
      {"changeWireless", kIndexUpdate, false, kIndexRegion, "(null)", {"9020", "9500", "9500"}},
      {"addPrinter", kIndexAddPrinter, true, kIndexPrinters, "(null)",
       {"9020", "9500", "9500", "9107", "9100"}},
  };
  for (const Case& c : cases) {
    state.printerModel = {"old 1", "old 2"};
    state.printerStatus = {"old 1", "old 2"};
    state.addPrinter = c.addPrinter;
    state.deviceConfig = DeviceConfig{};
    sim.clearRecords();
    OpenAt(c.page);
    NextAndWait(c.page);
    EXPECT_EQ(Current(), c.target) << c.name;
    EXPECT_EQ(state.printerModel[0], "EPSON Stylus C88+") << c.name;
    EXPECT_EQ(state.printerModel[1], c.emptyPort) << c.name;
    // Status texts as the device ends its lines.
    EXPECT_EQ(state.printerStatus[0], "Ready\r") << c.name;
    EXPECT_EQ(state.printerStatus[1], "No Printer\r") << c.name;
    EXPECT_EQ(Commands(), c.commands) << c.name;
    // Only the add-a-printer page reads the settings.
    EXPECT_EQ(state.deviceConfig.serverName, c.page == kIndexAddPrinter ? "Office PS" : "") << c.name;
    EXPECT_EQ(messages.Count(), 0) << c.name;
    sheet.reset();
  }
}

TEST_F(ConnectionPages, shouldAskNothingWhenAddingAPrinterIsChosen) {
  state.addPrinter = false;
  OpenAt(kIndexUpdate);
  EXPECT_TRUE(ControlOf<QRadioButton>(kIndexUpdate, 1070)->isChecked());
  ClickRadio(kIndexUpdate, 1068);
  sim.clearRecords();
  ASSERT_TRUE(Next());
  EXPECT_EQ(Current(), kIndexAddPrinter);
  EXPECT_TRUE(state.addPrinter);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ConnectionPages, shouldStayWithMessage130WhenThePrintServerStopsAnswering) {
  qvrsim::Faults silent;
  silent.silent = true;
  for (int page : {kIndexConnectPrinter, kIndexUpdate, kIndexAddPrinter}) {
    state.addPrinter = page != kIndexUpdate;
    state.printerModel = {"old 1", "old 2"};
    sim.setFaults(kId, silent);
    messages.Clear();
    OpenAt(page);
    NextAndWait(page);
    EXPECT_EQ(Current(), page);
    EXPECT_EQ(sheet->WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, LoadResourceString(130));
    EXPECT_EQ(messages.Last().caption, "Wireless USB Print Server");
    EXPECT_EQ(messages.Last().icon, MessageIcon::Exclamation);
    // Nothing was replaced.
    EXPECT_EQ(state.printerModel, (std::array<std::string, 2>{"old 1", "old 2"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    sheet.reset();
  }
}

TEST_F(ConnectionPages, shouldKeepPort1sNewTextsWhenPort2Fails) {
  sim.updateDevice(kId, [](qvrsim::DeviceSetup& server) {
    server.printers[1].present = true;
    server.printers[1].statusDigit = '2';  // the port reports an error instead of a model
  });
  state.printerModel = {"", "old 2"};
  state.printerStatus = {"", "old 2"};
  OpenAt(kIndexConnectPrinter);
  NextAndWait(kIndexConnectPrinter);
  EXPECT_EQ(Current(), kIndexConnectPrinter);
  EXPECT_EQ(messages.Last().text, LoadResourceString(130));
  EXPECT_EQ(state.printerModel, (std::array<std::string, 2>{"EPSON Stylus C88+", "old 2"}));
  EXPECT_EQ(state.printerStatus, (std::array<std::string, 2>{"Ready\r", "old 2"}));
}

TEST_F(ConnectionPages, shouldKeepThePrinterTextsWhenTheSurveyStartFails) {
  qvrsim::Faults surveyRefused;
  surveyRefused.commands = {"9107"};
  surveyRefused.status = 1;
  sim.setFaults(kId, surveyRefused);
  OpenAt(kIndexAddPrinter);
  NextAndWait(kIndexAddPrinter);
  EXPECT_EQ(Current(), kIndexAddPrinter);
  EXPECT_EQ(messages.Last().text, LoadResourceString(130));
  EXPECT_EQ(state.printerModel[0], "EPSON Stylus C88+");
  EXPECT_EQ(state.deviceConfig.serverName, "");  // the settings were never read
  // The library sends a refused request again; the settings are never asked for.
  const auto commands = Commands();
  ASSERT_GE(commands.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 4),
            (std::vector<std::string>{"9020", "9500", "9500", "9107"}));
  EXPECT_EQ(sim.requestCount(kId, "9100"), 0);
}

TEST_F(ConnectionPages, shouldKeepTheWindowAnsweringWhileTheQueriesWait) {
  qvrsim::Faults slow;
  slow.commands = {"9020"};
  slow.delay = std::chrono::milliseconds(15000);  // 0.3 s here
  sim.setFaults(kId, slow);
  OpenAt(kIndexConnectPrinter);
  int ticks = 0;
  bool waitCursor = false;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (sim.requestCount(kId, "9020") == 1 && sim.requestCount(kId, "9500") == 0) {
      ++ticks;
      waitCursor = waitCursor || QApplication::overrideCursor() != nullptr;
    }
  });
  ticker.start(1);
  ASSERT_TRUE(Next());  // returns once the page has moved on
  EXPECT_EQ(Current(), kIndexPrinters);
  // The window thread ran timers while the status request was out.
  EXPECT_GT(ticks, 0);
  EXPECT_TRUE(waitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ConnectionPages, shouldEndPromptlyWhenClosedDuringTheQueries) {
  qvrsim::Faults silent;
  silent.silent = true;
  sim.setFaults(kId, silent);
  // At full scale a silent print server holds each query forty seconds.
  PsiSettings settings = PSIGetSettings();
  settings.timingScale = 1.0;
  PSISetSettings(settings);
  OpenAt(kIndexConnectPrinter);
  QTimer::singleShot(200, sheet.get(), [&] { sheet->close(); });
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(Next());
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_TRUE(sheet->Closing());
  EXPECT_EQ(messages.Count(), 0);  // no message for a wizard that is going away
}

// The add-a-printer path from the first page to Finish: 146, 147, 148,
// (163), 152, 164, 150, 159, 160. Nothing is written to the print server.
class AddPrinterPath : public ConnectionPages, public ::testing::WithParamInterface<int> {};

TEST_P(AddPrinterPath, shouldShowAndSaveWhatThePrintServerReported) {
  const int servers = GetParam();
  if (servers == 2) {
    ASSERT_TRUE(sim.addDevice(qvrsim::DeviceSetup::make("GP7F0009", "Den PS")));
  }
  QTemporaryDir dir;
  fileDialog.SetAnswer(dir.filePath("Config"));
  Open();
  std::vector<int> visited{CurrentDialog()};
  QObject::connect(sheet.get(), &CPropertySheetEx2::activePageChanged, [&](int) {
    if (visited.back() != CurrentDialog()) visited.push_back(CurrentDialog());
  });
  for (int step = 0; step < 12 && CurrentDialog() != kDialogSetUpPc; ++step) {
    ASSERT_TRUE(WaitUntil([&] { return !WorkerRunner::AnyRunning() && sheet->WizardButtons() != 0; }));
    const int dialog = CurrentDialog();
    if (dialog == kDialogSetupOption) ClickRadio(kIndexSetupOption, 1008);
    if (dialog == kDialogServerList) {
      // The office print server sorts first; pick it.
      auto* list = ControlOf<QTreeWidget>(kIndexServerList, 1001);
      ASSERT_EQ(list->topLevelItemCount(), 2);
      EXPECT_TRUE(list->topLevelItem(0)->isSelected());
      EXPECT_EQ(list->topLevelItem(0)->text(1), "0A4D711A2B3C");
    }
    if (dialog == kDialogSummary) {
      auto text = [&](int id) { return ControlOf<QLabel>(kIndexSummary, id)->text(); };
      EXPECT_EQ(text(1042), "Office PS");
      EXPECT_EQ(text(1048), "127.0.0.1");
      EXPECT_EQ(text(1041), "255.255.0.0");
      EXPECT_EQ(text(1104), "HomeNet");
      EXPECT_EQ(text(1051), "WPA-PSK");
      auto* printers = ControlOf<QTreeWidget>(kIndexSummary, 1009);
      EXPECT_EQ(printers->topLevelItem(0)->text(1), "EPSON Stylus C88+");
      EXPECT_EQ(printers->topLevelItem(0)->text(2), "Ready");  // shown without the CR
      EXPECT_EQ(printers->topLevelItem(1)->text(1), "(null)");
      QTest::mouseClick(ControlOf<QPushButton>(kIndexSummary, 1049), Qt::LeftButton);
    }
    ASSERT_TRUE(Next()) << "Next not available on dialog " << dialog;
    ASSERT_TRUE(WaitUntil([&] { return CurrentDialog() != dialog; })) << "stuck on " << dialog;
  }
  ASSERT_EQ(CurrentDialog(), kDialogSetUpPc);
  ASSERT_TRUE(Finish());
  const std::vector<int> expected =
      servers == 1 ? std::vector<int>{146, 147, 148, 152, 164, 150, 159, 160}
                   : std::vector<int>{146, 147, 148, 163, 152, 164, 150, 159, 160};
  EXPECT_EQ(visited, expected);
  EXPECT_EQ(messages.Count(), 0) << messages.Last().text.toStdString();
  QFile summary(dir.filePath("Config.txt"));
  ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
  EXPECT_EQ(summary.readAll(), QByteArray("[Setting]\r\n"
                                          "PrintServerName=\"Office PS\"\r\n"
                                          "IPAddress=\"127.0.0.1\"\r\n"
                                          "SubnetAddress=\"255.255.0.0\"\r\n"
                                          "SSID=\"HomeNet\"\r\n"
                                          "SecurityMode=\"WPA-PSK\"\r\n"));
  EXPECT_EQ(sim.requestCount(kId, "9204"), 0);
  EXPECT_EQ(sim.requestCount(kId, "9201"), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, AddPrinterPath, ::testing::Values(1, 2));

}  // namespace
