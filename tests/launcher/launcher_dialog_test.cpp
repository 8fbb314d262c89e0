// The menu dialog driven as a user would: its start state, the description
// line, the document group, the starts and their warnings.
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <resources/dialog_templates.h>

#include "launcher/picture_ctrl.h"
#include "launcher_fixture.h"

namespace {

using L = LauncherDialog;

constexpr int kSeven[] = {L::kWizardButton,  L::kPortToolButton, L::kDocumentationButton,
                          L::kInstallGuideButton, L::kManualButton, L::kAcrobatButton,
                          L::kExitButton};

void ExpectEnabled(LauncherDialog& d, std::initializer_list<int> enabled) {
  for (int id : kSeven) {
    const bool shouldBe = std::find(enabled.begin(), enabled.end(), id) != enabled.end();
    EXPECT_TRUE(d.Button(id)->isVisible()) << id;
    EXPECT_EQ(d.Button(id)->isEnabled(), shouldBe) << id;
  }
}

class LauncherDialogTest : public LauncherFixture {
 protected:
  void SetUp() override { Open(Services()); }
  QString DescriptionAfterRestingOn(QWidget* w) {
    QHelpEvent rest(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w, &rest);
    return dialog->Description()->text();
  }
};

TEST_F(LauncherDialogTest, shouldOpenWithTheDocumentsFoldedAndEveryButtonSized) {
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Orvane Print Server"));
  EXPECT_FALSE(dialog->windowIcon().isNull());
  ExpectEnabled(*dialog, {L::kWizardButton, L::kPortToolButton, L::kDocumentationButton,
                          L::kExitButton});
  EXPECT_FALSE(dialog->DocumentationExpanded());
  EXPECT_EQ(dialog->Button(L::kDocumentationButton)->stripId(), 168);
  for (int id : {L::kWizardButton, L::kPortToolButton, L::kExitButton})
    EXPECT_EQ(dialog->Button(id)->size(), QSize(135, 17)) << id;
  for (int id : {L::kDocumentationButton, L::kInstallGuideButton, L::kManualButton,
                 L::kAcrobatButton})
    EXPECT_EQ(dialog->Button(id)->size(), QSize(148, 13)) << id;
  // The unused "Installation" button stays hidden and disabled.
  QWidget* installation = dialog->findChild<QWidget*>(QStringLiteral("1010"));
  ASSERT_NE(installation, nullptr);
  EXPECT_TRUE(installation->isHidden());
  EXPECT_FALSE(installation->isEnabled());
  EXPECT_TRUE(dialog->Background()->hasPicture());
  EXPECT_EQ(dialog->Background()->geometry(), dialog->rect());
}

TEST_F(LauncherDialogTest, shouldDescribeTheControlThePointerRestsOn) {
  dialog->ToggleDocumentation();
  struct Case {
    int id;
    const char* text;
  } cases[] = {
      {L::kWizardButton,
       "Select this option to set up a printer on the Print Server or to change wireless "
       "settings."},
      {L::kPortToolButton, "Select this option to set up this PC to use a printer on the Print "
                           "Server.\n"},
      {L::kDocumentationButton, "Select this option to view the product documentation."},
      {L::kInstallGuideButton,
       "Select this option to view the Installation Guide for the Print Server."},
      {L::kManualButton, "Select this option to view the Reference Guide for the Print Server."},
      {L::kAcrobatButton, "Select this option to install Adobe Acrobat on your PC."},
      {L::kExitButton, "Exit this Installation Assistant program."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DescriptionAfterRestingOn(dialog->Button(c.id)), QString::fromUtf8(c.text)) << c.id;
  EXPECT_EQ(DescriptionAfterRestingOn(dialog->Background()), QStringLiteral(" "));
  EXPECT_EQ(DescriptionAfterRestingOn(dialog->Description()), QStringLiteral(" "));
}

TEST_F(LauncherDialogTest, shouldFoldTheDocumentsOutAndInAgain) {
  Click(L::kDocumentationButton);
  EXPECT_TRUE(dialog->DocumentationExpanded());
  EXPECT_EQ(dialog->Button(L::kDocumentationButton)->stripId(), 169);
  ExpectEnabled(*dialog, {L::kWizardButton, L::kPortToolButton, L::kDocumentationButton,
                          L::kInstallGuideButton, L::kManualButton, L::kAcrobatButton,
                          L::kExitButton});
  Click(L::kDocumentationButton);
  EXPECT_FALSE(dialog->DocumentationExpanded());
  EXPECT_EQ(dialog->Button(L::kDocumentationButton)->stripId(), 168);
  ExpectEnabled(*dialog, {L::kWizardButton, L::kPortToolButton, L::kDocumentationButton,
                          L::kExitButton});
}

TEST_F(LauncherDialogTest, shouldOpenEachDocumentAndFoldTheGroupAgain) {
  struct Case {
    int id;
    const char* path;
  } cases[] = {{L::kInstallGuideButton, "./Guide/QIG.pdf"},
               {L::kManualButton, "./Guide/Manual.pdf"},
               {L::kAcrobatButton, "./Acroread/AdbeRdr602_distrib_enu.exe"}};
  for (const Case& c : cases) {
    Click(L::kDocumentationButton);
    ASSERT_TRUE(dialog->DocumentationExpanded());
    Click(c.id);
    EXPECT_EQ(documents.opened.back(), c.path);
    // The bitmap turns back at once; the group folds when the click is done.
    EXPECT_EQ(dialog->Button(L::kDocumentationButton)->stripId(), 168);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->DocumentationExpanded()) << c.id;
    ExpectEnabled(*dialog, {L::kWizardButton, L::kPortToolButton, L::kDocumentationButton,
                            L::kExitButton});
  }
  EXPECT_EQ(messages.Count(), 0);
  EXPECT_TRUE(programs.calls.empty());
}

TEST_F(LauncherDialogTest, shouldNotUnfoldAgainWhenTwoOpensComeBeforeTheFold) {
  dialog->ToggleDocumentation();
  dialog->OpenDocument(L::kManualButton);
  dialog->OpenDocument(L::kInstallGuideButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(dialog->DocumentationExpanded());
}

TEST_F(LauncherDialogTest, shouldStartTheWizardAndThePortToolWithTwo) {
  Click(L::kWizardButton);
  Click(L::kPortToolButton);
  ASSERT_EQ(programs.calls.size(), 2u);
  EXPECT_EQ(programs.calls[0].file, "./Utility/Utility/WINNT_XP/skyvale");
  EXPECT_EQ(programs.calls[0].arguments, std::vector<std::string>{"2"});
  EXPECT_EQ(programs.calls[1].file, "/media/cdrom/Utility/Utility/WINNT_XP/Tethera");
  EXPECT_EQ(programs.calls[1].arguments, std::vector<std::string>{"2"});
  EXPECT_EQ(messages.Count(), 0);
  EXPECT_TRUE(commands.commandLines.empty());  // no driver step on this system
}

TEST_F(LauncherDialogTest, shouldShowItsOwnWarningForEachFailedStart) {
  const struct {
    int result;
    const char* text;
  } cases[] = {
      {2, "The specified file was not found."},
      {3, "The specified path was not found."},
      {5, "The operating system denied access to the specified file."},
      {8, "There was not enough memory to complete the operation."},
      {11, "The .exe file is invalid (non-Microsoft Win32R .exe or error in .exe image)."},
      {26, "A sharing violation occurred."},
      {27, "The file name association is incomplete or invalid."},
      {28, "The DDE transaction could not be completed because the request timed out."},
      {29, "The DDE transaction failed."},
      {30, "The Dynamic Data Exchange (DDE) transaction could not be completed because other DDE "
           "transactions were being processed."},
      {31, "There is no application associated with the given file name extension. This error "
           "will also be returned if you attempt to print a file that is not printable."},
      {32, "The specified dynamic-link library (DLL) was not found."},
  };
  for (const auto& c : cases) {
    messages.Clear();
    programs.resultFor = [&](const std::string&) { return c.result; };
    Click(L::kPortToolButton);
    ASSERT_EQ(messages.Count(), 1) << c.result;
    EXPECT_EQ(messages.Last().caption, QStringLiteral("Warning"));
    EXPECT_EQ(messages.Last().text, QString::fromUtf8(c.text));
    EXPECT_EQ(messages.Last().icon, MessageIcon::Exclamation);
  }
  for (int silent : {0, 1, 4, 33, 42}) {
    messages.Clear();
    dialog->ShowLaunchWarning(silent);
    EXPECT_EQ(messages.Count(), 0) << silent;
  }
}

TEST_F(LauncherDialogTest, shouldWarnAboutAMissingGuide) {
  documents.resultFor = [](const std::string&) { return 2; };
  dialog->ToggleDocumentation();
  Click(L::kManualButton);
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last().text, QStringLiteral("The specified file was not found."));
}

TEST_F(LauncherDialogTest, shouldMoveTheWindowByItsBackgroundAndCloseOnExit) {
  int drags = 0;
  QObject::connect(dialog.get(), &LauncherDialog::captionDragStarted, [&] { ++drags; });
  QTest::mousePress(dialog->Background(), Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_EQ(drags, 1);
  QTest::mouseRelease(dialog->Background(), Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_TRUE(programs.calls.empty());  // a press on the background starts nothing
  Click(L::kExitButton);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

class LauncherOnWindows98 : public LauncherFixture {};

TEST_F(LauncherOnWindows98, shouldInstallTheDriverFirstFromTheCdButNotWhenInstalled) {
  LauncherServices services = Services();
  services.osVersionCode = 2;
  Open(services);
  Click(L::kWizardButton);
  Click(L::kWizardButton);  // again while the installer's pause runs, or after it
  dialog->DriverStep().Join();
  ASSERT_GE(commands.commandLines.size(), 1u);
  EXPECT_EQ(commands.commandLines[0], "/media/cdrom\\Utility\\PTP Driver\\Setup.exe -s -r");
  for (const auto& call : programs.calls)
    EXPECT_EQ(call.file, "./Utility/Utility/WIN98_ME/skyvale");
  EXPECT_EQ(programs.calls.size(), commands.commandLines.size());  // one start per round

  commands.commandLines.clear();
  programs.calls.clear();
  services.installedMode = true;
  Open(services);
  Click(L::kWizardButton);
  EXPECT_TRUE(commands.commandLines.empty());
  ASSERT_EQ(programs.calls.size(), 1u);
  EXPECT_EQ(programs.calls[0].file, "./Utility/WINNT_XP/skyvale");
}

}  // namespace
