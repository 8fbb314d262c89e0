// Pictures as sharp as the text beside them: on every page state, every pixmap
// the wizard's window paints carries at least the window's device pixel ratio,
// and a picture drawn whole has the device pixels of the place it covers. Run
// at QT_SCALE_FACTOR 1, 1.5 and 2 (tests/wizard/CMakeLists.txt).
#include <QApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPixmap>
#include <cmath>

#include "every_page_state.h"
#include "wizard/property_page.h"
#include "wizard_fixture.h"

namespace {

// One picture as a paint engine is asked to draw it.
struct DrawnPicture {
  QRectF target;  // logical pixels
  QRectF source;  // the picture's pixels
  QSize pixels;
  qreal ratio;
};

// A paint engine that keeps what it is asked to draw as pictures and draws
// nothing else.
class PictureRecorder : public QPaintEngine {
 public:
  PictureRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  Type type() const override { return QPaintEngine::User; }

  void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override {
    drawn.push_back({target, source, pixmap.size(), pixmap.devicePixelRatio()});
  }
  void drawTiledPixmap(const QRectF& target, const QPixmap& pixmap, const QPointF&) override {
    drawn.push_back({target, QRectF(pixmap.rect()), pixmap.size(), pixmap.devicePixelRatio()});
  }
  void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                 Qt::ImageConversionFlags) override {
    drawn.push_back({target, source, image.size(), image.devicePixelRatio()});
  }
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  void drawTextItem(const QPointF&, const QTextItem&) override {}

  std::vector<DrawnPicture> drawn;
};

// A window-sized device at the window's ratio whose paint engine records.
class RecordingDevice : public QPaintDevice {
 public:
  RecordingDevice(QSize size, qreal ratio) : size_(size), ratio_(ratio) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  const std::vector<DrawnPicture>& Drawn() const { return engine_.drawn; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmNumColors: return 0x7fffffff;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return int(std::lround(ratio_));
      case PdmDevicePixelRatioScaled: return int(std::lround(ratio_ * devicePixelRatioFScale()));
    }
    return 0;
  }

 private:
  QSize size_;
  qreal ratio_;
  mutable PictureRecorder engine_;
};

std::vector<DrawnPicture> PicturesPainted(QWidget* window) {
  RecordingDevice device(window->size(), window->devicePixelRatioF());
  window->render(&device);
  return device.Drawn();
}

// What would look soft among `drawn`, painted on a window of `ratio`.
QStringList SoftPictures(const std::vector<DrawnPicture>& drawn, qreal ratio,
                         const QString& picture) {
  QStringList problems;
  for (const DrawnPicture& d : drawn) {
    const QString where = QStringLiteral("%1: a %2x%3 picture at ratio %4 drawn into %5x%6 at %7,%8")
                              .arg(picture)
                              .arg(d.pixels.width())
                              .arg(d.pixels.height())
                              .arg(d.ratio)
                              .arg(d.target.width())
                              .arg(d.target.height())
                              .arg(d.target.x())
                              .arg(d.target.y());
    if (d.ratio + 0.01 < ratio) {
      problems << where + QStringLiteral(" on a window of ratio %1").arg(ratio);
      continue;
    }
    // Drawn whole, a picture brings a device pixel for each one it covers (a
    // column or row carried on across the rest of the place is stretched on
    // purpose and left out).
    const bool whole = d.source.isEmpty() || d.source.size() == QSizeF(d.pixels);
    if (whole && (d.pixels.width() + 1 < d.target.width() * ratio ||
                  d.pixels.height() + 1 < d.target.height() * ratio))
      problems << where + QStringLiteral(": stretched");
  }
  return problems;
}

TEST(PictureSharpness, shouldDrawEveryPictureWithTheDevicePixelsItCovers) {
  QStringList problems;
  int withPictures = 0;
  const EveryPageState run =
      PictureEveryPageState([&](const QString& picture, const CPropertyPageEx& page) {
        QWidget* window = const_cast<QWidget*>(page.window());
        const std::vector<DrawnPicture> drawn = PicturesPainted(window);
        if (!drawn.empty()) ++withPictures;
        problems << SoftPictures(drawn, window->devicePixelRatioF(), picture);
      });
  ASSERT_FALSE(run.pictures.isEmpty()) << run.error.toStdString();
  // The banner is on every page: a recorder that saw nothing saw wrongly.
  EXPECT_EQ(withPictures, run.pictures.size());
  EXPECT_TRUE(problems.isEmpty()) << "scale " << qApp->devicePixelRatio() << "\n"
                                  << problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
