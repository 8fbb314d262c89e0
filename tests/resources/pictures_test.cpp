#include <gtest/gtest.h>

#include <QSet>

#include <resources/pictures.h>

namespace {

// A rendered picture must be more than a blank fill.
int DistinctColours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  return colours.size();
}

TEST(Pictures, wizardBitmapsHaveTheirSizes) {
  const struct {
    int id;
    QSize size;
  } cases[] = {{131, {866, 60}}, {132, {650, 58}}, {154, {368, 203}}, {155, {416, 190}},
               {156, {420, 189}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(WizardBitmapSize(c.id), c.size);
    const QPixmap pixmap = WizardBitmap(c.id);
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.size(), c.size);
    EXPECT_GT(DistinctColours(WizardBitmapImage(c.id)), 3);
  }
}

TEST(Pictures, unknownIdsGiveNullPictures) {
  EXPECT_TRUE(WizardBitmap(157).isNull());
  EXPECT_TRUE(WizardBitmapImage(0).isNull());
  EXPECT_TRUE(LauncherPicture(154).isNull());
  EXPECT_FALSE(WizardBitmapSize(153).isValid());
}

TEST(Pictures, bannerChoiceByDisplayResolution) {
  EXPECT_EQ(BannerBitmapId(120, 120), 131);
  EXPECT_EQ(BannerBitmapId(96, 96), 132);
  EXPECT_EQ(BannerBitmapId(120, 96), 132);
  EXPECT_EQ(BannerBitmapId(96, 120), 132);
}

TEST(Pictures, launcherPicturesHaveTheirSizes) {
  const struct {
    int id;
    QSize size;
  } cases[] = {{162, {640, 480}}, {153, {405, 17}}, {161, {405, 17}}, {156, {405, 17}},
               {168, {444, 13}},  {169, {444, 13}}, {165, {444, 13}}, {155, {444, 13}},
               {167, {444, 13}},  {128, {32, 32}},  {170, {32, 32}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const QImage image = LauncherPictureImage(c.id);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), c.size);
    EXPECT_GT(DistinctColours(image), 1);
  }
}

TEST(Pictures, buttonStripsShowThreeDifferentFrames) {
  const QImage strip = LauncherPictureImage(153);
  const int frame = strip.width() / 3;
  const QImage disabled = strip.copy(0, 0, frame, strip.height());
  const QImage highlighted = strip.copy(frame, 0, frame, strip.height());
  const QImage normal = strip.copy(2 * frame, 0, frame, strip.height());
  EXPECT_NE(disabled, highlighted);
  EXPECT_NE(highlighted, normal);
  EXPECT_NE(disabled, normal);
}

}  // namespace
