// Pictures of the pages, and the checks that find what a person would see wrong.
#include "wizard/page_renderer.h"

#include <resources/dialog_templates.h>
#include <resources/string_table.h>
#include <wizard/controls/page_dialog.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "pages/welcome_page.h"
#include "wizard_fixture.h"

namespace {

std::string Lines(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

bool Mentions(const QStringList& problems, const QString& what) {
  for (const QString& p : problems)
    if (p.contains(what)) return true;
  return false;
}

// What a picture must show beyond its layout, checked on the page's controls
// at the moment it is taken.
struct Sight {
  const char* picture;
  const char* what;
  std::function<bool(const CPropertyPageEx& page)> holds;
};

template <class T = QWidget>
const T* PageControl(const CPropertyPageEx& page, int id) {
  return page.findChild<const T*>(QString::number(id));
}
bool Shown(const CPropertyPageEx& page, int id) {
  const QWidget* w = PageControl(page, id);
  return w && w->isVisibleTo(&page);
}
bool Enabled(const CPropertyPageEx& page, int id) {
  const QWidget* w = PageControl(page, id);
  return w && w->isEnabled();
}
int Rows(const CPropertyPageEx& page, int id) {
  const auto* list = PageControl<QTreeWidget>(page, id);
  return list ? list->topLevelItemCount() : -1;
}
QString TextOf(const CPropertyPageEx& page, int id) {
  if (const auto* label = PageControl<QLabel>(page, id)) return label->text();
  if (const auto* edit = PageControl<QLineEdit>(page, id)) return edit->text();
  return QStringLiteral("<no control %1>").arg(id);
}
int Buttons(const CPropertyPageEx& page) { return page.Sheet()->WizardButtons(); }

const Sight kSights[] = {
    {"02-148-DetectionPage-searching.png", "progress shown, buttons off",
     [](const CPropertyPageEx& p) { return Shown(p, 1060) && Shown(p, 1061) && Buttons(p) == 0; }},
    {"03-163-ServerListPage.png", "the search's three print servers listed",
     [](const CPropertyPageEx& p) { return Rows(p, 1001) == 3; }},
    {"03-163-ServerListPage-searching.png", "list emptied, progress shown, Refresh off",
     [](const CPropertyPageEx& p) {
       return Rows(p, 1001) == 0 && Shown(p, 1061) && !Enabled(p, 1041);
     }},
    {"03-163-ServerListPage-refreshed.png", "list filled again, progress gone",
     [](const CPropertyPageEx& p) {
       return Rows(p, 1001) == 3 && !Shown(p, 1061) && Enabled(p, 1041);
     }},
    {"09-140-WirelessNetworkPage-scanning.png", "list empty, Refresh off, buttons off",
     [](const CPropertyPageEx& p) {
       return Rows(p, 1006) == 0 && !Enabled(p, 1003) && Buttons(p) == 0;
     }},
    {"09-140-WirelessNetworkPage-networks.png", "the survey's networks listed",
     [](const CPropertyPageEx& p) { return Rows(p, 1006) > 0 && Enabled(p, 1003); }},
    // The network the user picked from the survey.
    {"10-142-SecurityPage.png", "the open network picked from the survey",
     [](const CPropertyPageEx& p) { return TextOf(p, 1089) == "CafeGuest" && !Shown(p, 1053); }},
    {"10-142-SecurityPage-wep64.png", "a WEP network, the 64-bit key fields, not the 128-bit ones",
     [](const CPropertyPageEx& p) {
       return TextOf(p, 1089) == "OldLink" && Shown(p, 1039) && !Shown(p, 1038) &&
              Shown(p, 1053);
     }},
    {"10-142-SecurityPage-wpa-psk.png", "a WPA network, the passphrase, no key radios",
     [](const CPropertyPageEx& p) {
       return TextOf(p, 1089) == "HomeNet" && Shown(p, 1095) && !Shown(p, 1053);
     }},
    {"10-142-SecurityPage-saving.png", "saving area shown over the typed network, inputs off",
     [](const CPropertyPageEx& p) {
       return Shown(p, 1066) && Shown(p, 1023) && TextOf(p, 1089) == "CafeGuest" &&
              !Enabled(p, 1089) && Buttons(p) == 0;
     }},
    // The save's result: saved, with the address the demo DHCP server gave.
    {"11-157-AddressPage.png", "the saved print server's address, no Retry",
     [](const CPropertyPageEx& p) {
       return !Shown(p, 1067) && p.State().wirelessSaved &&
              p.State().deviceConfig.ipAddress == "192.168.1.120";
     }},
    {"11-157-AddressPage-no-address.png", "Retry offered",
     [](const CPropertyPageEx& p) { return Shown(p, 1067) && Enabled(p, 1067); }},
    // The address page's state is undone; the save's settings stay.
    {"12-158-VerificationPage.png", "the saved settings checked and written",
     [](const CPropertyPageEx& p) {
       return p.State().deviceConfig.ssid == "CafeGuest" && !p.State().addressPending &&
              p.State().deviceConfig.ipAddress == "192.168.1.120" &&
              TextOf(p, 1036) == "Successful";
     }},
    {"12-158-VerificationPage-verifying.png", "no result yet, buttons off",
     [](const CPropertyPageEx& p) { return TextOf(p, 1036).isEmpty() && Buttons(p) == 0; }},
    {"12-158-VerificationPage-successful.png", "\"Successful\", Back and Next",
     [](const CPropertyPageEx& p) {
       return TextOf(p, 1036) == "Successful" && Buttons(p) == (PSWIZB_BACK | PSWIZB_NEXT);
     }},
    {"12-158-VerificationPage-failed.png", "\"Failed\", only Back",
     [](const CPropertyPageEx& p) {
       return TextOf(p, 1036) == "Failed" && Buttons(p) == PSWIZB_BACK;
     }},
};

// Every page, in sheet order, then the states it offers.
const char* const kPictures[] = {
    "00-146-WelcomePage.png",
    "01-147-SetupOptionPage.png",
    "02-148-DetectionPage.png",
    "02-148-DetectionPage-searching.png",
    "03-163-ServerListPage.png",
    "03-163-ServerListPage-searching.png",
    "03-163-ServerListPage-refreshed.png",
    "04-149-PrinterConnectionPage.png",
    "05-152-UpdateChoicePage.png",
    "06-164-AddPrinterPage.png",
    "07-150-DetectedPrintersPage.png",
    "08-151-RegionPage.png",
    "09-140-WirelessNetworkPage.png",
    "09-140-WirelessNetworkPage-scanning.png",
    "09-140-WirelessNetworkPage-networks.png",
    "10-142-SecurityPage.png",
    "10-142-SecurityPage-disable.png",
    "10-142-SecurityPage-wep64.png",
    "10-142-SecurityPage-wep128.png",
    "10-142-SecurityPage-wpa-psk.png",
    "10-142-SecurityPage-saving.png",
    "11-157-AddressPage.png",
    "11-157-AddressPage-no-address.png",
    "12-158-VerificationPage.png",
    "12-158-VerificationPage-verifying.png",
    "12-158-VerificationPage-successful.png",
    "12-158-VerificationPage-failed.png",
    "13-159-SummaryPage.png",
    "14-160-SetUpPcPage.png",
};

const char* const kMessagePictures[] = {
    "msg-114.png",          "msg-115.png",           "msg-116.png",
    "msg-120.png",          "msg-key-length-10.png", "msg-key-length-26.png",
    "msg-118.png",          "msg-126.png",           "msg-127.png",
    "msg-firewall-question.png", "msg-firewall-opened.png",
    "msg-128.png",          "msg-128-129.png",       "msg-130.png",
    "msg-131.png",          "msg-132.png",           "msg-133.png",
    "msg-134.png",          "msg-135.png",           "msg-invalid-address.png",
    "msg-invalid-mask.png",
};

// One render of every page and state for the whole suite: it takes the
// wizard's real work against the built-in print servers.
class PageRendererRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run = new Run;
    ASSERT_TRUE(run->dir.isValid());
    WizardState state;
    MakePageStyle(state);
    FillSampleState(state);
    run->pages =
        RenderPages(state, run->dir.path(), &run->error, &run->problems, DefaultPageRenderStates(),
                    [](const QString& picture, const CPropertyPageEx& page) {
                      for (const Sight& sight : kSights)
                        if (picture == QLatin1String(sight.picture))
                          run->sights[picture] = sight.holds(page);
                    });
  }
  static void TearDownTestSuite() {
    delete run;
    run = nullptr;
  }
  static QString File(const char* name) { return run->dir.filePath(QString::fromLatin1(name)); }

  struct Run {
    QTemporaryDir dir;
    QString error;
    QStringList pages, problems;
    std::map<QString, bool> sights;
  };
  static Run* run;
};
PageRendererRun::Run* PageRendererRun::run = nullptr;

TEST_F(PageRendererRun, shouldWriteEveryPageAndStateInSheetOrderWithNothingWrongOnThem) {
  QStringList expected;
  for (const char* name : kPictures) expected << File(name);
  EXPECT_EQ(run->pages, expected) << run->error.toStdString();
  for (const QString& file : run->pages) EXPECT_FALSE(QImage(file).isNull()) << file.toStdString();
  EXPECT_TRUE(run->problems.isEmpty()) << Lines(run->problems);
  QImage first(File(kPictures[0]));
  ASSERT_FALSE(first.isNull());
  EXPECT_GT(first.width(), 600);
  EXPECT_GT(first.height(), 300);
  // White page background around the content.
  EXPECT_EQ(first.pixelColor(first.width() / 2, first.height() / 2 + 120).rgb() & 0xFFFFFF,
            0xFFFFFFu);
}

TEST_F(PageRendererRun, shouldShowWhatEachStateIsAbout) {
  for (const Sight& sight : kSights) {
    const auto seen = run->sights.find(QString::fromLatin1(sight.picture));
    ASSERT_NE(seen, run->sights.end()) << sight.picture << " was not pictured";
    EXPECT_TRUE(seen->second) << sight.picture << ": " << sight.what;
  }
}

TEST(PageRenderer, shouldPictureEveryMessageWhole) {
  QTemporaryDir dir;
  QString error;
  QStringList problems;
  const QStringList boxes = RenderMessageBoxes(dir.path(), &error, &problems);
  QStringList expected;
  for (const char* name : kMessagePictures) expected << dir.filePath(QString::fromLatin1(name));
  EXPECT_EQ(boxes, expected) << error.toStdString();
  EXPECT_TRUE(problems.isEmpty()) << Lines(problems);
  for (const QString& file : boxes) {
    const QImage box(file);
    EXPECT_GT(box.width(), 150) << file.toStdString();
    EXPECT_GT(box.height(), 60) << file.toStdString();
  }
}

TEST(PageRenderer, shouldReportAStateWhoseProblemsOrStepsFailAndUndoItsFaults) {
  QTemporaryDir dir;
  WizardState state;
  MakePageStyle(state);
  FillSampleState(state);
  int entered = 0;
  PageRenderStates states;
  states[kDialogDetect].push_back({.name = "long-title", .enter = [&](RenderScene& scene) {
                                     ++entered;
                                     EXPECT_EQ(&scene.state, &state);
                                     scene.page.findChild<QLabel*>("1005")->setText(
                                         QString(40, QLatin1Char('W')));
                                   }});
  states[kDialogWelcome].push_back(
      {.name = "no-such-button", .enter = [](RenderScene& scene) { scene.Click(4242); }});
  // A print server that refuses writes for one state, then behaves again.
  states[kDialogVerify] = {{.name = "refused",
                            .setUp =
                                [](RenderScene& scene) {
                                  qvrsim::Faults refusing;
                                  refusing.refuseWrites = true;
                                  scene.SetFaults(refusing);
                                },
                            .moment = RenderMoment::kAfterWork},
                           {.name = "again", .moment = RenderMoment::kAfterWork}};
  std::map<QString, QString> results;
  QString error;
  QStringList problems;
  const QStringList files = RenderPages(state, dir.path(), &error, &problems, states,
                                        [&](const QString& picture, const CPropertyPageEx& page) {
                                          if (page.DialogId() == kDialogVerify)
                                            results[picture] = TextOf(page, 1036);
                                        });
  EXPECT_EQ(entered, 1);
  ASSERT_EQ(files.size(), 19) << error.toStdString();
  EXPECT_EQ(files[0], dir.filePath("00-146-WelcomePage.png"));
  EXPECT_EQ(files[1], dir.filePath("00-146-WelcomePage-no-such-button.png"));
  EXPECT_EQ(files[3], dir.filePath("02-148-DetectionPage.png"));
  EXPECT_EQ(files[4], dir.filePath("02-148-DetectionPage-long-title.png"));
  EXPECT_FALSE(QImage(files[4]).isNull());
  ASSERT_EQ(problems.size(), 2) << Lines(problems);
  EXPECT_EQ(problems[0], "00-146-WelcomePage-no-such-button.png: button 4242 could not be clicked");
  EXPECT_TRUE(problems[1].startsWith("02-148-DetectionPage-long-title.png: 1005: text needs"))
      << Lines(problems);
  EXPECT_EQ(results["12-158-VerificationPage-refused.png"], "Failed");
  EXPECT_EQ(results["12-158-VerificationPage-again.png"], "Successful");
}

TEST(PageRenderer, shouldGiveBackTheProtocolLibrarySettings) {
  PsiSettings mine;
  mine.udpPort = 40404;
  mine.broadcastAddress = "127.0.0.1";
  mine.localAddresses = {"127.0.0.1"};
  mine.timingScale = 0.5;
  PSISetSettings(mine);
  QTemporaryDir dir;
  WizardState state;
  MakePageStyle(state);
  FillSampleState(state);
  QString error;
  const QStringList files = RenderPages(state, dir.path(), &error, nullptr, {});
  const PsiSettings after = PSIGetSettings();
  PSISetSettings(PsiSettings{});
  EXPECT_EQ(files.size(), 15) << error.toStdString();
  EXPECT_EQ(after.udpPort, mine.udpPort);
  EXPECT_EQ(after.broadcastAddress, mine.broadcastAddress);
  EXPECT_EQ(after.localAddresses, mine.localAddresses);
  EXPECT_EQ(after.timingScale, mine.timingScale);
  // The search found the built-in print servers and selected the sample's.
  EXPECT_EQ(state.selectedDeviceId, kRenderedPrintServer);
  EXPECT_EQ(state.foundIds.size(), 3u);
}

TEST(MessageBoxLook, shouldBuildTheBoxAsTheProgramShowsIt) {
  const auto box = MessageBoxFor(
      PageMessage("First line\r\nSecond line", MessageIcon::None, MessageButtons::YesNo));
  EXPECT_EQ(box->windowTitle(), kMessageCaption);
  EXPECT_EQ(box->text(), "First line\nSecond line");
  EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
  const auto error = MessageBoxFor(AppMessage("Illegal input data"));
  EXPECT_EQ(error->windowTitle(), kApplicationTitle);
  EXPECT_EQ(error->icon(), QMessageBox::Warning);
  EXPECT_EQ(error->standardButtons(), QMessageBox::Ok);
}

TEST(MessageBoxLook, shouldFindTextThatTheBoxCuts) {
  const auto box =
      MessageBoxFor(PageMessage(LoadResourceString(127), MessageIcon::None, MessageButtons::YesNo));
  box->show();
  QApplication::processEvents();
  EXPECT_TRUE(FindMessageBoxProblems(*box).isEmpty()) << Lines(FindMessageBoxProblems(*box));
  auto* label = box->findChild<QLabel*>("qt_msgbox_label");
  ASSERT_NE(label, nullptr);
  label->resize(label->width(), label->height() / 2);
  EXPECT_TRUE(Mentions(FindMessageBoxProblems(*box), "text needs"))
      << Lines(FindMessageBoxProblems(*box));
}

// The captions, icons and buttons the pages give their messages.
TEST(MessageBoxLook, shouldOfferEveryMessageAsItsPageShowsIt) {
  struct Expected {
    const char* name;
    const char* caption;
    MessageIcon icon;
    MessageButtons buttons;
  };
  const Expected expected[] = {
      {"114", kApplicationTitle, MessageIcon::Exclamation, MessageButtons::Ok},
      {"key-length-10", kApplicationTitle, MessageIcon::Exclamation, MessageButtons::Ok},
      {"118", kMessageCaption, MessageIcon::Exclamation, MessageButtons::Ok},
      {"127", kMessageCaption, MessageIcon::None, MessageButtons::YesNo},
      {"128-129", kMessageCaption, MessageIcon::None, MessageButtons::YesNo},
      {"133", kMessageCaption, MessageIcon::Exclamation, MessageButtons::Ok},
      {"invalid-mask", kMessageCaption, MessageIcon::Hand, MessageButtons::Ok},
  };
  const std::vector<MessagePicture> pictures = PageMessagePictures();
  for (const Expected& e : expected) {
    const auto found = std::find_if(pictures.begin(), pictures.end(),
                                    [&](const MessagePicture& p) { return p.name == e.name; });
    ASSERT_NE(found, pictures.end()) << e.name;
    EXPECT_EQ(found->message.caption, e.caption) << e.name;
    EXPECT_EQ(found->message.icon, e.icon) << e.name;
    EXPECT_EQ(found->message.buttons, e.buttons) << e.name;
  }
  const auto both = std::find_if(pictures.begin(), pictures.end(),
                                 [](const MessagePicture& p) { return p.name == "128-129"; });
  ASSERT_NE(both, pictures.end());
  EXPECT_EQ(both->message.text, LoadResourceString(128) + LoadResourceString(129));
}

// A page built from its template as the wizard builds it, in the pages' fonts,
// changed by one case at a time.
class LayoutChecks : public ::testing::Test {
 protected:
  void Build(int dialogId) {
    page = std::make_unique<QWidget>();
    ASSERT_TRUE(BuildPageDialog(dialogId, page.get()));
    dialog = FindDialogTemplate(dialogId);
  }
  template <class T = QWidget>
  T* Control(int id) const {
    return page->findChild<T*>(QString::number(id));
  }
  QStringList Problems() const { return FindLayoutProblems(page.get(), *dialog); }
  // The security page with one group of key fields shown, as the page keeps it.
  void BuildSecurityWith64BitKeys() {
    Build(kDialogSecurity);
    for (int id : {1038, 1045, 1044, 1046}) Control(id)->hide();
  }

  std::unique_ptr<QWidget> page;
  const DialogTemplate* dialog = nullptr;
};

TEST_F(LayoutChecks, shouldLeaveStackedControlsAloneWhileOneGroupIsShown) {
  BuildSecurityWith64BitKeys();
  EXPECT_TRUE(Problems().isEmpty()) << Lines(Problems());
  Control(1038)->show();  // both key fields of key 1 at once
  EXPECT_TRUE(Mentions(Problems(), "1039 overlaps 1038")) << Lines(Problems());
}

struct LayoutCase {
  const char* name;
  std::function<void(QWidget* page)> change;
  const char* expected;  // a part of the problem found
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

template <class T = QWidget>
T* On(QWidget* page, int id) {
  return page->findChild<T*>(QString::number(id));
}

class LayoutFaults : public LayoutChecks, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutFaults, shouldBeFound) {
  BuildSecurityWith64BitKeys();
  ASSERT_TRUE(Problems().isEmpty()) << Lines(Problems());
  GetParam().change(page.get());
  EXPECT_TRUE(Mentions(Problems(), QString::fromUtf8(GetParam().expected))) << Lines(Problems());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LayoutFaults,
    ::testing::Values(
        LayoutCase{"labelTwoPixelsHigh",
                   [](QWidget* p) { On(p, 1104)->resize(On(p, 1104)->width(), 2); },
                   "1104: shown at"},
        LayoutCase{"editNarrowerThanItsTemplate",
                   [](QWidget* p) { On(p, 1089)->resize(40, On(p, 1089)->height()); },
                   "1089: shown at"},
        LayoutCase{"titleThatNeedsTwoLines",
                   [](QWidget* p) {
                     On<QLabel>(p, 1005)->setText(
                         "Provide the Security Settings Your Wireless Network Requires So That "
                         "The Print Server Can Join It");
                   },
                   "1005: text needs"},
        LayoutCase{"wrappedTextTallerThanItsStatic",
                   [](QWidget* p) {
                     auto* note = On<QLabel>(p, 1066);
                     note->show();
                     note->setText(QStringLiteral("This step takes several minutes. ").repeated(6));
                   },
                   "1066: text needs"},
        LayoutCase{"choiceWhoseTextIsCut",
                   [](QWidget* p) { On(p, 1053)->resize(24, On(p, 1053)->height()); },
                   "1053: text needs"},
        LayoutCase{"buttonWhoseTextIsCut",
                   [](QWidget* p) { On<QPushButton>(p, 1027)->setText("Generate the keys now"); },
                   "1027: text needs"},
        LayoutCase{"comboTooNarrowForItsItems",
                   [](QWidget* p) { On(p, 1092)->resize(60, On(p, 1092)->height()); },
                   "1092: items need"},
        LayoutCase{"editOverALabel", [](QWidget* p) { On(p, 1089)->move(On(p, 1104)->pos()); },
                   "1104 overlaps 1089"},
        LayoutCase{"textsRunningTogether",
                   [](QWidget* p) {
                     // "SSID:" and "Security:" side by side, a pixel apart.
                     auto* ssid = On<QLabel>(p, 1104);
                     const QRect text = QFontMetrics(ssid->font()).boundingRect("SSID:");
                     On(p, 1040)->move(ssid->x() + text.width() + 1, ssid->y());
                     On(p, 1092)->hide();
                     On(p, 1089)->hide();
                   },
                   "1104 runs into 1040"},
        LayoutCase{"controlOutsideThePage",
                   [](QWidget* p) { On(p, 1027)->move(p->width() - 10, On(p, 1027)->y()); },
                   "1027: reaches outside the page"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(LayoutChecks, shouldFindAListColumnThatCutsItsText) {
  Build(kDialogSummary);
  auto* list = Control<QTreeWidget>(1009);
  list->setHeaderLabels({"Printer Port", "Printer Name", "Printer Status"});
  for (int c = 0; c < 3; ++c) list->setColumnWidth(c, 110);
  auto* row = new QTreeWidgetItem(list);
  row->setText(0, "LPT1");
  row->setText(1, "Short");
  EXPECT_TRUE(Problems().isEmpty()) << Lines(Problems());
  row->setText(1, "HP LaserJet 1020 Professional");
  EXPECT_TRUE(Mentions(Problems(), "1009: column \"Printer Name\" cuts")) << Lines(Problems());
  list->setColumnWidth(2, 30);
  EXPECT_TRUE(Mentions(Problems(), "1009: column heading \"Printer Status\" is cut"))
      << Lines(Problems());
}

TEST_F(LayoutChecks, shouldGiveACutColumnTheRoomOthersDoNotNeed) {
  Build(kDialogSummary);
  auto* list = Control<QTreeWidget>(1009);
  list->setHeaderLabels({"Printer Port", "Printer Name", "Printer Status"});
  const int widths[] = {121, 90, 137};
  for (int c = 0; c < 3; ++c) list->setColumnWidth(c, widths[c]);
  auto* row = new QTreeWidgetItem(list);
  row->setText(0, "LPT1");
  row->setText(1, "HP LaserJet 1020");
  row->setText(2, "Ready");
  ASSERT_FALSE(Problems().isEmpty());
  FitListColumns(page.get());
  EXPECT_TRUE(Problems().isEmpty()) << Lines(Problems());
  EXPECT_EQ(list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2), 121 + 90 + 137);
  EXPECT_EQ(list->columnWidth(1), ListCellNeeds(list, "HP LaserJet 1020"));
  // A list with no room to spare keeps its widths.
  for (int c = 0; c < 3; ++c) list->setColumnWidth(c, 40);
  FitListColumns(page.get());
  for (int c = 0; c < 3; ++c) EXPECT_EQ(list->columnWidth(c), 40);
}

TEST(WelcomePageLook, shouldSetItemFivesTextAfterItsNumberAsTheOtherItemsAre) {
  WizardState state;
  MakePageStyle(state);
  WizardServices services;
  WelcomePage page(WizardContext{state, services});
  const DialogTemplate& dialog = *FindDialogTemplate(kDialogWelcome);
  EXPECT_TRUE(FindLayoutProblems(&page, dialog).isEmpty())
      << Lines(FindLayoutProblems(&page, dialog));
  auto* four = page.findChild<QLabel*>("1016");  // "4. Disconnect your printer ..."
  auto* five = page.findChild<QLabel*>("1018");  // "Before you connect ..." after static "5."
  const QFontMetrics metrics(four->font());
  // "Before" starts where "Disconnect" does: after the number, a point and a
  // blank; its right edge stays where the template has it.
  const QSize base = DialogBaseUnits(page.font());
  const QRect laidOut = DialogUnitsToPixels(QRect(138, 163, 278, 13), base);
  EXPECT_GT(five->x(), laidOut.x());
  EXPECT_NEAR(five->x(), four->x() + metrics.horizontalAdvance("4. "), 1);
  EXPECT_EQ(five->geometry().right(), laidOut.right());
  // Where the template puts it, the check sees "5." run into "Before".
  five->move(laidOut.topLeft());
  EXPECT_TRUE(Mentions(FindLayoutProblems(&page, dialog), "1050 runs into 1018"))
      << Lines(FindLayoutProblems(&page, dialog));
}

}  // namespace
