// The three paths through the wizard, from the first page to Finish, with one
// print server found and with two.
#include <resources/dialog_templates.h>

#include "wizard_fixture.h"

namespace {

struct PathCase {
  const char* name;
  bool firstTime;
  bool addPrinter;
  int servers;
  std::vector<int> dialogs;
};

class WizardPaths : public WizardFixture, public ::testing::WithParamInterface<PathCase> {};

TEST_P(WizardPaths, shouldVisitTheDialogsOfThePathInOrder) {
  const PathCase& c = GetParam();
  AddServers(c.servers);
  Open();
  std::vector<int> visited{CurrentDialog()};
  QObject::connect(sheet.get(), &CPropertySheetEx2::activePageChanged, [&](int) {
    if (visited.back() != CurrentDialog()) visited.push_back(CurrentDialog());
  });
  for (int step = 0; step < 20 && CurrentDialog() != kDialogSetUpPc; ++step) {
    ASSERT_TRUE(WaitUntil([&] { return !WorkerRunner::AnyRunning() && sheet->WizardButtons() != 0; }));
    const int dialog = CurrentDialog();
    if (dialog == kDialogSetupOption) ClickRadio(kIndexSetupOption, c.firstTime ? 1007 : 1008);
    if (dialog == kDialogUpdate) ClickRadio(kIndexUpdate, c.addPrinter ? 1068 : 1070);
    ASSERT_TRUE(Next()) << "Next not available on dialog " << dialog;
    ASSERT_TRUE(WaitUntil([&] { return CurrentDialog() != dialog; })) << "stuck on " << dialog;
  }
  ASSERT_EQ(CurrentDialog(), kDialogSetUpPc);
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(sheet->Closing());
  EXPECT_EQ(visited, c.dialogs);
  EXPECT_EQ(messages.Count(), 0);
  // "Yes (Recommended)" was left checked: the port tool was started.
  ASSERT_EQ(programs.calls.size(), 1u);
  EXPECT_EQ(programs.calls[0].file, "/opt/skyvale/bin/Tethera");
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
