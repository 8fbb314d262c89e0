// Every Next and Back of the page table, pressed on the sheet's buttons.
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "wizard_fixture.h"

namespace {

enum class Press { Next, Back };

struct Move {
  const char* name;
  int from;
  std::function<void(WizardFixture&)> given;
  Press press;
  int to;
};

void Path(bool firstTime, bool addPrinter, WizardState& s) {
  s.firstTimeSetup = firstTime;
  s.addPrinter = addPrinter;
}

std::vector<Move> Moves() {
  // One print server found and selected, as the pages after detection find it.
  auto first = [](WizardFixture& f) { Path(true, true, f.state), f.Connected(); };
  auto add = [](WizardFixture& f) { Path(false, true, f.state), f.Connected(); };
  auto change = [](WizardFixture& f) { Path(false, false, f.state), f.Connected(); };
  // Settings of an open network the print server sees: saving them succeeds.
  auto joinable = [](WizardFixture& f) {
    Path(true, true, f.state), f.Connected();
    f.state.deviceConfig.ssid = "CafeGuest";
  };
  auto servers = [](int n, bool firstTime) {
    return [=](WizardFixture& f) {
      f.state.firstTimeSetup = firstTime;
      f.AddServers(n);
    };
  };
  auto listed = [](bool firstTime) {
    return [=](WizardFixture& f) {
      f.state.firstTimeSetup = firstTime;
      f.AddServers(2);
      f.Discover();
    };
  };
  return {
      {"welcomeNext", 0, first, Press::Next, 1},
      {"optionNext", 1, first, Press::Next, 2},
      {"optionBack", 1, first, Press::Back, 0},
      {"detectTwoServers", 2, servers(2, true), Press::Next, 3},
      {"detectOneServerFirstTime", 2, servers(1, true), Press::Next, 4},
      {"detectOneServerAgain", 2, servers(1, false), Press::Next, 5},
      {"detectBack", 2, first, Press::Back, 1},
      {"listNextFirstTime", 3, listed(true), Press::Next, 4},
      {"listNextAgain", 3, listed(false), Press::Next, 5},
      {"listBack", 3, listed(true), Press::Back, 2},
      {"connectPrinterNext", 4, first, Press::Next, 7},
      {"connectPrinterBack", 4, add, Press::Back, 2},
      {"updateNextAddPrinter", 5, add, Press::Next, 6},
      {"updateNextChangeWireless", 5, change, Press::Next, 8},
      {"updateBack", 5, change, Press::Back, 4},
      {"addPrinterNext", 6, add, Press::Next, 7},
      {"addPrinterBack", 6, add, Press::Back, 5},
      {"printersNextFirstTime", 7, first, Press::Next, 8},
      {"printersNextAddPrinter", 7, add, Press::Next, 13},
      {"printersBackFirstTime", 7, first, Press::Back, 4},
      {"printersBackAddPrinter", 7, add, Press::Back, 6},
      {"regionNext", 8, first, Press::Next, 9},
      {"regionBackFirstTime", 8, first, Press::Back, 7},
      {"regionBackChangeWireless", 8, change, Press::Back, 5},
      {"networkNext", 9, first, Press::Next, 10},
      {"networkBack", 9, first, Press::Back, 8},
      {"securityNext", 10, joinable, Press::Next, 11},
      {"securityBack", 10, first, Press::Back, 9},
      {"addressNext", 11, first, Press::Next, 12},
      {"addressBack", 11, first, Press::Back, 10},
      {"verifyNext", 12, first, Press::Next, 13},
      {"verifyBack", 12, first, Press::Back, 11},
      {"summaryNext", 13, first, Press::Next, 14},
      {"summaryBackFirstTime", 13, first, Press::Back, 12},
      {"summaryBackChangeWireless", 13, change, Press::Back, 12},
      {"summaryBackAddPrinter", 13, add, Press::Back, 7},
      {"setUpPcBack", 14, first, Press::Back, 13},
  };
}

class Navigation : public WizardFixture, public ::testing::WithParamInterface<Move> {};

TEST_P(Navigation, shouldGoWhereThePageTableSays) {
  const Move& move = GetParam();
  move.given(*this);
  OpenAt(move.from);
  // Pages with work on activation (survey, verification) finish it first;
  // the survey starts once the activation is complete.
  QApplication::processEvents();
  ASSERT_TRUE(WaitUntil([&] { return sheet->WizardButtons() != 0 && !WorkerRunner::AnyRunning(); }));
  ASSERT_TRUE(move.press == Press::Next ? Next() : Back());
  ASSERT_TRUE(WaitForPage(move.to)) << "on page " << Current();
  EXPECT_EQ(messages.Count(), 0) << messages.Last().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(PageTable, Navigation, ::testing::ValuesIn(Moves()),
                         [](const auto& info) { return std::string(info.param.name); });

class NavigationDetails : public WizardFixture {};

TEST_F(NavigationDetails, shouldStoreTheSetupOptionOnNextAndOnBack) {
  OpenAt(kIndexSetupOption);
  ClickRadio(kIndexSetupOption, 1008);
  ASSERT_TRUE(Back());
  EXPECT_FALSE(state.firstTimeSetup);
  ASSERT_TRUE(Next());
  EXPECT_TRUE(ControlOf<QRadioButton>(kIndexSetupOption, 1008)->isChecked());
  EXPECT_FALSE(ControlOf<QRadioButton>(kIndexSetupOption, 1007)->isChecked());
  ClickRadio(kIndexSetupOption, 1007);
  ASSERT_TRUE(Next());
  EXPECT_TRUE(state.firstTimeSetup);
  EXPECT_EQ(Current(), kIndexDetect);
}

}  // namespace
