// The three paths through the wizard, from the first page to Finish, against
// a test print server on 127.0.0.1: the pages visited, what the print server
// was sent byte for byte, what it keeps, the summary page and its file.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <resources/dialog_templates.h>

#include "wizard_fixture.h"

namespace {

constexpr const char* kId = "GP1A2B3C";

struct PathCase {
  const char* name;
  bool firstTime;
  bool addPrinter;
  int servers;
  std::vector<int> dialogs;
};

class WizardPaths : public WizardFixture, public ::testing::WithParamInterface<PathCase> {
 public:
  void SetUp() override {
    WizardFixture::SetUp();
    auto server = qvrsim::DeviceSetup::make(kId, "Office PS");
    server.settings["7000"] = "OldNet";  // a network it no longer sees
    server.settings["4000"] = "192.168.1.37";
    server.printers[0].present = true;
    server.printers[0].model = "EPSON Stylus C88+";
    server.survey = {
        {"CafeGuest", "00904c5e6f70", "11", "0", "0", "47", ""},
        {"HomeNet", "0013f7a1b2c4", "6", "0", "2", "82", "home-passphrase"},
    };
    server.dhcp.offeredAddress = "192.168.1.120";
    ASSERT_TRUE(sim.addDevice(server));
    if (GetParam().servers == 2) {
      ASSERT_TRUE(sim.addDevice(qvrsim::DeviceSetup::make("GP7F0009", "Den PS")));
    }
    // The PC is on the print server's future network, by DHCP.
    hostnet::AdapterInfo pc;
    pc.name = "eth0";
    pc.ipAddress = "192.168.1.10";
    pc.ipMask = "255.255.255.0";
    host.SetAdapters({pc});
    fileDialog.SetAnswer(dir.filePath("Config"));
  }

  // What a user does on each page before pressing Next.
  void Act(int dialog) {
    const PathCase& c = GetParam();
    if (dialog == kDialogSetupOption) ClickRadio(kIndexSetupOption, c.firstTime ? 1007 : 1008);
    if (dialog == kDialogUpdate) ClickRadio(kIndexUpdate, c.addPrinter ? 1068 : 1070);
    if (dialog == kDialogRegion) Control<QComboBox>(1020)->setCurrentText("Japan");
    if (dialog == kDialogNetwork) {
      auto* list = Control<QTreeWidget>(1006);
      const auto rows = list->findItems("HomeNet", Qt::MatchExactly, 0);
      ASSERT_EQ(rows.size(), 1);
      list->clearSelection();
      rows[0]->setSelected(true);
    }
    if (dialog == kDialogSecurity) {
      EXPECT_EQ(Control<QLineEdit>(1089)->text(), "HomeNet");
      EXPECT_EQ(Control<QComboBox>(1092)->currentIndex(), 3);  // WPA-PSK, from the row
      QTest::keyClicks(Control<QLineEdit>(1095), "home-passphrase");
    }
    if (dialog == kDialogAddress) {
      // The address the print server obtained on its new network.
      EXPECT_EQ(state.deviceConfig.ipAddress, "192.168.1.120");
      QLineEdit* name = Control<QLineEdit>(1038);
      name->selectAll();
      QTest::keyClicks(name, "Kitchen PS");
    }
    if (dialog == kDialogVerify) {
      EXPECT_EQ(Control<QLabel>(1036)->text(), "Successful");
    }
    if (dialog == kDialogSummary) QTest::mouseClick(Control<QPushButton>(1049), Qt::LeftButton);
  }

  std::vector<std::string> Payloads(const std::string& command) const {
    std::vector<std::string> out;
    for (const auto& r : sim.requests(kId))
      if (r.command == command) out.push_back(r.payload);
    return out;
  }

  QTemporaryDir dir;
};

TEST_P(WizardPaths, shouldVisitThePagesOfThePathAndSetUpThePrintServer) {
  const PathCase& c = GetParam();
  const qvrsim::Settings before = *sim.settings(kId);
  Open();
  std::vector<int> visited{CurrentDialog()};
  QObject::connect(sheet.get(), &CPropertySheetEx2::activePageChanged, [&](int) {
    if (visited.back() != CurrentDialog()) visited.push_back(CurrentDialog());
  });
  for (int step = 0; step < 20 && CurrentDialog() != kDialogSetUpPc; ++step) {
    QApplication::processEvents();  // work a page posts to itself on activation starts
    ASSERT_TRUE(WaitUntil([&] { return !WorkerRunner::AnyRunning() && sheet->WizardButtons() != 0; }));
    const int dialog = CurrentDialog();
    Act(dialog);
    ASSERT_TRUE(Next()) << "Next not available on dialog " << dialog;
    ASSERT_TRUE(WaitUntil([&] { return CurrentDialog() != dialog; }, std::chrono::seconds(30)))
        << "stuck on " << dialog << ": " << messages.Last().text.toStdString();
  }
  ASSERT_EQ(CurrentDialog(), kDialogSetUpPc);
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(sheet->Closing());
  EXPECT_EQ(visited, c.dialogs);
  EXPECT_EQ(messages.Count(), 0) << messages.Last().text.toStdString();
  // "Yes (Recommended)" was left checked: the port tool was started.
  ASSERT_EQ(programs.calls.size(), 1u);
  EXPECT_EQ(programs.calls[0].file, "/opt/skyvale/bin/Tethera");

  const auto writes = Payloads("9204");
  if (!c.firstTime && c.addPrinter) {
    EXPECT_TRUE(writes.empty());
    return;
  }
  // The wireless lines, then the address lines, each followed by "9201:".
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], "9204:7000 :HomeNet\n"
                       "7001 :61\n"
                       "7003 :2\n"
                       "7004 :32\n"
                       "7005 :" + before.at("7005") + "\n"
                       "7006 :\n7007 :\n7008 :\n7009 :\n"  // another network: the keys were cleared
                       "7012 :1\n"
                       "7018 :" + before.at("7018") + "\n"
                       "7019 :home-passphrase\n"
                       "7022 :" + before.at("7022") + "\n");
  EXPECT_EQ(writes[1], "9204:0001 :Kitchen PS\n"
                       "4000 :192.168.1.120\n"
                       "4001 :" + before.at("4001") + "\n"
                       "4002 :255.255.255.0\n"
                       "4020 :Disable\n");
  EXPECT_EQ(Payloads("9201").size(), 2u);
  const qvrsim::Settings after = *sim.settings(kId);
  EXPECT_EQ(after.at("7000"), "HomeNet");
  EXPECT_EQ(after.at("7001"), "61");
  EXPECT_EQ(after.at("4000"), "192.168.1.120");
  EXPECT_EQ(after.at("4020"), "Disable");
  EXPECT_EQ(after.at("0001"), "Kitchen PS");

  QFile summary(dir.filePath("Config.txt"));
  ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
  EXPECT_EQ(summary.readAll(), QByteArray("[Setting]\r\n"
                                          "PrintServerName=\"Kitchen PS\"\r\n"
                                          "IPAddress=\"192.168.1.120\"\r\n"
                                          "SubnetAddress=\"255.255.255.0\"\r\n"
                                          "SSID=\"HomeNet\"\r\n"
                                          "SecurityMode=\"WPA-PSK\"\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WizardPaths,
    ::testing::Values(
        PathCase{"firstTimeOneServer", true, true, 1,
                 {146, 147, 148, 149, 150, 151, 140, 142, 157, 158, 159, 160}},
        PathCase{"firstTimeTwoServers", true, true, 2,
                 {146, 147, 148, 163, 149, 150, 151, 140, 142, 157, 158, 159, 160}},
        PathCase{"addPrinterOneServer", false, true, 1, {146, 147, 148, 152, 164, 150, 159, 160}},
        PathCase{"addPrinterTwoServers", false, true, 2,
                 {146, 147, 148, 163, 152, 164, 150, 159, 160}},
        PathCase{"changeWirelessOneServer", false, false, 1,
                 {146, 147, 148, 152, 151, 140, 142, 157, 158, 159, 160}},
        PathCase{"changeWirelessTwoServers", false, false, 2,
                 {146, 147, 148, 163, 152, 151, 140, 142, 157, 158, 159, 160}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
