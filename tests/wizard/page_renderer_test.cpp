// Pictures of the pages, and the checks that find what a person would see wrong.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <resources/dialog_templates.h>
#include <wizard/controls/page_dialog.h>

#include "pages/welcome_page.h"
#include "wizard/page_renderer.h"
#include "wizard_fixture.h"

namespace {

std::string Lines(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

bool Mentions(const QStringList& problems, const QString& what) {
  for (const QString& p : problems)
    if (p.contains(what)) return true;
  return false;
}

TEST(PageRenderer, shouldWriteAPictureOfEveryPageAndFindNothingWrongOnThem) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WizardState state;
  MakePageStyle(state);
  FillSampleState(state);
  QString error;
  QStringList problems;
  const QStringList files = RenderPages(state, dir.path(), &error, &problems);
  ASSERT_GE(files.size(), 15) << error.toStdString();
  EXPECT_TRUE(files.first().endsWith("00-146-WelcomePage.png"));
  EXPECT_TRUE(files.last().endsWith("14-160-SetUpPcPage.png"));
  // The security page in each of its four security choices, after its own picture.
  for (const char* choice : {"disable", "wep64", "wep128", "wpa-psk"})
    EXPECT_TRUE(files.contains(dir.filePath(QStringLiteral("10-142-SecurityPage-%1.png").arg(choice))))
        << choice;
  EXPECT_TRUE(problems.isEmpty()) << Lines(problems);
  QImage first(files.first());
  ASSERT_FALSE(first.isNull());
  EXPECT_GT(first.width(), 600);
  EXPECT_GT(first.height(), 300);
  // White page background around the content.
  EXPECT_EQ(first.pixelColor(first.width() / 2, first.height() / 2 + 120).rgb() & 0xFFFFFF,
            0xFFFFFFu);
}

TEST(PageRenderer, shouldPictureAndCheckEveryNamedStateAPageOffers) {
  QTemporaryDir dir;
  WizardState state;
  MakePageStyle(state);
  FillSampleState(state);
  int entered = 0;
  PageRenderStates states;
  states[kDialogDetect].push_back({"long-title", [&](CPropertyPageEx& page, WizardState& s) {
                                     ++entered;
                                     EXPECT_EQ(&s, &state);
                                     page.findChild<QLabel*>("1005")->setText(
                                         QString(40, QLatin1Char('W')));
                                   }});
  QString error;
  QStringList problems;
  const QStringList files = RenderPages(state, dir.path(), &error, &problems, states);
  EXPECT_EQ(entered, 1);
  ASSERT_EQ(files.size(), 16) << error.toStdString();
  EXPECT_EQ(files[2], dir.filePath("02-148-DetectionPage.png"));
  EXPECT_EQ(files[3], dir.filePath("02-148-DetectionPage-long-title.png"));
  EXPECT_FALSE(QImage(files[3]).isNull());
  ASSERT_EQ(problems.size(), 1) << Lines(problems);
  EXPECT_TRUE(problems[0].startsWith("02-148-DetectionPage-long-title.png: 1005: text needs"))
      << Lines(problems);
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
        LayoutCase{"labelTwoPixelsHigh", [](QWidget* p) { On(p, 1104)->resize(On(p, 1104)->width(), 2); },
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
  EXPECT_TRUE(FindLayoutProblems(&page, dialog).isEmpty()) << Lines(FindLayoutProblems(&page, dialog));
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
