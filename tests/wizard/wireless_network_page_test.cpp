// The wireless network page against a test print server on 127.0.0.1: the
// site survey and its passes, the list, the preselection, what Next takes
// into the settings, the failures, and the column widths kept across runs.
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <thread>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>
#include <wizard/controls/sort_list_ctrl.h>

#include "pages/wireless_network_page.h"
#include "wizard/network_list_look.h"
#include "wizard_fixture.h"

namespace {

constexpr const char* kServer = "GP000001";

qvrsim::SurveyNetwork Network(std::string ssid, std::string mac, std::string security,
                              std::string signal, std::string channel = "6") {
  qvrsim::SurveyNetwork n;
  n.ssid = std::move(ssid);
  n.mac = std::move(mac);
  n.security = std::move(security);
  n.signal = std::move(signal);
  n.channel = std::move(channel);
  return n;
}

bool AllZero(const WepKeyBuffer& key) {
  return std::all_of(key.begin(), key.end(), [](char c) { return c == '\0'; });
}

class WirelessNetworkPageTest : public WizardFixture {
 public:
  void SetUp() override {
    WizardFixture::SetUp();
    // Column widths go to QSettings: keep them away from the user's own.
    ASSERT_TRUE(settingsDir.isValid());
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, settingsDir.path());
    Connected(1);
    SetAir({});  // each test chooses what the print server sees
  }
  void TearDown() override {
    sheet.reset();  // the page saves its widths now, still into the temporary folder
    const QString userPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, userPath);
    WizardFixture::TearDown();
  }

  void SetAir(std::vector<qvrsim::SurveyNetwork> air) {
    ASSERT_TRUE(sim.updateDevice(kServer, [&](qvrsim::DeviceSetup& d) { d.survey = air; }));
  }
  // The print server's current wireless settings (what the survey's read brings in).
  void SetDeviceSettings(const qvrsim::Settings& settings) {
    for (const auto& [key, value] : settings) ASSERT_TRUE(sim.setSetting(kServer, key, value));
  }

  WirelessNetworkPage* NetworkPage() const {
    return static_cast<WirelessNetworkPage*>(Page(kIndexNetwork));
  }
  SortListCtrl* List() const { return ControlOf<SortListCtrl>(kIndexNetwork, 1006); }
  QPushButton* RefreshButton() const { return ControlOf<QPushButton>(kIndexNetwork, 1003); }
  QProgressBar* Bar() const { return ControlOf<QProgressBar>(kIndexNetwork, 1043); }

  // The activation's posted Refresh has started a survey; waits for its end.
  void WaitForSurvey() {
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(NetworkPage()->Runner()->Running());
    ASSERT_TRUE(WaitForButtons());
  }
  // Opens the sheet on the page and waits until its survey has ended.
  void Survey() {
    OpenAt(kIndexNetwork);
    WaitForSurvey();
  }
  QStringList Column(int column) const { return List()->columnTexts(column); }
  void SelectRow(int row) {
    List()->clearSelection();
    List()->topLevelItem(row)->setSelected(true);
  }
  // Next with the chosen row; the wizard moves on to the security page.
  void NextToSecurity() {
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), kIndexSecurity);
  }

  QTemporaryDir settingsDir;
};

// Three networks as the print server reports them: neither by name nor by strength.
std::vector<qvrsim::SurveyNetwork> ThreeNetworks() {
  return {Network("Alpha", "00a0c5112233", "1", "85", "1"),
          Network("Bravo", "0a1b2c3d4e5f", "2", "9", "11"),
          Network("Charlie", "00904bc0ffee", "0", "100", "6")};
}

TEST_F(WirelessNetworkPageTest, shouldListTheNetworksOfTheFirstPassAfterOneSurveyAndOneRead) {
  SetAir(ThreeNetworks());
  Survey();
  EXPECT_EQ(sim.requestCount(kServer, "9107"), 1);
  EXPECT_EQ(sim.requestCount(kServer, "9100"), 1);
  EXPECT_EQ(Column(0), (QStringList{"Charlie", "Alpha", "Bravo"}));
  EXPECT_EQ(messages.Count(), 0);
  EXPECT_EQ(Bar()->value(), 100);
  EXPECT_TRUE(RefreshButton()->isEnabled());
}

TEST_F(WirelessNetworkPageTest, shouldSurveyThreeTimesUntilTheThirdPassFindsNetworks) {
  // The print server sees nothing until its third survey.
  std::jthread air([&] {
    if (sim.waitForRequests(kServer, "9100", 2, std::chrono::seconds(20)))
      sim.updateDevice(kServer, [](qvrsim::DeviceSetup& d) { d.survey = ThreeNetworks(); });
  });
  Survey();
  EXPECT_EQ(sim.requestCount(kServer, "9107"), 3);
  EXPECT_EQ(sim.requestCount(kServer, "9100"), 3);
  EXPECT_EQ(Column(0), (QStringList{"Charlie", "Alpha", "Bravo"}));
  EXPECT_EQ(messages.Count(), 0);
}

TEST_F(WirelessNetworkPageTest, shouldShowFiveColumnsWithTheSurveyTexts) {
  SetAir({Network("Alpha", "00a0c5112233", "1", "85", "1"),
          Network("Bravo", "0a1b2c3d4e5f", "2", "9", "11"),
          Network("Charlie", "00904bc0ffee", "0", "100", "6"),
          Network("Delta", "000000000001", "3", "50", "13"),
          Network("Echo", "000000000002", "", "50", "")});
  Survey();
  const QTreeWidgetItem* head = List()->headerItem();
  ASSERT_EQ(List()->columnCount(), 5);
  const int fifth = List()->width() / 5;
  const QStringList names{"SSID", "Mac Address", "Channel", "Signal", "Security"};
  const int widths[] = {fifth + 18, fifth + 36, fifth - 30, fifth - 25, fifth - 20};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(head->text(c), names[c]);
    EXPECT_EQ(List()->header()->sectionSize(c), widths[c]) << c;
  }
  // Strongest first; the two at 50% keep the print server's order.
  EXPECT_EQ(Column(0), (QStringList{"Charlie", "Alpha", "Delta", "Echo", "Bravo"}));
  EXPECT_EQ(Column(1), (QStringList{"00-90-4B-C0-FF-EE", "00-A0-C5-11-22-33", "00-00-00-00-00-01",
                                    "00-00-00-00-00-02", "0A-1B-2C-3D-4E-5F"}));
  EXPECT_EQ(Column(2), (QStringList{"6", "1", "13", "", "11"}));
  EXPECT_EQ(Column(3), (QStringList{"100%", "85%", "50%", "50%", "9%"}));
  EXPECT_EQ(Column(4), (QStringList{"None", "WEP", "None", "None", "WPA-PSK"}));
  EXPECT_EQ(List()->topLevelItem(0)->text(3), "100%");  // what the user sees, too
}

// How many dark pixels the cell (row, column) of `list` shows in its first
// `width` pixels (where the bars or the lock are drawn).
int InkBeforeText(SortListCtrl* list, int row, int column, int width) {
  const QImage picture = list->viewport()->grab().toImage();
  const qreal ratio = picture.devicePixelRatio();
  const QRect cell = list->visualRect(list->model()->index(row, column));
  int ink = 0;
  for (int y = int(cell.top() * ratio); y < int((cell.bottom() + 1) * ratio); ++y)
    for (int x = int(cell.left() * ratio); x < int((cell.left() + width) * ratio); ++x)
      if (qGray(picture.pixel(x, y)) < 100) ++ink;
  return ink;
}

TEST(SignalBars, shouldLightOneBarPerQuarter) {
  const std::pair<int, int> cases[] = {{-5, 0}, {0, 0},  {1, 1},  {25, 1}, {26, 2},  {50, 2},
                                       {51, 3}, {75, 3}, {76, 4}, {100, 4}, {150, 4}};
  for (const auto& [percent, bars] : cases) EXPECT_EQ(SignalBars(percent), bars) << percent;
}

TEST_F(WirelessNetworkPageTest, shouldDrawSignalBarsAndALockWhileTheCellsKeepTheirTexts) {
  SetAir({Network("Strong", "00a0c5112233", "2", "90"), Network("Weak", "0a1b2c3d4e5f", "0", "10")});
  Survey();
  ASSERT_EQ(List()->rowCount(), 2);
  // Screen readers and sorting read the texts, which stay as they were.
  EXPECT_EQ(Column(3), (QStringList{"90%", "10%"}));
  EXPECT_EQ(Column(4), (QStringList{"WPA-PSK", "None"}));
  const int mark = List()->fontMetrics().ascent();
  const int strongBars = InkBeforeText(List(), 0, 3, mark);
  const int weakBars = InkBeforeText(List(), 1, 3, mark);
  EXPECT_GT(weakBars, 0) << "one bar is lit";
  EXPECT_GT(strongBars, 2 * weakBars) << "four bars against one";
  EXPECT_GT(InkBeforeText(List(), 0, 4, mark), 0) << "a lock before WPA-PSK";
  EXPECT_EQ(InkBeforeText(List(), 1, 4, mark), 0) << "no lock before an open network";
}

TEST_F(WirelessNetworkPageTest, shouldTellHowToJoinANetworkThatHidesItsName) {
  Survey();
  const QWidget* page = NetworkPage();
  const auto* hint = page->findChild<QLabel*>(QStringLiteral("hiddenNetworkHint"));
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_TRUE(hint->text().contains(QStringLiteral("SSID")));
  EXPECT_EQ(hint->textFormat(), Qt::PlainText);
  // Between the list and the scanning box, whole, displacing neither.
  const QRect list = List()->geometry();
  const QRect box = Page(kIndexNetwork)->findChild<QWidget*>(QStringLiteral("1037"))->geometry();
  EXPECT_FALSE(hint->geometry().intersects(list));
  EXPECT_FALSE(hint->geometry().intersects(box));
  EXPECT_LE(hint->fontMetrics().horizontalAdvance(hint->text()), hint->width());
  EXPECT_LE(hint->fontMetrics().height(), hint->height());
}

TEST_F(WirelessNetworkPageTest, shouldPreselectTheFirstRowWithTheNameAndModeOfTheSettings) {
  struct Case {
    const char* name;
    const char* ssid;
    const char* mode;
    int row;  // in the list's order; -1 none
  };
  const Case cases[] = {
      {"wpa", "HomeNet", "2", 2},
      // Two access points of one network: the stronger one, first in the list.
      {"open", "Twin", "0", 0},
      {"wep", "Alpha", "1", 1},
      {"modeDiffers", "HomeNet", "1", -1},
      {"caseDiffers", "homenet", "2", -1},
      {"unknownName", "Elsewhere", "0", -1},
  };
  SetAir({Network("Twin", "000000000001", "0", "40"), Network("HomeNet", "000000000002", "2", "60"),
          Network("Alpha", "000000000003", "1", "70"), Network("Twin", "000000000004", "3", "90"),
          Network("Bravo", "000000000005", "2", "20")});
  for (const Case& c : cases) {
    SetDeviceSettings({{"7000", c.ssid}, {"7003", c.mode}});
    Survey();
    EXPECT_EQ(NetworkPage()->PreselectedRow(), c.row) << c.name;
    const QList<QTreeWidgetItem*> selected = List()->selectedItems();
    if (c.row < 0) {
      EXPECT_TRUE(selected.isEmpty()) << c.name;
    } else {
      ASSERT_EQ(selected.size(), 1) << c.name;
      EXPECT_EQ(selected[0], List()->topLevelItem(c.row)) << c.name;
      EXPECT_EQ(List()->currentItem(), selected[0]) << c.name;
      EXPECT_EQ(selected[0]->text(0), c.ssid) << c.name;
    }
    EXPECT_EQ(sheet->focusWidget(), List()) << c.name;
    sheet.reset();
  }
}

// The print server is set up for "Alpha" (WEP 128-bit) with keys and a passphrase.
const qvrsim::Settings kAlphaWep128 = {{"7000", "Alpha"},
                                       {"7003", "1"},
                                       {"7004", "13"},
                                       {"7006", "0123456789abcdef0123456789"},
                                       {"7007", "fedcba9876"},
                                       {"7019", "long passphrase"}};

TEST_F(WirelessNetworkPageTest, shouldTakeTheChosenNetworkAndKeepSecretsOnlyForThePreselectedOne) {
  struct Case {
    const char* name;
    const char* ssid;       // the row chosen
    qvrsim::Settings settings;
    int mode;
    int keyLength;
    bool secretsKept;
  };
  const Case cases[] = {
      // The preselected WEP network: a 128-bit setting and its keys stay.
      {"preselectedWep128", "Alpha", kAlphaWep128, 1, 13, true},
      {"otherWep", "Delta", kAlphaWep128, 1, 13, false},
      {"wepFromWpa", "Delta", {{"7000", "Bravo"}, {"7003", "2"}, {"7004", "32"}}, 1, 5, false},
      {"preselectedWpa", "Bravo", {{"7000", "Bravo"}, {"7003", "2"}, {"7004", "32"},
                                   {"7019", "long passphrase"}}, 2, 32, true},
      {"wpa", "Bravo", kAlphaWep128, 2, 32, false},
      {"open", "Charlie", kAlphaWep128, 0, 0, false},
  };
  SetAir({Network("Alpha", "00a0c5112233", "1", "85"), Network("Bravo", "0a1b2c3d4e5f", "2", "9"),
          Network("Charlie", "00904bc0ffee", "0", "100"), Network("Delta", "00904bc0ff00", "1", "30")});
  for (const Case& c : cases) {
    SetDeviceSettings({{"7000", ""}, {"7003", "0"}, {"7004", "5"}, {"7006", ""},
                       {"7007", ""}, {"7019", ""}});
    SetDeviceSettings(c.settings);
    Survey();
    const int row = static_cast<int>(Column(0).indexOf(c.ssid));
    ASSERT_GE(row, 0) << c.name;
    SelectRow(row);
    const std::string key1 = WepKeyText(state.deviceConfig.wepKeys[0]);
    const std::string passphrase = state.deviceConfig.wpaPassphrase;
    NextToSecurity();
    const DeviceConfig& config = state.deviceConfig;
    EXPECT_EQ(config.ssid, c.ssid) << c.name;
    EXPECT_EQ(config.securityMode, c.mode) << c.name;
    EXPECT_EQ(config.keyLength, c.keyLength) << c.name;
    if (c.secretsKept) {
      EXPECT_EQ(WepKeyText(config.wepKeys[0]), key1) << c.name;
      EXPECT_EQ(config.wpaPassphrase, passphrase) << c.name;
      EXPECT_FALSE(passphrase.empty()) << c.name;
    } else {
      for (const WepKeyBuffer& key : config.wepKeys) EXPECT_TRUE(AllZero(key)) << c.name;
      EXPECT_TRUE(config.wpaPassphrase.empty()) << c.name;
    }
    sheet.reset();
  }
}

TEST_F(WirelessNetworkPageTest, shouldKnowThePreselectedNetworkAfterTheUserSortedTheList) {
  SetAir(ThreeNetworks());
  SetDeviceSettings(kAlphaWep128);
  Survey();
  ASSERT_EQ(NetworkPage()->PreselectedRow(), 1);
  // By name: Alpha moves to the top, and Bravo takes the preselected row's place.
  List()->columnClicked(0);
  ASSERT_EQ(Column(0), (QStringList{"Alpha", "Bravo", "Charlie"}));
  SelectRow(0);
  NextToSecurity();
  EXPECT_EQ(state.deviceConfig.ssid, "Alpha");
  EXPECT_EQ(WepKeyText(state.deviceConfig.wepKeys[0]), "0123456789abcdef0123456789");
  EXPECT_EQ(state.deviceConfig.wpaPassphrase, "long passphrase");

  ASSERT_TRUE(Back());
  WaitForSurvey();
  List()->columnClicked(0);
  SelectRow(1);
  NextToSecurity();
  EXPECT_EQ(state.deviceConfig.ssid, "Bravo");
  EXPECT_TRUE(AllZero(state.deviceConfig.wepKeys[0]));
  EXPECT_TRUE(state.deviceConfig.wpaPassphrase.empty());
}

TEST_F(WirelessNetworkPageTest, shouldLeaveTheSettingsAloneWhenNoRowIsSelected) {
  SetAir(ThreeNetworks());
  SetDeviceSettings(kAlphaWep128);
  Survey();
  List()->clearSelection();
  const DeviceConfig before = state.deviceConfig;
  NextToSecurity();
  EXPECT_EQ(BuildWirelessRequest(state.deviceConfig), BuildWirelessRequest(before));
  EXPECT_EQ(BuildAddressRequest(state.deviceConfig), BuildAddressRequest(before));
  EXPECT_EQ(state.deviceConfig.ssid, "Alpha");  // the print server's, read by the survey
}

TEST_F(WirelessNetworkPageTest, shouldSayItCannotReachThePrintServerAndKeepTheSettings) {
  struct Case {
    const char* name;
    const char* command;
    bool silent;
    std::uint8_t status;
    bool read;  // the survey was taken, so the settings were asked for
  };
  // (The library tries a refused or unanswered request more than once.)
  const Case cases[] = {
      {"surveySilent", "9107", true, 0, false},
      {"surveyRefused", "9107", false, 1, false},
      {"readRefused", "9100", false, 1, true},
  };
  SetAir(ThreeNetworks());
  for (const Case& c : cases) {
    qvrsim::Faults faults;
    faults.commands = {c.command};
    faults.silent = c.silent;
    faults.status = c.status;
    ASSERT_TRUE(sim.setFaults(kServer, faults));
    sim.clearRecords();
    messages.Clear();
    state.deviceConfig = DeviceConfig{};
    state.deviceConfig.ssid = "Kept";
    state.deviceConfig.ipAddress = "10.0.0.7";
    Survey();
    EXPECT_GE(sim.requestCount(kServer, "9107"), 1) << c.name;
    EXPECT_EQ(sim.requestCount(kServer, "9100") > 0, c.read) << c.name;
    // No second survey after a failure.
    if (c.read) {
      EXPECT_EQ(sim.requestCount(kServer, "9107"), 1) << c.name;
    }
    ASSERT_EQ(messages.Count(), 1) << c.name;
    EXPECT_EQ(messages.Last().text, LoadResourceString(130)) << c.name;
    EXPECT_EQ(messages.Last().caption, "Wireless USB Print Server");
    EXPECT_EQ(messages.Last().icon, MessageIcon::Exclamation);
    EXPECT_EQ(List()->rowCount(), 0) << c.name;
    EXPECT_TRUE(RefreshButton()->isEnabled()) << c.name;
    EXPECT_EQ(Bar()->value(), 100) << c.name;
    // A failed read must not turn the selected print server's settings into defaults.
    EXPECT_EQ(state.deviceConfig.ssid, "Kept") << c.name;
    EXPECT_EQ(state.deviceConfig.ipAddress, "10.0.0.7") << c.name;
    NextToSecurity();
    EXPECT_EQ(state.deviceConfig.ssid, "Kept") << c.name;
    sheet.reset();
  }
}

TEST_F(WirelessNetworkPageTest, shouldSayNoNetworkWasFoundAfterThreePasses) {
  Survey();
  EXPECT_EQ(sim.requestCount(kServer, "9107"), 3);
  EXPECT_EQ(sim.requestCount(kServer, "9100"), 3);
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last().text, LoadResourceString(135));
  EXPECT_EQ(messages.Last().icon, MessageIcon::Exclamation);
  EXPECT_EQ(List()->rowCount(), 0);
  NextToSecurity();  // the user types the network's name there
}

TEST_F(WirelessNetworkPageTest, shouldGiveBackTheNameBytesThePrintServerSent) {
  // One name in Windows-1252 and one in UTF-8: both read "Café".
  SetAir({Network("Caf\xE9", "000000000001", "0", "80"),
          Network("Caf\xC3\xA9", "000000000002", "2", "60")});
  SetDeviceSettings({{"7000", "Caf\xE9"}, {"7003", "0"}});
  Survey();
  EXPECT_EQ(Column(0), (QStringList{QString::fromUtf8("Caf\xC3\xA9"), QString::fromUtf8("Caf\xC3\xA9")}));
  EXPECT_EQ(NetworkPage()->PreselectedRow(), 0);
  NextToSecurity();
  EXPECT_EQ(state.deviceConfig.ssid, "Caf\xE9");

  ASSERT_TRUE(Back());
  WaitForSurvey();
  SelectRow(1);
  NextToSecurity();
  EXPECT_EQ(state.deviceConfig.ssid, "Caf\xC3\xA9");
  EXPECT_EQ(state.deviceConfig.securityMode, kSecurityWpaPsk);
}

TEST_F(WirelessNetworkPageTest, shouldKeepColumnWidthsForTheNextRun) {
  SetAir(ThreeNetworks());
  Survey();
  const int mac = List()->header()->sectionSize(1);
  List()->header()->resizeSection(1, mac + 40);
  sheet.reset();
  // A run that never shows the page leaves the widths alone.
  Open();
  sheet.reset();
  Survey();
  EXPECT_EQ(List()->header()->sectionSize(1), mac + 40);
  EXPECT_EQ(List()->header()->sectionSize(0), List()->width() / 5 + 18);
}

TEST_F(WirelessNetworkPageTest, shouldSurveyAgainOnRefreshWithTheButtonsOff) {
  SetAir(ThreeNetworks());
  Survey();
  SelectRow(0);
  ASSERT_TRUE(Click(RefreshButton()));
  EXPECT_TRUE(NetworkPage()->Runner()->Running());
  EXPECT_EQ(sheet->WizardButtons(), 0);
  EXPECT_FALSE(RefreshButton()->isEnabled());
  EXPECT_EQ(List()->rowCount(), 0);
  EXPECT_LE(Bar()->value(), 98);
  NetworkPage()->OnRefresh();  // ignored while a survey runs
  ASSERT_TRUE(WaitForButtons());
  EXPECT_EQ(sim.requestCount(kServer, "9107"), 2);
  EXPECT_EQ(sim.requestCount(kServer, "9100"), 2);
  EXPECT_EQ(List()->rowCount(), 3);
  EXPECT_TRUE(RefreshButton()->isEnabled());
  EXPECT_EQ(sheet->focusWidget(), List());
}

TEST_F(WirelessNetworkPageTest, shouldStopTheSurveyWhenTheSheetGoesAway) {
  // At full scale the survey waits eight seconds after "9107:".
  PsiSettings settings = PSIGetSettings();
  settings.timingScale = 1.0;
  PSISetSettings(settings);
  OpenAt(kIndexNetwork);
  QCoreApplication::sendPostedEvents();
  ASSERT_TRUE(NetworkPage()->Runner()->Running());
  ASSERT_TRUE(sim.waitForRequests(kServer, "9107", 1, std::chrono::seconds(5)));
  const DeviceConfig before = state.deviceConfig;
  sheet.reset();
  EXPECT_FALSE(WorkerRunner::AnyRunning());
  EXPECT_EQ(sim.requestCount(kServer, "9100"), 0);
  EXPECT_EQ(BuildWirelessRequest(state.deviceConfig), BuildWirelessRequest(before));
}

}  // namespace
