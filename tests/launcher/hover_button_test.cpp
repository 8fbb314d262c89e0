// The menu's picture button and background picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>
#include <resources/pictures.h>

#include "launcher/hover_button.h"
#include "launcher/picture_ctrl.h"

namespace {

TEST(HoverButtonFrame, shouldFollowTheFrameRules) {
  struct Case {
    bool enabled, pressed, hovered;
    int frame;
  } cases[] = {
      {false, false, false, 0}, {false, true, false, 0}, {false, false, true, 0},
      {false, true, true, 0},   {true, true, false, 1},  {true, false, true, 1},
      {true, true, true, 1},    {true, false, false, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HoverButtonFrame(c.enabled, c.pressed, c.hovered), c.frame)
        << c.enabled << c.pressed << c.hovered;
}

QImage Shot(QWidget& w) { return w.grab().toImage(); }

class HoverButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.resize(400, 100);
    button = new HoverButton(&parent);
    button->move(10, 20);
    parent.show();
  }
  QWidget parent;
  HoverButton* button = nullptr;
};

TEST_F(HoverButtonTest, shouldTakeAThirdOfTheStripKeepingItsCorner) {
  struct Case {
    int strip;
    QSize frame;
  } cases[] = {{153, {135, 17}}, {161, {135, 17}}, {156, {135, 17}}, {168, {148, 13}},
               {169, {148, 13}}, {165, {148, 13}}, {155, {148, 13}}, {167, {148, 13}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(button->loadStripBitmap(c.strip)) << c.strip;
    EXPECT_EQ(LauncherPictureSize(c.strip), QSize(c.frame.width() * 3, c.frame.height()));
    EXPECT_EQ(button->size(), c.frame) << c.strip;
    EXPECT_EQ(button->pos(), QPoint(10, 20));
  }
  EXPECT_FALSE(button->loadStripBitmap(9999));
  EXPECT_EQ(button->stripId(), 167);  // the previous strip stays
}

TEST_F(HoverButtonTest, shouldShowTheFrameOfItsStateFromTheStrip) {
  ASSERT_TRUE(button->loadStripBitmap(153));
  const QImage strip = LauncherPictureImage(153);
  // Inside the frames' rounded edges, where the strip is opaque.
  const QRect inside(4, 4, 135 - 8, 17 - 8);
  auto frameOfStrip = [&](int frame) {
    return strip.copy(inside.translated(frame * 135, 0)).convertToFormat(QImage::Format_RGB32);
  };
  auto shown = [&] { return Shot(*button).copy(inside).convertToFormat(QImage::Format_RGB32); };
  ASSERT_NE(frameOfStrip(0), frameOfStrip(1));
  ASSERT_NE(frameOfStrip(1), frameOfStrip(2));
  EXPECT_EQ(shown(), frameOfStrip(2));
  QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
  QApplication::sendEvent(button, &enter);
  EXPECT_TRUE(button->hovered());
  EXPECT_EQ(shown(), frameOfStrip(1));
  button->setEnabled(false);  // disabled under the pointer
  EXPECT_EQ(shown(), frameOfStrip(0));
  button->setEnabled(true);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_FALSE(button->hovered());
  EXPECT_EQ(shown(), frameOfStrip(2));
  button->setDown(true);  // pressed without a hover first
  EXPECT_EQ(shown(), frameOfStrip(1));
}

TEST_F(HoverButtonTest, shouldShowTheHoverCursorOnlyWhileThePointerIsOver) {
  ASSERT_TRUE(button->setHoverCursor(kLauncherCursor));
  QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
  QApplication::sendEvent(button, &enter);
  EXPECT_TRUE(button->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(button->cursor().hotSpot(), QPoint(7, 1));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_FALSE(button->testAttribute(Qt::WA_SetCursor));  // the arrow again
  EXPECT_TRUE(button->setHoverCursor(0));
  EXPECT_FALSE(button->setHoverCursor(153));  // a strip is no cursor
}

TEST(PictureCtrlTest, shouldShowTheBackgroundAndStayAnInactiveLink) {
  QWidget parent;
  auto* picture = new PictureCtrl(true, &parent);
  picture->resize(320, 240);
  picture->attachToControl(1015);
  EXPECT_TRUE(picture->hasPicture());
  EXPECT_TRUE(picture->linkInactive());  // no string 1015
  EXPECT_FALSE(picture->loadPictureResource(153));  // a bitmap, not an IMAGE
  EXPECT_TRUE(picture->hasPicture());
}

TEST(PictureCtrlTest, shouldDrawNothingWithoutAPicture) {
  QWidget parent;
  parent.setAutoFillBackground(true);
  QPalette palette;
  palette.setColor(QPalette::Window, Qt::green);
  parent.setPalette(palette);
  parent.resize(60, 40);
  auto* picture = new PictureCtrl(false, &parent);
  picture->resize(60, 40);
  picture->attachToControl(1015);
  EXPECT_FALSE(picture->hasPicture());
  EXPECT_EQ(parent.grab().toImage().pixelColor(30, 20), QColor(Qt::green));
}

TEST(StaticLinkTest, shouldOpenItsLinkOrGoInactive) {
  StaticLink link;
  link.setText(QStringLiteral("https://example.invalid/"));
  QStringList opened;
  link.setOpener([&](const QString& l) {
    opened << l;
    return l.startsWith(QLatin1String("https"));
  });
  EXPECT_FALSE(link.linkInactive());
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.invalid/")});
  EXPECT_EQ(link.linkColour(), QColor::fromRgb(StaticLink::kVisitedColour));

  StaticLink dead;
  dead.setText(QStringLiteral("nowhere"));
  dead.setOpener([](const QString&) { return false; });
  QTest::mouseClick(&dead, Qt::LeftButton);
  EXPECT_TRUE(dead.linkInactive());
}

}  // namespace
