#include <gtest/gtest.h>

#include <QFile>
#include <QResource>

#include <QGuiApplication>
#include <QScreen>
#include <QSet>

#include <resources/pictures.h>
#include <resources/svg_picture.h>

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

struct ScreenCase {
  qreal dpiX, dpiY, ratio;
  int banner;
};

TEST(Pictures, bannerChoiceByDevicePixelsPerInch) {
  const ScreenCase cases[] = {
      {96, 96, 1, 132},   {96, 96, 1.25, 131},  // 125 % through Qt's scaling
      {120, 120, 1, 131},                       // 120 dpi without Qt's scaling
      {96, 96, 1.5, 132}, {96, 96, 2, 132},    {120, 120, 1.25, 132},
      {120, 96, 1, 132},  {96, 120, 1, 132},   {119.6, 120.4, 1, 131}};
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpiX << "x" << c.dpiY << " at " << c.ratio);
    EXPECT_EQ(BannerBitmapId(ScreenResolution{c.dpiX, c.dpiY, c.ratio}), c.banner);
  }
  EXPECT_EQ(DeviceDotsPerInch(96, 1.25), 120);
  EXPECT_EQ(DeviceDotsPerInch(144, 1), 144);
}

TEST(Pictures, bannerIsRenderedForTheDevicePixels) {
  const struct {
    ScreenResolution screen;
    QSize pixels;
    QSizeF logical;
  } cases[] = {{{96, 96, 1}, {650, 58}, {650, 58}},
               {{96, 96, 1.25}, {866, 60}, {692.8, 48}},  // 131 pixel for pixel
               {{96, 96, 2}, {1300, 116}, {650, 58}},     // 132 sharp at twice the pixels
               {{120, 120, 1}, {866, 60}, {866, 60}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen.devicePixelRatio);
    const QPixmap banner = BannerBitmap(c.screen);
    ASSERT_FALSE(banner.isNull());
    EXPECT_EQ(banner.size(), c.pixels);
    EXPECT_DOUBLE_EQ(banner.devicePixelRatio(), c.screen.devicePixelRatio);
    EXPECT_NEAR(banner.deviceIndependentSize().width(), c.logical.width(), 0.01);
    EXPECT_NEAR(banner.deviceIndependentSize().height(), c.logical.height(), 0.01);
  }
}

TEST(Pictures, bannersDrawnByTheBuildAreTheSvgDrawnNow) {
  // A start shows a banner the build drew; it must be the very picture the
  // SVG gives, at each size drawn ahead.
  const struct {
    ScreenResolution screen;
    int id;
    const char* drawnAhead;
  } cases[] = {{{96, 96, 1}, 132, ":/skyvale/prerendered/132-650x58.argb"},
               {{96, 96, 2}, 132, ":/skyvale/prerendered/132-1300x116.argb"},
               {{120, 120, 1}, 131, ":/skyvale/prerendered/131-866x60.argb"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawnAhead);
    // Stored uncompressed, pixel for pixel, so a start can read it in place.
    const QResource drawn(QString::fromLatin1(c.drawnAhead));
    ASSERT_TRUE(drawn.isValid());
    EXPECT_EQ(drawn.compressionAlgorithm(), QResource::NoCompression);
    const QImage shown = BannerBitmap(c.screen).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    const QImage now =
        RenderSvgPicture(QStringLiteral(":/skyvale/pictures/%1.svg").arg(c.id), shown.size());
    ASSERT_FALSE(now.isNull());
    EXPECT_EQ(drawn.size(), now.sizeInBytes());
    EXPECT_TRUE(shown == now);
  }
}

// Run once as it is and once by CTest with QT_SCALE_FACTOR=1.25, the way a
// desktop at 125 % reaches the program: the choice must see through Qt's scaling.
TEST(ScreenBanner, primaryScreenGetsTheBannerForItsDevicePixels) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                          ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                          : 1.0;
  const ScreenResolution resolution = ResolutionOf(screen);
  EXPECT_DOUBLE_EQ(resolution.devicePixelRatio, screen->devicePixelRatio());
  EXPECT_EQ(DeviceDotsPerInch(resolution.logicalDpiX, resolution.devicePixelRatio),
            qRound(96 * scale));  // the offscreen screen is 96 dpi unscaled
  EXPECT_EQ(BannerBitmapId(resolution), qFuzzyCompare(scale, 1.25) ? 131 : 132);
}

TEST(Pictures, everyWizardPictureIsDescribed) {
  for (int id : {131, 132, 154, 155, 156})
    EXPECT_FALSE(WizardBitmapDescription(id).isEmpty()) << id;
  EXPECT_TRUE(WizardBitmapDescription(131).contains("Wireless USB Print Server"));
  EXPECT_EQ(WizardBitmapDescription(131), WizardBitmapDescription(132));
  EXPECT_TRUE(WizardBitmapDescription(157).isEmpty());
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
