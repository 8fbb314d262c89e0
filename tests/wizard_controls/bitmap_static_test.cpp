#include <gtest/gtest.h>

#include <QPainter>

#include <resources/pictures.h>
#include <wizard/controls/bitmap_static.h>

namespace {

// Left half red, right half blue.
QPixmap TwoHalves(int w, int h) {
  QPixmap p(w, h);
  p.fill(Qt::red);
  QPainter painter(&p);
  painter.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
  return p;
}

TEST(BitmapStatic, loadsWizardBitmaps) {
  BitmapStatic picture;
  EXPECT_EQ(picture.resourceId(), -1);
  EXPECT_FALSE(picture.hasBitmap());
  EXPECT_TRUE(picture.loadBitmap(154));
  EXPECT_EQ(picture.resourceId(), 154);
  EXPECT_EQ(picture.bitmap().size(), QSize(368, 203));
}

TEST(BitmapStatic, aBitmapThatCannotBeLoadedKeepsThePreviousOne) {
  BitmapStatic picture;
  ASSERT_TRUE(picture.loadBitmap(155));
  EXPECT_FALSE(picture.loadBitmap(999));
  EXPECT_EQ(picture.resourceId(), 999);
  EXPECT_EQ(picture.bitmap().size(), QSize(416, 190));
}

TEST(BitmapStatic, reloadLoadsTheRememberedResource) {
  BitmapStatic picture;
  picture.reload();  // nothing remembered: nothing happens
  EXPECT_FALSE(picture.hasBitmap());
  picture.loadBitmap(156);
  picture.setBitmap(QPixmap());
  EXPECT_FALSE(picture.hasBitmap());
  picture.reload();
  EXPECT_EQ(picture.bitmap().size(), QSize(420, 189));
}

TEST(BitmapStatic, withoutBitmapShowsTheButtonFace) {
  BitmapStatic picture;
  picture.resize(40, 30);
  const QImage image = picture.grab().toImage();
  const QColor face = picture.palette().color(QPalette::Button);
  EXPECT_EQ(QColor(image.pixel(0, 0)), face);
  EXPECT_EQ(QColor(image.pixel(39, 29)), face);
}

TEST(BitmapStatic, bitmapIsStretchedOverTheWholeArea) {
  BitmapStatic picture;
  picture.setBitmap(TwoHalves(10, 10));
  picture.resize(200, 80);
  const QImage image = picture.grab().toImage();
  EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(80, 77)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(120, 2)), QColor(Qt::blue));
  EXPECT_EQ(QColor(image.pixel(197, 77)), QColor(Qt::blue));
}

TEST(BitmapStatic, textAlignmentFollowsTheStyle) {
  const struct {
    unsigned style;
    Qt::Alignment alignment;
  } cases[] = {
      {0, Qt::AlignTop | Qt::AlignLeft},
      {BitmapStatic::SS_CENTER, Qt::AlignTop | Qt::AlignHCenter},
      {BitmapStatic::SS_RIGHT, Qt::AlignTop | Qt::AlignRight},
      {BitmapStatic::SS_CENTER | BitmapStatic::SS_RIGHT, Qt::AlignTop | Qt::AlignHCenter},
      {BitmapStatic::SS_CENTERIMAGE, Qt::AlignVCenter | Qt::AlignLeft},
      {BitmapStatic::SS_CENTERIMAGE | BitmapStatic::SS_RIGHT, Qt::AlignVCenter | Qt::AlignRight},
  };
  BitmapStatic picture;
  for (const auto& c : cases) {
    picture.setStyleFlags(c.style);
    EXPECT_EQ(picture.textAlignment(), c.alignment) << c.style;
  }
}

TEST(BitmapStatic, textIsDrawnOnlyWhenThereIsSome) {
  BitmapStatic picture;
  picture.setBitmap(TwoHalves(4, 4));
  picture.resize(120, 40);
  const QImage plain = picture.grab().toImage();
  picture.setText("Hello");
  const QImage withText = picture.grab().toImage();
  EXPECT_NE(plain, withText);
  // Right-aligned text leaves the left part as it was.
  picture.setStyleFlags(BitmapStatic::SS_RIGHT);
  const QImage right = picture.grab().toImage();
  EXPECT_EQ(right.copy(0, 0, 30, 40), plain.copy(0, 0, 30, 40));
  EXPECT_NE(right.copy(90, 0, 30, 40), plain.copy(90, 0, 30, 40));
}

}  // namespace

#include <QAccessible>

namespace {

TEST(BitmapStaticAccessibility, isAPictureNamedByWhatItShows) {
  BitmapStatic picture;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&picture);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Graphic);
  EXPECT_TRUE(a->text(QAccessible::Name).isEmpty());  // nothing shown yet
  ASSERT_TRUE(picture.loadBitmap(154));
  EXPECT_EQ(a->text(QAccessible::Name), WizardBitmapDescription(154));
  EXPECT_FALSE(picture.loadBitmap(999));  // the print server picture stays, and its name
  EXPECT_EQ(a->text(QAccessible::Name), WizardBitmapDescription(154));
  picture.setBitmap(TwoHalves(10, 10));  // a picture of unknown content: named by its text
  picture.setText("&Status");
  EXPECT_EQ(a->text(QAccessible::Name), "Status");
  picture.setAccessibleName("Connection diagram");
  EXPECT_EQ(a->text(QAccessible::Name), "Connection diagram");
}

}  // namespace
