// The sheet's own rules: buttons, Finish caption, targets, closing, identify.
#include <QAccessible>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <resources/dialog_templates.h>
#include <resources/pictures.h>

#include "wizard_fixture.h"

namespace {

class PropertySheet : public WizardFixture {};

TEST_F(PropertySheet, shouldHoldTheFifteenPagesInSheetOrder) {
  Open();
  const int expected[] = {146, 147, 148, 163, 149, 152, 164, 150, 151, 140, 142, 157, 158, 159, 160};
  ASSERT_EQ(sheet->GetPageCount(), 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(Page(i)->DialogId(), expected[i]) << i;
  EXPECT_EQ(sheet->windowTitle(), "Wireless USB Printer Server");
  // No Cancel and no Help button on the sheet.
  for (QPushButton* b : sheet->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_NE(b->text(), "Cancel");
    EXPECT_NE(b->text(), "Help");
  }
}

TEST_F(PropertySheet, shouldBuildOnlyThePagesItShows) {
  Open();
  ASSERT_EQ(sheet->GetActiveIndex(), 0);
  EXPECT_TRUE(sheet->PageBuilt(0));
  for (int i = 1; i < sheet->GetPageCount(); ++i) EXPECT_FALSE(sheet->PageBuilt(i)) << i;
  // A move by dialog ID finds its page before that page exists, and builds
  // the page from that very template.
  const int security = sheet->IndexOfDialog(142);
  ASSERT_EQ(security, 10);
  EXPECT_FALSE(sheet->PageBuilt(security));
  ASSERT_TRUE(sheet->SetActivePage(security));
  EXPECT_EQ(sheet->GetActivePage()->DialogId(), 142);
  EXPECT_TRUE(sheet->GetActivePage()->isVisible());
  EXPECT_FALSE(sheet->PageBuilt(9));
  EXPECT_EQ(sheet->GetPageIndex(sheet->GetActivePage()), security);
}

TEST_F(PropertySheet, shouldMapWizardButtonFlagsToTheButtons) {
  Open();
  struct Case { int flags; bool backEnabled; bool nextShown; bool nextEnabled; bool finishShown; };
  const Case cases[] = {{0, false, true, false, false},
                        {2, false, true, true, false},
                        {3, true, true, true, false},
                        {5, true, false, false, true}};
  for (const Case& c : cases) {
    sheet->SetWizardButtons(c.flags);
    EXPECT_EQ(sheet->BackButton()->isEnabled(), c.backEnabled) << c.flags;
    EXPECT_EQ(sheet->NextButton()->isVisible(), c.nextShown) << c.flags;
    EXPECT_EQ(sheet->NextButton()->isEnabled(), c.nextEnabled) << c.flags;
    EXPECT_EQ(sheet->FinishButton()->isVisible(), c.finishShown) << c.flags;
    EXPECT_EQ(sheet->FinishButton()->isEnabled(), c.finishShown) << c.flags;
  }
}

TEST_F(PropertySheet, shouldSetTheFinishCaptionAndReturnOne) {
  Open();
  EXPECT_EQ(sheet->SetFinishText("&Next >"), 1);
  EXPECT_EQ(sheet->FinishButton()->text(), "&Next >");
  EXPECT_EQ(sheet->FinishButton()->objectName(), "12325");
}

TEST_F(PropertySheet, shouldShowTheFirstPageWithOnlyNext) {
  Open();
  EXPECT_EQ(sheet->WizardButtons(), PSWIZB_NEXT);
  EXPECT_FALSE(Back());
  EXPECT_EQ(Current(), 0);
}

TEST_F(PropertySheet, shouldEndOnTheCloseBoxOnAnyPage) {
  for (int index : {0, 7, 13}) {
    OpenAt(index);
    QCloseEvent close;
    QApplication::sendEvent(sheet.get(), &close);
    EXPECT_TRUE(sheet->Closing()) << index;
    EXPECT_FALSE(sheet->isVisible()) << index;
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    sheet.reset();
  }
}

TEST_F(PropertySheet, shouldNotLetEscapeEndTheWizard) {
  Open();
  QTest::keyClick(sheet.get(), Qt::Key_Escape);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_FALSE(sheet->Closing());
}

TEST_F(PropertySheet, shouldAnswerIdentifyOnEveryPageAlsoDuringWork) {
  // A print server that never joins: the save waits for its link.
  Connected();
  state.deviceConfig.ssid = "CafeGuest";
  qvrsim::Faults neverUp;
  neverUp.linkNeverUp = true;
  sim.setFaults("GP000001", neverUp);
  OpenAt(kIndexSecurity);
  EXPECT_EQ(sheet->IdentifyWizard(), 0x9003);
  ASSERT_TRUE(Next());
  EXPECT_TRUE(WorkerRunner::AnyRunning());
  EXPECT_EQ(sheet->IdentifyWizard(), 0x9003);
  EXPECT_EQ(sheet->WizardButtons(), 0);
  sheet.reset();  // the page stops its worker as it goes
  EXPECT_FALSE(WorkerRunner::AnyRunning());
}

TEST_F(PropertySheet, shouldGiveEveryPageTheSharedLook) {
  Open();
  // The region page: two finished steps, "Activate Network" current.
  sheet->SetActivePage(kIndexRegion);
  auto* title = ControlOf<QLabel>(kIndexRegion, 1005);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font(), state.titleFont);
  EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0x3C, 0x1F, 0x81));
  EXPECT_FALSE(ControlOf<QLabel>(kIndexRegion, 1024)->isEnabled());
  EXPECT_FALSE(ControlOf<QLabel>(kIndexRegion, 1026)->isEnabled());
  EXPECT_TRUE(ControlOf<QLabel>(kIndexRegion, 1028)->isEnabled());
  EXPECT_EQ(ControlOf<QLabel>(kIndexRegion, 1028)->font(), state.currentStepFont);
  EXPECT_EQ(ControlOf<QLabel>(kIndexRegion, 1029)->font(), state.stepFont);
  EXPECT_FALSE(ControlOf<QLabel>(kIndexRegion, 1057)->isVisible());
  EXPECT_EQ(Page(kIndexRegion)->palette().color(QPalette::Window), QColor(Qt::white));
  // The welcome page: no step disabled, its texts in bodyFont.
  EXPECT_TRUE(ControlOf<QLabel>(0, 1029)->isEnabled());
  EXPECT_EQ(ControlOf<QLabel>(0, 1014)->font(), state.bodyFont);
  EXPECT_EQ(ControlOf<QLabel>(0, 1024)->font(), state.currentStepFont);
}

TEST_F(PropertySheet, shouldKeepALongTitleOnOneLineByNarrowingItsFaceOnlyAsFarAsNeeded) {
  Open();
  auto* title = ControlOf<QLabel>(kIndexSecurity, 1005);
  const QString text = title->text();
  ASSERT_TRUE(text.startsWith("Provide the Security Settings"));
  const QFont& shared = state.titleFont;
  const int room = Page(kIndexSecurity)->width() - title->x() - 4;
  EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(text), title->width());
  EXPECT_LE(title->geometry().right(), Page(kIndexSecurity)->width() - 4);
  EXPECT_LT(title->height(), 2 * QFontMetrics(title->font()).lineSpacing());  // one line
  EXPECT_EQ(title->font().pixelSize(), shared.pixelSize());
  EXPECT_EQ(title->font().weight(), shared.weight());
  if (QFontMetrics(shared).horizontalAdvance(text) + 4 > room) {
    // This face is wider than the one the template was laid out for.
    EXPECT_LT(title->font().stretch(), 100);
    EXPECT_GE(title->font().stretch(), 80);
    QFont wider = title->font();
    wider.setStretch(title->font().stretch() + 1);
    EXPECT_GT(QFontMetrics(wider).horizontalAdvance(text) + 4, room);  // no narrower than needed
  } else {
    EXPECT_EQ(title->font(), shared);
  }
  // A title that fits keeps the shared font.
  EXPECT_EQ(ControlOf<QLabel>(kIndexRegion, 1005)->font(), shared);
}

TEST_F(PropertySheet, shouldDrawTheSeparatorAlongTheHiddenMarkerOnPagesWithStepLabels) {
  Open();
  const QColor separator(0xAC, 0xA8, 0x99);
  // Pages with step labels draw the line; the summary and last pages do not.
  for (int index : {0, int(kIndexRegion), int(kIndexSummary), int(kIndexSetUpPc)}) {
    sheet->SetActivePage(index);
    QWidget* marker = ControlOf<QWidget>(index, 1057);
    const QImage image = Page(index)->grab().toImage();
    ASSERT_FALSE(image.isNull());
    if (index == kIndexSummary || index == kIndexSetUpPc) {
      EXPECT_EQ(marker, nullptr) << index;
      for (int x = 0; x < image.width() / 3; ++x)
        EXPECT_NE(image.pixelColor(x, image.height() / 2), separator) << index << " x " << x;
      continue;
    }
    ASSERT_NE(marker, nullptr) << index;
    const QRect r = marker->geometry();
    for (int y : {r.top() + 1, r.center().y(), r.bottom() - 1})
      EXPECT_EQ(image.pixelColor(r.left(), y), separator) << index << " y " << y;
    // One pixel wide, white on both sides.
    EXPECT_EQ(image.pixelColor(r.left() - 1, r.center().y()), QColor(Qt::white)) << index;
    EXPECT_EQ(image.pixelColor(r.left() + 1, r.center().y()), QColor(Qt::white)) << index;
  }
}

TEST_F(PropertySheet, shouldMakeTheFiveFontsOfThePages) {
  WizardState s;
  MakePageStyle(s);
  struct Case { const QFont* font; int pixels; int weight; };
  const Case cases[] = {{&s.stepFont, 10, 400}, {&s.currentStepFont, 10, 700},
                        {&s.bodyFont, 13, 400}, {&s.titleFont, 15, 600},
                        {&s.boldBodyFont, 13, 700}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.font->pixelSize(), c.pixels);
    EXPECT_EQ(c.font->weight(), c.weight);
    EXPECT_EQ(c.font->family(), PageFontFamily());
  }
  EXPECT_EQ(s.pageBrush.color(), QColor(255, 255, 255));
  EXPECT_EQ(s.pageBrush.style(), Qt::SolidPattern);
}

TEST_F(PropertySheet, shouldSpanTheBannerAcrossTheSheet) {
  Open();
  const QPixmap picture = WizardBitmap(kBitmapBannerSmall);  // 650 x 58
  sheet->SetHeaderBitmap(picture);
  QApplication::processEvents();
  QLabel* banner = sheet->Banner();
  ASSERT_TRUE(banner->isVisible());
  ASSERT_GT(sheet->width(), picture.width());
  EXPECT_EQ(banner->width(), sheet->width());
  EXPECT_EQ(banner->height(), picture.height());
  const QImage drawn = banner->grab().toImage();
  const QImage source = picture.toImage();
  for (int y : {5, 30, 57}) {
    // The picture from the left, then its last column carried on to the edge.
    EXPECT_EQ(drawn.pixel(40, y), source.pixel(40, y)) << y;
    EXPECT_EQ(drawn.pixel(sheet->width() - 1, y), source.pixel(picture.width() - 1, y)) << y;
  }
}

TEST_F(PropertySheet, shouldScaleABannerWiderThanTheSheetToItsWidth) {
  Open();
  const int width = sheet->width();
  const QPixmap wide = WizardBitmap(kBitmapBannerLarge);  // 866 x 60 at ratio 1
  ASSERT_GT(wide.width(), width);
  sheet->SetHeaderBitmap(wide);
  QApplication::processEvents();
  EXPECT_EQ(sheet->width(), width);  // the pages decide the width
  EXPECT_EQ(sheet->Banner()->width(), width);
  EXPECT_EQ(sheet->Banner()->height(), (60 * width + 865) / 866);
}

TEST_F(PropertySheet, shouldNameTheBannerByItsPaintedTitle) {
  Open();
  sheet->SetHeaderBitmap(WizardBitmap(kBitmapBannerSmall));
  QAccessibleInterface* banner = QAccessible::queryAccessibleInterface(sheet->Banner());
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->role(), QAccessible::Graphic);
  EXPECT_TRUE(banner->text(QAccessible::Name).startsWith("Wireless USB Print Server"));
}

TEST_F(PropertySheet, shouldPutTheKeyboardOnThePagesFirstInputAfterEveryPageChange) {
  state.firstTimeSetup = false;
  Open();
  // The welcome page takes no input: the focus waits on Next.
  EXPECT_EQ(sheet->focusWidget(), sheet->NextButton());
  ASSERT_TRUE(Next());
  EXPECT_EQ(sheet->focusWidget(), ControlOf<QWidget>(1, 1008));  // the checked choice, "No"
  for (int index = 0; index < sheet->GetPageCount(); ++index) {
    sheet->SetActivePage(index);
    QWidget* focus = sheet->focusWidget();
    ASSERT_NE(focus, nullptr) << index;
    EXPECT_TRUE(focus->isVisible() && focus->isEnabled()) << index;
    EXPECT_EQ(qobject_cast<QLabel*>(focus), nullptr) << index;
    QWidget* first = FirstInputControl(Page(index));
    if (first) {
      EXPECT_EQ(focus, first) << index;
      EXPECT_TRUE(focus->focusPolicy() & Qt::TabFocus) << index;
    } else if (sheet->WizardButtons() != 0) {
      EXPECT_TRUE(qobject_cast<QPushButton*>(focus)) << index;
    } else {
      // Work in progress, every button disabled: the page itself, named by its title.
      EXPECT_EQ(focus, Page(index)) << index;
      EXPECT_EQ(Page(index)->accessibleName(), ControlOf<QLabel>(index, 1005)->text()) << index;
    }
  }
}

TEST_F(PropertySheet, shouldSkipHiddenAndDisabledControlsWhenChoosingTheFirstInput) {
  QWidget page;
  auto* hidden = new QLineEdit(&page);
  auto* disabled = new QLineEdit(&page);
  auto* label = new QLabel("Name:", &page);
  auto* wanted = new QLineEdit(&page);
  new QLineEdit(&page);
  hidden->hide();
  disabled->setEnabled(false);
  label->setFocusPolicy(Qt::NoFocus);
  EXPECT_EQ(FirstInputControl(&page), wanted);
  wanted->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
  EXPECT_NE(FirstInputControl(&page), wanted);
}

}  // namespace
