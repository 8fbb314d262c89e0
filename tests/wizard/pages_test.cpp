// The pages without device work: printers, region, summary and its file, the
// last page and the port tool.
#include <pwd.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "wizard_fixture.h"

namespace {

class Pages : public WizardFixture {};

TEST_F(Pages, shouldListBothPrinterPortsOnEveryActivation) {
  state.printerModel = {"HP LaserJet 1020", "None"};
  state.printerStatus = {"Ready", ""};
  OpenAt(kIndexPrinters);
  auto* list = ControlOf<QTreeWidget>(kIndexPrinters, 1009);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->headerItem()->text(0), "Printer Port");
  EXPECT_EQ(list->topLevelItem(0)->text(0), "LPT1");
  EXPECT_EQ(list->topLevelItem(0)->text(1), "HP LaserJet 1020");
  EXPECT_EQ(list->topLevelItem(0)->text(2), "Ready");
  EXPECT_EQ(list->topLevelItem(1)->text(0), "LPT2");
  EXPECT_EQ(list->topLevelItem(1)->text(1), "None");
  EXPECT_EQ(list->topLevelItem(1)->text(2), "");
  const int third = list->width() / 3;
  EXPECT_EQ(list->columnWidth(0), third - 30);
  EXPECT_EQ(list->columnWidth(1), third + 25);
  EXPECT_EQ(list->columnWidth(2), third + 2);

  state.printerModel[1] = "(null)";
  sheet->SetActivePage(kIndexRegion);
  sheet->SetActivePage(kIndexPrinters);
  EXPECT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(1)->text(1), "(null)");
}

TEST_F(Pages, shouldSelectTheRegionOfTheCodeAndStoreTheChosenOne) {
  struct Case { int code; const char* shown; int stored; };
  const Case cases[] = {{10, "United States", 10}, {61, "Japan", 61}, {31, "France", 31},
                        {999, "United States", 10}, {0, "United States", 10}};
  for (const Case& c : cases) {
    state.regionCode = c.code;
    OpenAt(kIndexRegion);
    auto* combo = ControlOf<QComboBox>(kIndexRegion, 1020);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 11);
    EXPECT_EQ(combo->itemText(0), "Africa");
    EXPECT_EQ(combo->currentText(), c.shown) << c.code;
    ASSERT_TRUE(Next());
    EXPECT_EQ(state.regionCode, c.stored) << c.code;
    sheet.reset();
  }
}

TEST_F(Pages, shouldStoreTheRegionTheUserPicks) {
  OpenAt(kIndexRegion);
  auto* combo = ControlOf<QComboBox>(kIndexRegion, 1020);
  combo->setCurrentIndex(combo->findText("Canada"));
  ASSERT_TRUE(Next());
  EXPECT_EQ(state.regionCode, 20);
}

class SummaryPage : public WizardFixture {
 protected:
  void SetUp() override {
    WizardFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    state.deviceConfig.serverName = "PS Office";
    state.deviceConfig.subnetMask = "255.255.0.0";
    state.deviceConfig.ssid = "Cafe Net";
    state.deviceConfig.securityMode = 1;
    state.deviceConfig.keyLength = 5;
    state.selectedAddress = "10.1.2.3";
    state.printerModel = {"Laser", ""};
  }
  void Save() {
    auto* save = ControlOf<QPushButton>(kIndexSummary, 1049);
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
  }
  QByteArray Read(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
  }
  QTemporaryDir dir;
};

TEST_F(SummaryPage, shouldShowTheValuesOfTheState) {
  OpenAt(kIndexSummary);
  auto text = [&](int id) { return ControlOf<QLabel>(kIndexSummary, id)->text(); };
  EXPECT_EQ(text(1042), "PS Office");
  EXPECT_EQ(text(1048), "10.1.2.3");
  EXPECT_EQ(text(1041), "255.255.0.0");
  EXPECT_EQ(text(1104), "Cafe Net");
  EXPECT_EQ(text(1051), "WEP 64 Bit");
  auto* list = ControlOf<QTreeWidget>(kIndexSummary, 1009);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(1)->text(0), "LPT2");
  EXPECT_EQ(sheet->WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
}

TEST_F(SummaryPage, shouldSaveANewFileNamedConfigAsConfigTxt) {
  fileDialog.SetAnswer(dir.filePath("Config"));
  OpenAt(kIndexSummary);
  Save();
  EXPECT_EQ(fileDialog.calls, 1);
  EXPECT_TRUE(fileDialog.lastRequest.initialPath.endsWith("/Config"));
  EXPECT_EQ(fileDialog.lastRequest.defaultSuffix, "txt");
  EXPECT_EQ(fileDialog.lastRequest.filters,
            QStringList({"ini Files (*.txt)", "All Files (*)"}));
  EXPECT_TRUE(fileDialog.lastRequest.confirmOverwrite);
  EXPECT_EQ(Read(dir.filePath("Config.txt")),
            QByteArray("[Setting]\r\n"
                       "PrintServerName=\"PS Office\"\r\n"
                       "IPAddress=\"10.1.2.3\"\r\n"
                       "SubnetAddress=\"255.255.0.0\"\r\n"
                       "SSID=\"Cafe Net\"\r\n"
                       "SecurityMode=\"WEP 64 Bit\"\r\n"));
  EXPECT_FALSE(QFile::exists(dir.filePath("Config")));
  EXPECT_EQ(messages.Count(), 0);
}

TEST_F(SummaryPage, shouldReplaceOnlyItsKeysInAnExistingFile) {
  const QString path = dir.filePath("notes.ini");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Setting]\r\nSecurityMode=\"old\"\r\nMine=1\r\n[Other]\r\nSSID=\"keep\"\r\n");
  }
  fileDialog.SetAnswer(path);
  state.deviceConfig.securityMode = 3;
  OpenAt(kIndexSummary);
  Save();
  EXPECT_EQ(Read(path), QByteArray("[Setting]\r\nSecurityMode=\"\"\r\nMine=1\r\n"
                                   "PrintServerName=\"PS Office\"\r\n"
                                   "IPAddress=\"10.1.2.3\"\r\n"
                                   "SubnetAddress=\"255.255.0.0\"\r\n"
                                   "SSID=\"Cafe Net\"\r\n"
                                   "[Other]\r\nSSID=\"keep\"\r\n"));
}

TEST_F(SummaryPage, shouldWriteNothingWhenTheDialogIsCancelled) {
  fileDialog.SetAnswer(std::nullopt);
  OpenAt(kIndexSummary);
  Save();
  EXPECT_EQ(fileDialog.calls, 1);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A link another user planted under the chosen name in a shared folder is
// not written through, and the user is told why no file appeared.
TEST_F(SummaryPage, shouldRefuseAnotherUsersLinkWithAMessage) {
  if (::geteuid() != 0) GTEST_SKIP() << "planting another user's link takes root";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const QString victim = dir.filePath("bashrc");
  const QString link = dir.filePath("Config.txt");
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("alias ls='ls -F'\n");
  }
  ASSERT_TRUE(QFile::link(victim, link));
  ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), nobody->pw_uid, gid_t(-1)), 0);
  fileDialog.SetAnswer(link);
  OpenAt(kIndexSummary);
  Save();
  EXPECT_EQ(Read(victim), QByteArray("alias ls='ls -F'\n"));
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_TRUE(messages.Last().text.contains(link)) << messages.Last().text.toStdString();
}

class SetUpPcPage : public WizardFixture {};

TEST_F(SetUpPcPage, shouldOfferNextWhenYesAndFinishWhenNo) {
  OpenAt(kIndexSetUpPc);
  EXPECT_EQ(sheet->WizardButtons(), PSWIZB_BACK | PSWIZB_FINISH);
  EXPECT_EQ(sheet->FinishButton()->text(), "&Next >");
  EXPECT_EQ(ControlOf<QLabel>(kIndexSetUpPc, 1012)->text(), LoadResourceString(136));
  ClickRadio(kIndexSetUpPc, 1008);
  EXPECT_EQ(sheet->FinishButton()->text(), "&Finish");
  ClickRadio(kIndexSetUpPc, 1007);
  EXPECT_EQ(sheet->FinishButton()->text(), "&Next >");
}

TEST_F(SetUpPcPage, shouldStartNothingWhenNoIsChosen) {
  OpenAt(kIndexSetUpPc);
  ClickRadio(kIndexSetUpPc, 1008);
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(programs.calls.empty());
  EXPECT_TRUE(sheet->Closing());
  EXPECT_TRUE(state.setUpThisPC);  // only Back stores the choice
}

TEST_F(SetUpPcPage, shouldKeepTheChoiceAcrossBack) {
  OpenAt(kIndexSetUpPc);
  ClickRadio(kIndexSetUpPc, 1008);
  ASSERT_TRUE(Back());
  EXPECT_FALSE(state.setUpThisPC);
  ASSERT_TRUE(Next());
  EXPECT_TRUE(ControlOf<QRadioButton>(kIndexSetUpPc, 1008)->isChecked());
  EXPECT_EQ(sheet->FinishButton()->text(), "&Finish");
}

TEST_F(SetUpPcPage, shouldTryTheCdCopyAndReportWhatFailed) {
  struct Case { int os; int beside; int cd; const char* cdPath; const char* message; };
  const Case cases[] = {
      {0, 33, 0, nullptr, nullptr},
      {0, 2, 33, "/media/cdrom/Utility/Utility/WINNT_XP/Tethera", nullptr},
      {8, 3, 2, "/media/cdrom/Utility/Utility/WINNT_VISTA/Tethera", "The specified file was not found."},
      {0, 5, 0, nullptr, "The operating system denied access to the specified file."},
  };
  for (const Case& c : cases) {
    programs.calls.clear();
    messages.Clear();
    host.SetOsVersionCode(c.os);
    programs.resultFor = [&](const std::string& file) {
      return file == "/opt/skyvale/bin/Tethera" ? c.beside : c.cd;
    };
    OpenAt(kIndexSetUpPc);
    ASSERT_TRUE(Finish());
    ASSERT_EQ(programs.calls.size(), c.cdPath ? 2u : 1u) << c.beside;
    EXPECT_EQ(programs.calls[0].file, "/opt/skyvale/bin/Tethera");
    EXPECT_EQ(programs.calls[0].arguments, std::vector<std::string>{"2"});
    if (c.cdPath) {
      EXPECT_EQ(programs.calls[1].file, c.cdPath);
    }
    if (c.message) {
      ASSERT_EQ(messages.Count(), 1);
      EXPECT_EQ(messages.Last().text, c.message);
      EXPECT_EQ(messages.Last().caption, "Skyvale");
      EXPECT_EQ(messages.Last().icon, MessageIcon::None);
    } else {
      EXPECT_EQ(messages.Count(), 0);
    }
    EXPECT_TRUE(sheet->Closing());  // the wizard ends whatever the result
    sheet.reset();
  }
}

}  // namespace
