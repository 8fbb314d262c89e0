#include <gtest/gtest.h>
#include <wizard/controls/sort_header_ctrl.h>
#include <wizard/controls/sort_list_ctrl.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <memory>

namespace {

QStringList Column(const SortListCtrl& list, int column) { return list.columnTexts(column); }

// A list of three columns filled with the rows given, in that order.
std::unique_ptr<SortListCtrl> MakeList(const std::vector<QStringList>& rows) {
  auto list = std::make_unique<SortListCtrl>();
  EXPECT_TRUE(list->setHeadings("A,50;B,60;C,70;"));
  for (const auto& row : rows) list->addRow(row);
  return list;
}

TEST(SortListCtrl, headingsAddOneLeftAlignedColumnPerPair) {
  SortListCtrl list;
  EXPECT_TRUE(list.setHeadings("SSID,73;Mac Address,91;Channel,25"));  // no final ';'
  ASSERT_EQ(list.columnCount(), 3);
  EXPECT_EQ(list.columnCountAdded(), 3);
  EXPECT_EQ(list.headerItem()->text(0), "SSID");
  EXPECT_EQ(list.headerItem()->text(1), "Mac Address");
  EXPECT_EQ(list.headerItem()->text(2), "Channel");
  EXPECT_EQ(list.header()->sectionSize(0), 73);
  EXPECT_EQ(list.header()->sectionSize(1), 91);
  EXPECT_EQ(list.header()->sectionSize(2), 25);
}

TEST(SortListCtrl, aPairWithoutCommaEndsTheHeadings) {
  SortListCtrl list;
  EXPECT_TRUE(list.setHeadings("One,40;Two;Three,30;"));
  EXPECT_EQ(list.columnCount(), 1);
  EXPECT_EQ(list.headerItem()->text(0), "One");
}

TEST(SortListCtrl, rowsKeepTheirOwnTexts) {
  auto list = MakeList({{"b", "2"}, {"a", "1", "x", "extra"}});
  EXPECT_EQ(list->rowCount(), 2);
  EXPECT_EQ(list->rowText(0, 2), "");   // missing text is empty
  EXPECT_EQ(list->rowText(1, 2), "x");  // the fourth text is dropped
  // Sorting reads the stored copies, not what is displayed.
  list->topLevelItem(0)->setText(0, "zzz");
  list->sort(0, true);
  EXPECT_EQ(Column(*list, 0), QStringList({"a", "b"}));
  list->deleteAllRows();
  EXPECT_EQ(list->rowCount(), 0);
  EXPECT_EQ(list->columnCount(), 3);
}

struct SortCase {
  const char* name;
  QStringList texts;  // column 0, in insertion order
  bool ascending;
  QStringList expected;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class SortOrder : public testing::TestWithParam<SortCase> {};

TEST_P(SortOrder, sortsByTheKindOfTheFirstRow) {
  const SortCase& c = GetParam();
  SortListCtrl list;
  list.setHeadings("Value,80;");
  for (const QString& t : c.texts) list.addRow({t});
  list.sort(0, c.ascending);
  EXPECT_EQ(Column(list, 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortOrder,
    testing::Values(
        SortCase{"numbers", {"100", "9", "10"}, true, {"9", "10", "100"}},
        SortCase{"numbersDescending", {"100", "9", "10"}, false, {"100", "10", "9"}},
        SortCase{"emptyCountsAsDigits", {"5", "", "12"}, true, {"", "5", "12"}},
        SortCase{"hugeNumbers",
                 {"123456789012345678901", "99999999999999999999", "7"},
                 true,
                 {"7", "99999999999999999999", "123456789012345678901"}},
        SortCase{"percentAsNumbers", {"85%", "100%", "9%"}, true, {"9%", "85%", "100%"}},
        SortCase{"percentStrongestFirst", {"9%", "85%", "100%"}, false, {"100%", "85%", "9%"}},
        SortCase{"percentAndZero", {"0%", "10%", "7%"}, true, {"0%", "7%", "10%"}},
        // The first row decides: a word there sorts the whole column as text.
        SortCase{"percentAfterAWordIsText",
                 {"n/a", "9%", "85%", "100%"},
                 true,
                 {"100%", "85%", "9%", "n/a"}},
        SortCase{"dates",
                 {"15/01/2007", "01/02/2006", "31/12/2005"},
                 true,
                 {"31/12/2005", "01/02/2006", "15/01/2007"}},
        SortCase{"datesDescending",
                 {"31/12/2005", "15/01/2007", "01/02/2006"},
                 false,
                 {"15/01/2007", "01/02/2006", "31/12/2005"}},
        SortCase{"words",
                 {"delta", "alpha", "charlie", "bravo"},
                 true,
                 {"alpha", "bravo", "charlie", "delta"}}),
    [](const testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST(SortListCtrl, classifyChoosesTheComparison) {
  using K = SortListCtrl::CompareKind;
  EXPECT_EQ(SortListCtrl::classify(""), K::Numeric);
  EXPECT_EQ(SortListCtrl::classify("0123"), K::Numeric);
  EXPECT_EQ(SortListCtrl::classify("12/03/2004"), K::Date);
  EXPECT_EQ(SortListCtrl::classify("12/03/04"), K::Text);
  EXPECT_EQ(SortListCtrl::classify("12-03-2004"), K::Text);
  EXPECT_EQ(SortListCtrl::classify("-5"), K::Text);
  EXPECT_EQ(SortListCtrl::classify("72%"), K::Numeric);
  EXPECT_EQ(SortListCtrl::classify("100%"), K::Numeric);
  for (const char* text : {"%", "7%%", "%7", "7 %", "-5%", "7.5%", "x7%"})
    EXPECT_EQ(SortListCtrl::classify(text), K::Text) << text;
}

TEST(SortListCtrl, columnClicksToggleTheDirectionOfTheSameColumn) {
  auto list = MakeList({{"b", "x", "2"}, {"c", "y", "10"}, {"a", "z", "1"}});
  list->resize(300, 150);
  list->show();
  QCoreApplication::processEvents();
  const auto click = [&](int column) {
    QHeaderView* header = list->header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  };
  EXPECT_EQ(list->sortColumnIndex(), -1);
  click(2);
  EXPECT_EQ(list->sortColumnIndex(), 2);
  EXPECT_TRUE(list->sortAscending());
  EXPECT_EQ(Column(*list, 2), QStringList({"1", "2", "10"}));
  EXPECT_EQ(list->sortHeader()->sortColumnIndex(), 2);
  EXPECT_TRUE(list->sortHeader()->sortAscending());
  click(2);
  EXPECT_FALSE(list->sortAscending());
  EXPECT_EQ(Column(*list, 2), QStringList({"10", "2", "1"}));
  EXPECT_FALSE(list->sortHeader()->sortAscending());
  click(0);
  EXPECT_EQ(list->sortColumnIndex(), 0);
  EXPECT_TRUE(list->sortAscending());
  EXPECT_EQ(Column(*list, 0), QStringList({"a", "b", "c"}));
  EXPECT_EQ(list->sortHeader()->sortColumnIndex(), 0);
}

TEST(SortListCtrl, presetColumnSortsWithMinusOneAndFirstClickReverses) {
  auto list = std::make_unique<SortListCtrl>();
  list->setHeadings("SSID,50;Mac,50;Channel,50;Signal,50;Security,50;");
  list->setSortColumn(3, false);
  EXPECT_EQ(list->sortHeader()->sortColumnIndex(), -1);  // nothing shown before a sort
  list->addRow({"a", "", "1", "85%", "None"});
  list->addRow({"b", "", "6", "9%", "WEP"});
  list->addRow({"c", "", "11", "100%", "WPA-PSK"});
  list->sort(-1, true);  // keeps column 3, descending: strongest first
  EXPECT_EQ(list->sortColumnIndex(), 3);
  EXPECT_FALSE(list->sortAscending());
  EXPECT_EQ(Column(*list, 3), QStringList({"100%", "85%", "9%"}));
  list->columnClicked(3);
  EXPECT_TRUE(list->sortAscending());
  EXPECT_EQ(Column(*list, 3), QStringList({"9%", "85%", "100%"}));
}

TEST(SortListCtrl, sortingKeepsTheSelectedRow) {
  auto list = MakeList({{"b"}, {"c"}, {"a"}});
  list->topLevelItem(1)->setSelected(true);  // "c"
  list->sort(0, true);
  ASSERT_EQ(list->selectedItems().size(), 1);
  EXPECT_EQ(list->indexOfTopLevelItem(list->selectedItems().first()), 2);
}

TEST(SortListCtrl, equalRowsKeepTheirOrder) {
  auto list = MakeList({{"1", "first"}, {"0", "x"}, {"1", "second"}, {"1", "third"}});
  list->sort(0, false);
  EXPECT_EQ(Column(*list, 1), QStringList({"first", "second", "third", "x"}));
  list->sort(0, true);
  EXPECT_EQ(Column(*list, 1), QStringList({"x", "first", "second", "third"}));
}

TEST(SortListCtrl, equalSignalsStayInTheOrderTheyWereAddedAfterAnotherSort) {
  auto list = MakeList({{"Cafe", "85%"}, {"Home", "9%"}, {"Attic", "85%"}, {"Barn", "100%"}});
  list->sort(0, true);  // by name: Attic, Barn, Cafe, Home
  ASSERT_EQ(Column(*list, 0), QStringList({"Attic", "Barn", "Cafe", "Home"}));
  list->sort(1, false);  // strongest first; the two 85% rows as they were added
  EXPECT_EQ(Column(*list, 0), QStringList({"Barn", "Cafe", "Attic", "Home"}));
  EXPECT_EQ(Column(*list, 1), QStringList({"100%", "85%", "85%", "9%"}));
}

TEST(SortListCtrl, arrowIsDrawnInTheSortedHeading) {
  auto list = MakeList({{"a"}, {"b"}});
  list->resize(300, 120);
  list->show();
  const QImage before = list->header()->grab().toImage();
  list->sort(1, true);
  const QImage ascending = list->header()->grab().toImage();
  list->sort(1, false);
  const QImage descending = list->header()->grab().toImage();
  EXPECT_NE(before, ascending);
  EXPECT_NE(ascending, descending);
}

class LayoutTest : public testing::Test {
 protected:
  QTemporaryDir dir;
  QString file() const { return dir.filePath("listctrls.ini"); }
  std::unique_ptr<SortListCtrl> makeList(const QString& headings) {
    auto list = std::make_unique<SortListCtrl>();
    list->setObjectName("1006");
    list->setSettingsFile(file());
    list->setHeadings(headings);
    return list;
  }
};

TEST_F(LayoutTest, widthsSurviveARestart) {
  {
    auto list = makeList("SSID,73;Mac Address,91;Channel,25;");
    EXPECT_FALSE(list->restoreLayout());  // nothing saved yet
    list->header()->resizeSection(1, 140);
    list->saveLayout();
  }
  auto again = makeList("SSID,73;Mac Address,91;Channel,25;");
  EXPECT_EQ(again->header()->sectionSize(1), 91);
  EXPECT_TRUE(again->restoreLayout());
  EXPECT_EQ(again->header()->sectionSize(0), 73);
  EXPECT_EQ(again->header()->sectionSize(1), 140);
  EXPECT_EQ(again->header()->sectionSize(2), 25);

  // The value: section QVR4210-ListCtrls, key "1006", count then widths, LE.
  QSettings settings(file(), QSettings::IniFormat);
  const QByteArray value = settings.value("QVR4210-ListCtrls/1006").toByteArray();
  const QByteArray expected(
      "\x03\x00\x00\x00"  /* 3 columns */
      "\x49\x00\x00\x00"  /* 73 */
      "\x8c\x00\x00\x00"  /* 140 */
      "\x19\x00\x00\x00", /* 25 */
      16);
  EXPECT_EQ(value, expected);
}

TEST_F(LayoutTest, aLayoutWithAnotherColumnCountIsIgnored) {
  {
    auto list = makeList("A,10;B,20;");
    list->saveLayout();
  }
  auto list = makeList("A,30;B,40;C,50;");
  EXPECT_FALSE(list->restoreLayout());
  EXPECT_EQ(list->header()->sectionSize(0), 30);
  EXPECT_EQ(list->header()->sectionSize(1), 40);
  EXPECT_EQ(list->header()->sectionSize(2), 50);
}

TEST_F(LayoutTest, aDamagedValueIsIgnored) {
  {
    QSettings settings(file(), QSettings::IniFormat);
    // announces two widths but holds one
    settings.setValue("QVR4210-ListCtrls/1006", QByteArray("\x02\x00\x00\x00\x10\x00\x00\x00", 8));
  }
  auto list = makeList("A,30;B,40;");
  EXPECT_FALSE(list->restoreLayout());
  EXPECT_EQ(list->header()->sectionSize(0), 30);
  EXPECT_EQ(list->header()->sectionSize(1), 40);
}

TEST_F(LayoutTest, eachListHasItsOwnKey) {
  {
    auto list = makeList("A,10;");
    list->setControlId(1001);
    list->header()->resizeSection(0, 77);
    list->saveLayout();
  }
  auto other = makeList("A,10;");  // 1006
  EXPECT_FALSE(other->restoreLayout());
  EXPECT_EQ(other->header()->sectionSize(0), 10);
}

TEST(SortListLayout, encodeAndDecode) {
  std::vector<int> widths;
  EXPECT_TRUE(SortListCtrl::decodeLayout(SortListCtrl::encodeLayout({5, 600}), &widths));
  EXPECT_EQ(widths, (std::vector<int>{5, 600}));
  EXPECT_FALSE(SortListCtrl::decodeLayout(QByteArray(), &widths));
  EXPECT_FALSE(SortListCtrl::decodeLayout(QByteArray("\xff\xff\xff\xff", 4), &widths));
  EXPECT_TRUE(SortListCtrl::decodeLayout(QByteArray(4, '\0'), &widths));
  EXPECT_TRUE(widths.empty());
}

}  // namespace
