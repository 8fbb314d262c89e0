// The wireless security page against a test print server on 127.0.0.1: what
// it shows, what it refuses, what it writes, and how the save ends.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <device/wep_keys.h>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "wizard/device_text.h"
#include <openssl/evp.h>

#include "wizard_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr char kId[] = "GP000001";
const qvrsim::SurveyNetwork kHomeNet{"HomeNet", "0013F7A1B2C4", "6", "0", "2", "82", "passphrase"};
const qvrsim::SurveyNetwork kOldLink{"OldLink", "000FB5123456", "1", "0", "1", "35", "0123456789"};
const qvrsim::SurveyNetwork kWideLink{"WideLink", "000FB5654321", "1", "0", "1", "40",
                                      "0123456789abcdef0123456789"};
const qvrsim::SurveyNetwork kCafe{"CafeGuest", "00904C5E6F70", "11", "0", "0", "47", ""};

constexpr int kRadios[4] = {1053, 1054, 1055, 1056};
constexpr int kKeys64[4] = {1039, 1041, 1042, 1043};
constexpr int kKeys128[4] = {1038, 1045, 1044, 1046};
constexpr int kInputs[] = {1053, 1054, 1055, 1056, 1039, 1041, 1042, 1043, 1038,
                           1045, 1044, 1046, 1027, 1095, 1022, 1089, 1092, 1069};

// Types `text` key by key, letters beyond ASCII included.
void Type(QWidget* widget, const QString& text) {
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(c.toUpper().unicode()),
                        QString(c), Qt::NoModifier);
}

void SetKey(DeviceConfig& config, int key, const std::string& text) {
  SetWepKey(config.wepKeys[key], text);
}

class SecurityPageTest : public WizardFixture {
 public:
  // One selected print server that sees `networks` and joins one quickly
  // (well before the first link question, 5 s after the apply).
  void Server(std::vector<qvrsim::SurveyNetwork> networks, qvrsim::Faults faults = {}) {
    Connected();
    ASSERT_TRUE(sim.updateDevice(kId, [&](qvrsim::DeviceSetup& d) {
      d.survey = std::move(networks);
      d.joinTime = 1000ms;
    }));
    ASSERT_TRUE(sim.setFaults(kId, faults));
  }
  void OpenPage() { OpenAt(kIndexSecurity); }

  QLineEdit* Edit(int id) const { return ControlOf<QLineEdit>(kIndexSecurity, id); }
  QComboBox* Combo(int id) const { return ControlOf<QComboBox>(kIndexSecurity, id); }
  QAbstractButton* Radio(int key) const {
    return ControlOf<QAbstractButton>(kIndexSecurity, kRadios[key]);
  }
  QWidget* Widget(int id) const { return ControlOf<QWidget>(kIndexSecurity, id); }
  bool Shown(int id) const { return Widget(id)->isVisibleTo(Page(kIndexSecurity)); }

  // Presses Next and waits until the save has ended and the page acted on it.
  void Save() {
    ASSERT_TRUE(Next());
    ASSERT_TRUE(WaitUntil(
        [&] {
          return !WorkerRunner::AnyRunning() &&
                 (sheet->Closing() || Current() != kIndexSecurity || sheet->WizardButtons() != 0);
        },
        20s));
  }
  // Commands the print server received, discovery left out.
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const auto& r : sim.requests(kId))
      if (r.command != "9007") commands.push_back(r.command);
    return commands;
  }
  int Count(const std::string& command) const { return sim.requestCount(kId, command); }
  // The one wireless write, as received.
  std::string Written() const {
    std::string payload;
    for (const auto& r : sim.requests(kId))
      if (r.command == "9204") payload = r.payload;
    return payload;
  }
  void ExpectInputError(const QString& text) const {
    EXPECT_EQ(messages.Last().text, text);
    EXPECT_EQ(messages.Last().caption, kApplicationTitle);
    EXPECT_EQ(messages.Last().icon, MessageIcon::Exclamation);
    EXPECT_EQ(messages.Last().buttons, MessageButtons::Ok);
  }
};

// --- what the page shows ---

TEST_F(SecurityPageTest, shouldOpenOnTheStoredSecurityChoice) {
  struct Case {
    const char* name;
    int mode;
    int keyLength;
    int authType;
    int defaultKey;
    int choice;
    int auth;
    int checkedRadio;  // -1 none
  };
  const Case cases[] = {
      {"none", 0, 5, 1, 0, 0, 0, 0},
      {"wep64", 1, 5, 2, 2, 1, 1, 2},
      {"wep128", 1, 13, 1, 3, 2, 0, 3},
      {"wepOddLength", 1, 32, 2, 1, 2, 1, 1},
      {"wpa", 2, 32, 1, 0, 3, 0, 0},
      {"defaultKeyOutOfRange", 1, 5, 1, 7, 1, 0, -1},
  };
  for (const Case& c : cases) {
    state.deviceConfig = DeviceConfig{};
    state.deviceConfig.securityMode = c.mode;
    state.deviceConfig.keyLength = c.keyLength;
    state.deviceConfig.authType = c.authType;
    state.deviceConfig.defaultKeyIndex = c.defaultKey;
    state.deviceConfig.wpaPassphrase = "opensesame";
    state.wirelessSaved = true;
    OpenPage();
    EXPECT_EQ(Combo(1092)->currentIndex(), c.choice) << c.name;
    EXPECT_EQ(Combo(1069)->currentIndex(), c.auth) << c.name;
    for (int key = 0; key < 4; ++key) EXPECT_EQ(Radio(key)->isChecked(), key == c.checkedRadio) << c.name;
    const bool wep = c.choice == 1 || c.choice == 2;
    for (int id : {1098, 1069, 1101, 1022, 1027, 1053, 1054, 1055, 1056})
      EXPECT_EQ(Shown(id), wep) << c.name << " " << id;
    for (int key = 0; key < 4; ++key) {
      EXPECT_EQ(Shown(kKeys64[key]), c.choice == 1) << c.name;
      EXPECT_EQ(Shown(kKeys128[key]), c.choice == 2) << c.name;
    }
    EXPECT_EQ(Shown(1095), c.choice == 3) << c.name;
    EXPECT_EQ(Shown(1097), c.choice == 3) << c.name;
    EXPECT_EQ(Edit(1095)->text(), c.choice == 3 ? "opensesame" : "") << c.name;
    EXPECT_TRUE(Shown(1089) && Shown(1092));
    for (int id : {1058, 1066, 1035, 1023}) EXPECT_FALSE(Shown(id)) << c.name;
    EXPECT_EQ(sheet->WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
    EXPECT_FALSE(state.wirelessSaved) << c.name;
    sheet.reset();
  }
}

TEST_F(SecurityPageTest, shouldPutTheWpaPassphraseOnTheAuthenticationRow) {
  OpenPage();
  EXPECT_EQ(Widget(1097)->pos(), Widget(1098)->pos());
  EXPECT_EQ(Widget(1095)->pos(), QPoint(Widget(1092)->x(), Widget(1069)->y()));
  EXPECT_EQ(Widget(1089)->font(), state.bodyFont);
  EXPECT_EQ(Widget(1039)->font(), state.bodyFont);
  EXPECT_EQ(Widget(1056)->font(), state.bodyFont);
}

TEST_F(SecurityPageTest, shouldHideTheSecretsUntilShowCharactersIsTickedOnEachVisit) {
  state.deviceConfig.securityMode = 1;
  state.deviceConfig.keyLength = kWepKeyLength64;
  SetKey(state.deviceConfig, 0, "0123456789");
  OpenPage();
  auto* show = Page(kIndexSecurity)->findChild<QCheckBox*>(QStringLiteral("showCharacters"));
  ASSERT_NE(show, nullptr);
  const std::vector<int> secrets{1095, 1022, 1039, 1041, 1042, 1043, 1038, 1045, 1044, 1046};
  const auto echoes = [&](QLineEdit::EchoMode mode) {
    for (int id : secrets)
      if (Edit(id)->echoMode() != mode) return false;
    return true;
  };
  EXPECT_FALSE(show->isChecked());
  EXPECT_TRUE(echoes(QLineEdit::Password));
  EXPECT_EQ(Edit(1039)->text(), "0123456789");  // hidden, not changed

  QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(4, show->height() / 2));
  EXPECT_TRUE(show->isChecked());
  EXPECT_TRUE(echoes(QLineEdit::Normal));
  // The fields' input rules stay: a key takes hex digits up to its length.
  Edit(1041)->clear();
  QTest::keyClicks(Edit(1041), "12g4567890ABC");
  EXPECT_EQ(Edit(1041)->text(), "124567890A");

  // The next visit starts hidden again.
  ASSERT_TRUE(sheet->SetActivePage(kIndexAddress));
  ASSERT_TRUE(sheet->SetActivePage(kIndexSecurity));
  EXPECT_FALSE(show->isChecked());
  EXPECT_TRUE(echoes(QLineEdit::Password));
}

TEST_F(SecurityPageTest, shouldPutShowCharactersUnderTheLastSecretFieldOfEachChoice) {
  OpenPage();
  QWidget* page = Page(kIndexSecurity);
  auto* show = page->findChild<QCheckBox*>(QStringLiteral("showCharacters"));
  ASSERT_NE(show, nullptr);
  struct Case {
    int choice;
    int below;  // 0: not shown
  };
  for (const Case c : {Case{0, 0}, Case{1, 1043}, Case{2, 1046}, Case{3, 1095}}) {
    Combo(1092)->setCurrentIndex(c.choice);
    EXPECT_EQ(show->isVisibleTo(page), c.below != 0) << c.choice;
    if (!c.below) continue;
    EXPECT_EQ(show->x(), Widget(c.below)->x()) << c.choice;
    EXPECT_GT(show->y(), Widget(c.below)->geometry().bottom()) << c.choice;
    EXPECT_TRUE(page->rect().contains(show->geometry())) << c.choice;
    for (const QWidget* other : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (other != show && other->isVisibleTo(page) && !qobject_cast<const QGroupBox*>(other)) {
        EXPECT_FALSE(other->geometry().intersects(show->geometry()))
            << c.choice << " overlaps " << other->objectName().toStdString();
      }
  }
}

TEST_F(SecurityPageTest, shouldShowAllZeroKeysEmptyAndOnlyTheStoredGroup) {
  DeviceConfig& config = state.deviceConfig;
  config.securityMode = 1;
  config.keyLength = 5;
  SetKey(config, 0, "0000000000");
  SetKey(config, 1, "0123456789abcdef0123456789");  // 64-bit shows the first ten
  SetKey(config, 2, "00000000001");
  OpenPage();
  EXPECT_EQ(Edit(kKeys64[0])->text(), "");
  EXPECT_EQ(Edit(kKeys64[1])->text().toLower(), "0123456789");
  EXPECT_EQ(Edit(kKeys64[2])->text(), "");  // its first ten characters are zeros
  EXPECT_EQ(Edit(kKeys64[3])->text(), "");
  // The 128-bit group was not loaded: it shows what it held, empty at first.
  Combo(1092)->setCurrentIndex(2);
  EXPECT_TRUE(Shown(kKeys128[1]));
  for (int key : kKeys128) EXPECT_EQ(Edit(key)->text(), "");

  sheet.reset();
  config.keyLength = 13;
  SetKey(config, 0, std::string(26, '0'));
  SetKey(config, 1, "0000000000");
  OpenPage();
  EXPECT_EQ(Edit(kKeys128[0])->text(), "");
  EXPECT_EQ(Edit(kKeys128[1])->text(), "0000000000");  // not a 128-bit zero key
  EXPECT_EQ(Edit(kKeys128[2])->text(), "00000000001");
}

TEST_F(SecurityPageTest, shouldLimitTypingWithoutCuttingWhatThePrintServerHolds) {
  state.deviceConfig.securityMode = 1;
  OpenPage();
  QLineEdit* ssid = Edit(1089);
  QTest::keyClicks(ssid, QString(40, 'a'));
  EXPECT_EQ(ssid->text(), QString(32, 'a'));
  ssid->clear();
  Type(ssid, QString(20, QChar(0xE9)));  // two bytes each
  EXPECT_EQ(ssid->text(), QString(16, QChar(0xE9)));
  QTest::keyClicks(Edit(kKeys64[0]), "0123456789ABCDEF0123456789");
  EXPECT_EQ(Edit(kKeys64[0])->text(), "0123456789");
  QTest::keyClicks(Edit(1022), QString(40, 'p'));
  EXPECT_EQ(Edit(1022)->text(), QString(32, 'p'));
  QTest::keyClicks(Edit(1095), QString(64, 'k'));
  EXPECT_EQ(Edit(1095)->text(), QString(63, 'k'));
  sheet.reset();

  const std::string longSsid(40, 's');
  state.deviceConfig.ssid = longSsid;
  state.deviceConfig.securityMode = 2;
  state.deviceConfig.wpaPassphrase = std::string(70, 'w');
  OpenPage();
  ssid = Edit(1089);
  EXPECT_EQ(ssid->text(), QString::fromStdString(longSsid));
  ssid->end(false);
  QTest::keyClicks(ssid, "x");
  EXPECT_EQ(ssid->text(), QString::fromStdString(longSsid));
  QTest::keyClick(ssid, Qt::Key_Backspace);
  EXPECT_EQ(ssid->text().size(), 39);
  EXPECT_EQ(Edit(1095)->text(), QString(70, 'w'));
  Edit(1095)->end(false);
  QTest::keyClicks(Edit(1095), "k");
  EXPECT_EQ(Edit(1095)->text(), QString(70, 'w'));
}

// --- Generate ---

TEST_F(SecurityPageTest, shouldGenerateFromWindows1252BytesAndRefuseWhatHasNone) {
  state.deviceConfig.securityMode = 1;
  state.deviceConfig.keyLength = 5;
  OpenPage();
  auto* generate = ControlOf<QPushButton>(kIndexSecurity, 1027);
  Edit(1022)->setText(QStringLiteral("caf\u00e9"));
  ASSERT_TRUE(Click(generate));
  // The same keys another system makes from the byte 0xE9, not from UTF-8.
  const std::array<std::string, 4> keys = DeriveWep64Keys("caf\xE9");
  EXPECT_EQ(Edit(kKeys64[0])->text().toLower().toStdString(), keys[0]);
  EXPECT_EQ(messages.Count(), 0);

  Edit(1022)->setText(QStringLiteral("\u0151"));  // ő has no Windows-1252 byte
  ASSERT_TRUE(Click(generate));
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last().caption, "Skyvale");
  EXPECT_TRUE(messages.Last().text.contains("Windows-1252"));
  EXPECT_EQ(Edit(kKeys64[0])->text().toLower().toStdString(), keys[0]);  // unchanged
}

TEST_F(SecurityPageTest, shouldNeverFillA128BitKeyThatCouldNotBeDerived) {
  state.deviceConfig.securityMode = 1;
  state.deviceConfig.keyLength = 13;
  OpenPage();
  Edit(kKeys128[0])->setText("0123456789ABCDEF0123456789");
  Edit(1022)->setText("secret");
  ASSERT_EQ(EVP_set_default_properties(nullptr, "fips=yes"), 1);  // no MD5 to be had
  const bool clicked = Click(ControlOf<QPushButton>(kIndexSecurity, 1027));
  EVP_set_default_properties(nullptr, "");
  ASSERT_TRUE(clicked);
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_TRUE(messages.Last().text.contains("MD5"));
  EXPECT_EQ(Edit(kKeys128[0])->text(), "0123456789ABCDEF0123456789");
  EXPECT_EQ(Edit(kKeys128[1])->text(), "");
}

TEST_F(SecurityPageTest, shouldGenerateKeysForTheChosenSizeWithoutStoringThem) {
  state.deviceConfig.securityMode = 1;
  state.deviceConfig.keyLength = 5;
  state.deviceConfig.defaultKeyIndex = 2;
  const DeviceConfig before = state.deviceConfig;
  OpenPage();
  auto* generate = ControlOf<QPushButton>(kIndexSecurity, 1027);
  Edit(1022)->setText("secret");
  ASSERT_TRUE(Click(generate));
  const std::array<std::string, 4> keys64 = DeriveWep64Keys("secret");
  // The demonstration network's published key 1 for this passphrase.
  EXPECT_EQ(Edit(kKeys64[0])->text().toLower(), "c93ca31eca");
  for (int key = 0; key < 4; ++key)
    EXPECT_EQ(Edit(kKeys64[key])->text().toLower().toStdString(), keys64[key]);

  Combo(1092)->setCurrentIndex(2);
  ASSERT_TRUE(Click(generate));
  std::string key128;
  ASSERT_TRUE(DeriveWep128Key("secret", key128));
  ASSERT_EQ(key128.size(), 26u);
  for (int key = 0; key < 4; ++key) {
    EXPECT_EQ(Edit(kKeys128[key])->text().toLower().toStdString(), key128);
    EXPECT_EQ(Edit(kKeys64[key])->text().toLower().toStdString(), keys64[key]);
  }
  EXPECT_TRUE(Radio(2)->isChecked());
  EXPECT_EQ(state.deviceConfig.wepKeys, before.wepKeys);
  EXPECT_EQ(messages.Count(), 0);

  Edit(1022)->clear();
  Edit(kKeys128[0])->setText("AB");
  ASSERT_TRUE(Click(generate));
  ASSERT_EQ(messages.Count(), 1);
  ExpectInputError(LoadResourceString(120));
  EXPECT_EQ(Edit(kKeys128[0])->text(), "AB");
}

// --- what Next refuses ---

TEST_F(SecurityPageTest, shouldCheckOnlyTheDefaultWepKey) {
  struct Case {
    const char* name;
    int keyLength;
    std::array<const char*, 4> fields;  // default key: key 2
    QString message;
    const char* fieldAfter;
    bool selected;
  };
  const QString undefined = LoadResourceString(115);
  const QString illegal = LoadResourceString(114);
  const Case cases[] = {
      {"empty64", 5, {"0123456789", "", "0123456789", "0123456789"}, undefined, "", false},
      {"notHex64", 5, {"", "12345G7890", "", ""}, illegal, "", false},
      {"short64", 5, {"", "123456789", "", ""},
       "The required key length is 10 characters !", "123456789", true},
      {"empty128", 13, {"", "", "", ""}, undefined, "", false},
      {"notHex128", 13, {"", "0123456789ABCDEF012345678-", "", ""}, illegal, "", false},
      {"short128", 13, {"", "0123456789", "", ""},
       "The required key length is 26 characters !", "0123456789", true},
  };
  Server({});
  for (const Case& c : cases) {
    messages.Clear();
    state.deviceConfig = DeviceConfig{};
    state.deviceConfig.securityMode = 1;
    state.deviceConfig.keyLength = c.keyLength;
    state.deviceConfig.defaultKeyIndex = 1;
    const DeviceConfig before = state.deviceConfig;
    OpenPage();
    const int* ids = c.keyLength == 5 ? kKeys64 : kKeys128;
    for (int key = 0; key < 4; ++key) Edit(ids[key])->setText(c.fields[key]);  // as pasted
    ASSERT_TRUE(Next()) << c.name;
    ASSERT_EQ(messages.Count(), 1) << c.name;
    ExpectInputError(c.message);
    QLineEdit* field = Edit(ids[1]);
    EXPECT_EQ(field->text(), c.fieldAfter) << c.name;
    EXPECT_EQ(sheet->focusWidget(), field) << c.name;
    EXPECT_EQ(field->hasSelectedText() && field->selectedText() == field->text(), c.selected)
        << c.name;
    EXPECT_EQ(Current(), kIndexSecurity);
    EXPECT_EQ(sheet->WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
    EXPECT_FALSE(WorkerRunner::AnyRunning());
    EXPECT_EQ(state.deviceConfig.wepKeys, before.wepKeys) << c.name;
    EXPECT_EQ(state.deviceConfig.securityMode, 1);
    sheet.reset();
  }
  EXPECT_EQ(Count("9204"), 0);
}

TEST_F(SecurityPageTest, shouldTakeWpaPassphrasesOfEightToSixtyThreeCharacters) {
  for (int length : {7, 8, 63}) {
    const std::string passphrase(static_cast<std::size_t>(length), 'q');
    qvrsim::SurveyNetwork network = kHomeNet;
    network.key = passphrase;
    sim.removeDevice(kId);
    Server({network});
    messages.Clear();
    state.deviceConfig = DeviceConfig{};
    state.deviceConfig.ssid = "HomeNet";
    state.deviceConfig.securityMode = 2;
    OpenPage();
    Edit(1095)->setText(QString::fromStdString(passphrase));
    Save();
    if (length == 7) {
      ASSERT_EQ(messages.Count(), 1);
      ExpectInputError(LoadResourceString(116));
      EXPECT_EQ(sheet->focusWidget(), Edit(1095));
      EXPECT_EQ(Current(), kIndexSecurity);
      EXPECT_EQ(Count("9204"), 0);
      EXPECT_TRUE(state.deviceConfig.wpaPassphrase.empty());
    } else {
      EXPECT_EQ(messages.Count(), 0) << length;
      EXPECT_EQ(Current(), kIndexAddress) << length;
      EXPECT_EQ(sim.setting(kId, "7019"), passphrase);
      EXPECT_EQ(state.deviceConfig.wpaPassphrase, passphrase);
    }
    sheet.reset();
  }
}

// --- what Next writes ---

TEST_F(SecurityPageTest, shouldWriteExactlyTheWirelessSettingsThenWaitForLinkAndAddress) {
  struct Case {
    const char* name;
    qvrsim::SurveyNetwork network;
    int mode;
    const char* expected;
  };
  const Case cases[] = {
      {"wpaPsk", kHomeNet, 2,
       "9204:"
       "7000 :HomeNet\n"
       "7001 :61\n"       // regionCode as decimal text
       "7003 :2\n"
       "7004 :5\n"        // unchanged by WPA-PSK
       "7005 :3\n"
       "7006 :0123456789\n"
       "7007 :\n"
       "7008 :\n"
       "7009 :\n"
       "7012 :1\n"
       "7018 :4\n"        // carried back as read
       "7019 :passphrase\n"
       "7022 :9\n"},
      // Disable sends the stored keys unchanged, with open authentication.
      {"disable", kCafe, 0,
       "9204:"
       "7000 :CafeGuest\n"
       "7001 :61\n"
       "7003 :0\n"
       "7004 :5\n"
       "7005 :3\n"
       "7006 :0123456789\n"
       "7007 :\n"
       "7008 :\n"
       "7009 :\n"
       "7012 :1\n"
       "7018 :4\n"
       "7019 :\n"
       "7022 :9\n"},
  };
  for (const Case& c : cases) {
    sim.removeDevice(kId);
    Server({c.network});
    host.ClearCalls();
    messages.Clear();
    state.deviceConfig = DeviceConfig{};
    state.deviceConfig.ssid = c.network.ssid;
    state.deviceConfig.securityMode = c.mode;
    state.deviceConfig.defaultKeyIndex = 3;
    state.deviceConfig.authType = 2;
    state.deviceConfig.value7018 = 4;
    state.deviceConfig.value7022 = 9;
    state.deviceConfig.ipAddress = "0.0.0.0";
    SetKey(state.deviceConfig, 0, "0123456789");
    if (c.mode == 2) state.deviceConfig.wpaPassphrase = "passphrase";
    state.regionCode = 61;
    state.addressPending = true;
    OpenPage();

    ASSERT_TRUE(Next()) << c.name;
    // Saving: the inputs and the buttons wait, the saving area shows.
    EXPECT_EQ(sheet->WizardButtons(), 0);
    for (int id : {1058, 1066, 1035, 1023}) EXPECT_TRUE(Shown(id)) << id;
    for (int id : kInputs) EXPECT_FALSE(Widget(id)->isEnabled()) << id;
    ASSERT_TRUE(WaitForPage(kIndexAddress)) << c.name;

    EXPECT_EQ(Written(), c.expected) << c.name;
    EXPECT_EQ(Commands(),
              (std::vector<std::string>{"9204", "9201", "9202", "9107", "9206", "9100"}))
        << c.name;
    EXPECT_EQ(host.CallCount("RenewAllLeases"), 1) << c.name;
    EXPECT_TRUE(state.wirelessSaved);
    EXPECT_FALSE(state.addressPending);
    EXPECT_EQ(state.deviceConfig.ipAddress, "192.168.1.120");  // read back from the print server
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_TRUE(sim.linkUp(kId));
    // Back on the page, everything can be changed again.
    for (int id : kInputs) EXPECT_TRUE(ControlOf<QWidget>(kIndexSecurity, id)->isEnabled()) << id;
    sheet.reset();
  }
}

TEST_F(SecurityPageTest, shouldStoreEveryWepKeyAsTypedButCheckOnlyTheDefault) {
  struct Case {
    const char* name;
    qvrsim::SurveyNetwork network;
    int keyLength;
    int defaultRadio;
    const char* expected;
  };
  const Case cases[] = {
      {"wep64", kOldLink, 5, 1,
       "9204:7000 :OldLink\n7001 :10\n7003 :1\n7004 :5\n7005 :1\n"
       "7006 :\n"               // ten zeros shown empty, sent empty
       "7007 :0123456789\n"     // typed
       "7008 :ZZ\n"             // pasted, not hexadecimal: not the default key
       "7009 :abcdef1234\n"     // the print server's own, cut at ten
       "7012 :2\n7018 :0\n7019 :\n7022 :0\n"},
      {"wep128", kWideLink, 13, 3,
       "9204:7000 :WideLink\n7001 :10\n7003 :1\n7004 :13\n7005 :3\n"
       "7006 :\n"
       "7007 :ZZ\n"
       "7008 :abcdef12345\n"  // the print server's own, whole
       "7009 :0123456789ABCDEF0123456789\n"
       "7012 :2\n7018 :0\n7019 :\n7022 :0\n"},
  };
  for (const Case& c : cases) {
    sim.removeDevice(kId);
    Server({c.network});
    messages.Clear();
    state.deviceConfig = DeviceConfig{};
    state.deviceConfig.ssid = c.network.ssid;
    state.deviceConfig.securityMode = 1;
    state.deviceConfig.keyLength = c.keyLength;
    state.deviceConfig.defaultKeyIndex = 0;
    const bool wide = c.keyLength == 13;
    SetKey(state.deviceConfig, 0, wide ? std::string(26, '0') : "0000000000");
    SetKey(state.deviceConfig, wide ? 2 : 3, "abcdef12345");
    OpenPage();
    const int* ids = wide ? kKeys128 : kKeys64;
    ClickRadio(kIndexSecurity, kRadios[c.defaultRadio]);
    Combo(1069)->setCurrentIndex(1);  // Shared Key
    Edit(ids[wide ? 1 : 2])->setText("zz");
    QTest::keyClicks(Edit(ids[c.defaultRadio]),
                     wide ? "0123456789abcdef0123456789" : "0123456789");
    Save();
    EXPECT_EQ(messages.Count(), 0) << c.name;
    EXPECT_EQ(Current(), kIndexAddress) << c.name;
    EXPECT_EQ(Written(), c.expected) << c.name;
    EXPECT_TRUE(state.wirelessSaved);
    sheet.reset();
  }
}

TEST_F(SecurityPageTest, shouldSendTheSsidBytesBackUnchangedWhenNotEdited) {
  const std::string ssids[] = {
      std::string(32, 'n'),
      "Caf\xE9 \x80 Ost",           // Windows-1252
      "Caf\xC3\xA9 Nord",            // UTF-8
      std::string(33, 'n') + "\xE9",  // longer than can be typed
  };
  for (const std::string& ssid : ssids) {
    sim.removeDevice(kId);
    Server({{ssid, "001122334455", "1", "0", "0", "50", ""}});
    state.deviceConfig = DeviceConfig{};
    state.deviceConfig.ssid = ssid;
    OpenPage();
    EXPECT_EQ(Edit(1089)->text(), ShownDeviceText(ssid));
    Save();
    EXPECT_EQ(Current(), kIndexAddress) << ssid;
    EXPECT_EQ(Written().substr(0, 11 + ssid.size() + 1), "9204:7000 :" + ssid + "\n");
    EXPECT_EQ(sim.setting(kId, "7000"), ssid);
    sheet.reset();
  }
  // Edited, the SSID goes as UTF-8.
  sim.removeDevice(kId);
  Server({{"Caf\xC3\xA9", "001122334455", "1", "0", "0", "50", ""}});
  state.deviceConfig = DeviceConfig{};
  state.deviceConfig.ssid = "Caf\xE9!";
  OpenPage();
  QTest::keyClick(Edit(1089), Qt::Key_Backspace);
  Save();
  EXPECT_EQ(sim.setting(kId, "7000"), "Caf\xC3\xA9");
}

// --- how the save ends ---

TEST_F(SecurityPageTest, shouldAskWhetherToGoOnWhenTheLinkNeverComesUp) {
  for (MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
    qvrsim::Faults faults;
    faults.linkNeverUp = true;
    sim.removeDevice(kId);
    Server({kHomeNet}, faults);
    host.ClearCalls();
    messages.Clear();
    state.deviceConfig = DeviceConfig{};
    state.deviceConfig.ssid = "HomeNet";
    state.deviceConfig.securityMode = 2;
    state.deviceConfig.wpaPassphrase = "passphrase";
    OpenPage();
    messages.QueueAnswer(answer);
    Save();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, LoadResourceString(127));
    EXPECT_EQ(messages.Last().caption, kMessageCaption);
    EXPECT_EQ(messages.Last().icon, MessageIcon::None);
    EXPECT_EQ(messages.Last().buttons, MessageButtons::YesNo);
    EXPECT_EQ(Count("9202"), 25);
    EXPECT_EQ(Count("9107"), 0);
    EXPECT_EQ(host.CallCount("RenewAllLeases"), 0);
    EXPECT_FALSE(state.wirelessSaved);
    // The settings are on the print server either way.
    EXPECT_EQ(sim.setting(kId, "7019"), "passphrase");
    if (answer == MessageAnswer::Yes) {
      EXPECT_FALSE(sheet->Closing());
      EXPECT_EQ(Current(), kIndexAddress);
    } else {
      EXPECT_TRUE(sheet->Closing());
    }
    sheet.reset();
  }
}

TEST_F(SecurityPageTest, shouldStayWithMessage130WhenTheWriteIsRefused) {
  qvrsim::Faults faults;
  faults.refuseWrites = true;
  Server({kCafe}, faults);
  state.deviceConfig.ssid = "CafeGuest";
  OpenPage();
  Save();
  EXPECT_EQ(Current(), kIndexSecurity);
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last().text, LoadResourceString(130));
  EXPECT_EQ(messages.Last().caption, kMessageCaption);
  EXPECT_EQ(messages.Last().icon, MessageIcon::Exclamation);
  // Only the write, tried as often as the library tries; nothing applied.
  const std::vector<std::string> commands = Commands();
  ASSERT_FALSE(commands.empty());
  for (const std::string& command : commands) EXPECT_EQ(command, "9204");
  EXPECT_FALSE(state.wirelessSaved);
  EXPECT_EQ(sheet->WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
  for (int id : {1058, 1066, 1035, 1023}) EXPECT_FALSE(Shown(id)) << id;
  for (int id : kInputs) EXPECT_TRUE(Widget(id)->isEnabled()) << id;
  EXPECT_EQ(state.deviceConfig.ssid, "CafeGuest");
}

TEST_F(SecurityPageTest, shouldKeepTheSettingsWhenReadingThemBackFails) {
  qvrsim::Faults faults;
  faults.silent = true;
  faults.commands = {"9100"};
  Server({kHomeNet}, faults);
  state.deviceConfig.ssid = "HomeNet";
  state.deviceConfig.securityMode = 2;
  state.deviceConfig.wpaPassphrase = "passphrase";
  state.deviceConfig.serverName = "Office";
  state.deviceConfig.value7022 = 9;
  OpenPage();
  Save();
  EXPECT_EQ(Current(), kIndexSecurity);
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last().text, LoadResourceString(130));
  EXPECT_EQ(Count("9107"), 1);
  EXPECT_FALSE(state.wirelessSaved);
  // Not the defaults a read starts from: what was written, and the rest as it was.
  EXPECT_EQ(state.deviceConfig.ssid, "HomeNet");
  EXPECT_EQ(state.deviceConfig.wpaPassphrase, "passphrase");
  EXPECT_EQ(state.deviceConfig.securityMode, 2);
  EXPECT_EQ(state.deviceConfig.serverName, "Office");
  EXPECT_EQ(state.deviceConfig.value7022, 9);
}

TEST_F(SecurityPageTest, shouldGoOnWithoutAnAddressAfterFourPasses) {
  struct Case {
    const char* name;
    bool dhcpServer;
  };
  for (const Case& c : {Case{"serverSeen", true}, Case{"noServer", false}}) {
    qvrsim::Faults faults;
    faults.noDhcpServer = !c.dhcpServer;
    sim.removeDevice(kId);
    Server({kCafe}, faults);
    // A server that is still thinking when the wizard looks: the address
    // stays "0.0.0.0" and the print server still reports a DHCP server.
    if (c.dhcpServer) {
      ASSERT_TRUE(sim.updateDevice(kId, [](qvrsim::DeviceSetup& d) { d.dhcp.delay = 60000ms; }));
    }
    messages.Clear();
    state.deviceConfig = DeviceConfig{};
    state.deviceConfig.ssid = "CafeGuest";
    state.addressPending = !c.dhcpServer;
    OpenPage();
    Save();
    EXPECT_EQ(Current(), kIndexAddress) << c.name;
    // The address page may give its hint; the save itself reported nothing.
    for (const Message& m : messages.Messages()) {
      EXPECT_NE(m.text, LoadResourceString(127)) << c.name;
      EXPECT_NE(m.text, LoadResourceString(130)) << c.name;
    }
    EXPECT_TRUE(state.wirelessSaved) << c.name;
    EXPECT_EQ(state.addressPending, c.dhcpServer) << c.name;
    EXPECT_EQ(state.deviceConfig.ipAddress, "0.0.0.0") << c.name;
    EXPECT_EQ(state.deviceConfig.ssid, "CafeGuest") << c.name;
    EXPECT_EQ(Count("9107"), 4) << c.name;
    EXPECT_EQ(Count("9206"), 4) << c.name;
    EXPECT_EQ(Count("9100"), 4) << c.name;
    sheet.reset();
  }
}

TEST_F(SecurityPageTest, shouldEndPromptlyWhenClosedDuringASave) {
  struct Case {
    const char* name;
    bool silentWrite;    // the write's exchange waits out its deadline
    const char* seen;    // close once the print server received this
  };
  const Case cases[] = {{"duringApplyPause", false, "9201"}, {"duringExchange", true, "9204"}};
  for (const Case& c : cases) {
    qvrsim::Faults faults;
    if (c.silentWrite) {
      faults.silent = true;
      faults.commands = {"9204"};
    }
    sim.removeDevice(kId);
    Server({kCafe}, faults);
    state.deviceConfig = DeviceConfig{};
    state.deviceConfig.ssid = "CafeGuest";
    // Real time: a five-second pause, a forty-second exchange.
    PsiSettings settings = PSIGetSettings();
    settings.timingScale = 1.0;
    PSISetSettings(settings);
    OpenPage();
    ASSERT_TRUE(Next());
    ASSERT_TRUE(sim.waitForRequests(kId, c.seen, 1, 5s)) << c.name;
    QElapsedTimer clock;
    clock.start();
    sheet->close();
    sheet.reset();  // the page stops its worker as it goes
    EXPECT_FALSE(WorkerRunner::AnyRunning());
    EXPECT_LT(clock.elapsed(), 3000) << c.name;
    EXPECT_EQ(Count("9202"), 0) << c.name;
    settings.timingScale = kScale;
    PSISetSettings(settings);
  }
}

}  // namespace
