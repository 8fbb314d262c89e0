// Settings the wizard did not read from the print server are never written to
// it: the add-a-printer page reads them aside, and the security page's save
// reads them first when no read of this run succeeded (a print server whose
// settings reply no reply area holds fails every read).
#include <QComboBox>
#include <QLineEdit>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "wizard_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kId = "GP1A2B3C";

// A print server that holds 7018 and 7022 as 3 and 7, on a network it still sees.
qvrsim::DeviceSetup OfficeServer() {
  auto server = qvrsim::DeviceSetup::make(kId, "Office PS");
  server.settings["7000"] = "OldNet";
  server.settings["7018"] = "3";
  server.settings["7022"] = "7";
  server.printers[0].present = true;
  server.printers[0].model = "EPSON Stylus C88+";
  server.survey = {{"CafeGuest", "00904c5e6f70", "11", "0", "0", "47", ""}};
  server.joinTime = 1000ms;
  return server;
}

// Settings replies too large for any reply area: every settings read fails.
qvrsim::Faults OversizeSettingsReplies() {
  qvrsim::Faults faults;
  faults.commands = {"9100"};
  faults.oversizeReplyBytes = qvrsim::kClientReplyArea + 1000;
  return faults;
}

class UnreadSettings : public WizardFixture {
 public:
  void SetUp() override {
    WizardFixture::SetUp();
    ASSERT_TRUE(sim.addDevice(OfficeServer()));
  }
  std::vector<std::string> Payloads(const std::string& command) const {
    std::vector<std::string> out;
    for (const auto& r : sim.requests(kId))
      if (r.command == command) out.push_back(r.payload);
    return out;
  }
  // The first-time path from the first page to the security page, as a user
  // walks it; the wireless network page may end with message 130.
  void WalkToTheSecurityPage() {
    Open();
    for (int step = 0; step < 12 && CurrentDialog() != kDialogSecurity; ++step) {
      QApplication::processEvents();  // work a page posts to itself on activation starts
      ASSERT_TRUE(WaitUntil([&] { return !WorkerRunner::AnyRunning() && sheet->WizardButtons() != 0; }));
      const int dialog = CurrentDialog();
      if (dialog == kDialogSetupOption) ClickRadio(kIndexSetupOption, 1007);
      ASSERT_TRUE(Next()) << "Next not available on dialog " << dialog;
      ASSERT_TRUE(WaitUntil([&] { return CurrentDialog() != dialog; }, 30s))
          << "stuck on " << dialog << ": " << messages.Last().text.toStdString();
    }
    ASSERT_EQ(CurrentDialog(), kDialogSecurity);
  }
  // A hidden network typed on the security page, without security, then Next.
  void SaveHiddenNetwork() {
    QLineEdit* ssid = Control<QLineEdit>(1089);
    ssid->selectAll();
    QTest::keyClicks(ssid, "Hidden");
    Control<QComboBox>(1092)->setCurrentIndex(0);
    ASSERT_TRUE(Next());
    ASSERT_TRUE(WaitUntil(
        [&] {
          return !WorkerRunner::AnyRunning() &&
                 (Current() != kIndexSecurity || sheet->WizardButtons() != 0);
        },
        30s));
  }
};

TEST_F(UnreadSettings, theSecurityPageWritesNothingWhenTheSettingsCannotBeRead) {
  sim.setFaults(kId, OversizeSettingsReplies());
  WalkToTheSecurityPage();
  // The survey's read failed: 130, an empty list, and Next went on.
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last().text, LoadResourceString(130));
  messages.Clear();
  const qvrsim::Settings before = *sim.settings(kId);
  ASSERT_EQ(before.at("7018"), "3");
  ASSERT_EQ(before.at("7022"), "7");

  SaveHiddenNetwork();
  EXPECT_EQ(Current(), kIndexSecurity);
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last().text, LoadResourceString(130));
  EXPECT_EQ(messages.Last().icon, MessageIcon::Exclamation);
  EXPECT_TRUE(Payloads("9204").empty());
  EXPECT_EQ(*sim.settings(kId), before);
  EXPECT_EQ(sheet->WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
  EXPECT_FALSE(state.wirelessSaved);
}

TEST_F(UnreadSettings, theSecurityPageReadsTheSettingsBeforeItWritesWhenTheSurveyCouldNot) {
  // The survey's read fails; the one before the save succeeds.
  sim.setFaults(kId, OversizeSettingsReplies());
  WalkToTheSecurityPage();
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last().text, LoadResourceString(130));
  messages.Clear();
  // Its replies fit again by the time the user saves.
  sim.setFaults(kId, {});
  const std::size_t readsBefore = Payloads("9100").size();

  SaveHiddenNetwork();
  EXPECT_EQ(Current(), kIndexAddress);
  const auto writes = Payloads("9204");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_GT(Payloads("9100").size(), readsBefore);
  // What the user typed, and what the page does not show as the print server held it.
  EXPECT_EQ(writes[0].rfind("9204:7000 :Hidden\n", 0), 0u) << writes[0];
  EXPECT_NE(writes[0].find("7003 :0\n"), std::string::npos) << writes[0];
  EXPECT_NE(writes[0].find("7018 :3\n"), std::string::npos) << writes[0];
  EXPECT_NE(writes[0].find("7022 :7\n"), std::string::npos) << writes[0];
}

TEST_F(UnreadSettings, theAddPrinterPageTakesOnlyASettingsReadThatSucceeded) {
  struct Case {
    const char* name;
    bool readFails;
  };
  for (const Case c : {Case{"readFails", true}, Case{"readSucceeds", false}}) {
    sim.clearRecords();
    sim.setFaults(kId, {});
    Discover();
    ASSERT_EQ(state.foundIds.size(), 1u);
    // What an earlier read left; the print server has moved on since.
    ASSERT_EQ(ReadDeviceConfig(kId, state.deviceConfig), 0);
    state.deviceConfig.value7022 = 9;
    ASSERT_TRUE(sim.updateDevice(kId, [](qvrsim::DeviceSetup& d) { d.settings["7000"] = "NewNet"; }));
    if (c.readFails) sim.setFaults(kId, OversizeSettingsReplies());
    messages.Clear();
    OpenAt(kIndexAddPrinter);
    ASSERT_TRUE(Next());
    ASSERT_GT(sim.requestCount(kId, "9100"), 0) << c.name;
    if (c.readFails) {
      EXPECT_EQ(Current(), kIndexAddPrinter) << c.name;
      ASSERT_EQ(messages.Count(), 1) << c.name;
      EXPECT_EQ(messages.Last().text, LoadResourceString(130)) << c.name;
      // As it was, not the defaults a read starts from.
      EXPECT_EQ(state.deviceConfig.ssid, "OldNet") << c.name;
      EXPECT_EQ(state.deviceConfig.value7022, 9) << c.name;
      EXPECT_EQ(state.deviceConfig.serverName, "Office PS") << c.name;
    } else {
      EXPECT_EQ(CurrentDialog(), kDialogPrinters) << c.name;
      EXPECT_EQ(state.deviceConfig.ssid, "NewNet") << c.name;
      EXPECT_EQ(state.deviceConfig.value7022, 7) << c.name;
    }
    sim.setFaults(kId, {});
    ASSERT_TRUE(sim.updateDevice(kId, [](qvrsim::DeviceSetup& d) { d.settings["7000"] = "OldNet"; }));
    sheet.reset();
  }
}

}  // namespace
