// Pictures rendered from the SVG sources in the Qt resource system.
#include "resources/pictures.h"

#include "resources/svg_picture.h"

#include <QCoreApplication>
#include <QResource>
#include <QScreen>
#include <cmath>
#include <cstdint>

namespace {

struct PictureSize {
  int id;
  int width;
  int height;
};

constexpr PictureSize kWizardSizes[] = {
    {kBitmapBannerLarge, 866, 60}, {kBitmapBannerSmall, 650, 58}, {kBitmapPrintServer, 368, 203},
    {kBitmapPrinterCable, 416, 190}, {kBitmapPrinter, 420, 189},
};

constexpr PictureSize kLauncherSizes[] = {
    {kLauncherBackground, 640, 480},
    {153, 405, 17}, {161, 405, 17}, {156, 405, 17},
    {168, 444, 13}, {169, 444, 13}, {165, 444, 13}, {155, 444, 13}, {167, 444, 13},
    {kLauncherIcon, 32, 32}, {kLauncherCursor, 32, 32},
};

template <std::size_t N>
QSize Lookup(const PictureSize (&table)[N], int id) {
  for (const PictureSize& p : table)
    if (p.id == id) return QSize(p.width, p.height);
  return QSize();
}

QImage Render(const QString& path, const QSize& size) { return RenderSvgPicture(path, size); }

// A banner the build drew ahead at exactly this size, or a null image. The
// build keeps its pixels as they lie in a 32-bit premultiplied ARGB image,
// stored uncompressed, so the image reads them where the program is mapped
// (the resource lives as long as the program; the pixmap made from it copies).
QImage PrerenderedBanner(int id, const QSize& pixels) {
  const QResource drawn(QStringLiteral(":/skyvale/prerendered/%1-%2x%3.argb")
                            .arg(id)
                            .arg(pixels.width())
                            .arg(pixels.height()));
  if (!drawn.isValid() || pixels.isEmpty()) return QImage();
  const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
  if (drawn.compressionAlgorithm() != QResource::NoCompression ||
      drawn.size() != rowBytes * pixels.height())
    return QImage();
  const QImage mapped(drawn.data(), pixels.width(), pixels.height(), rowBytes,
                      QImage::Format_ARGB32_Premultiplied);
  // QImage reads 32-bit pixels from 32-bit aligned memory only.
  const bool aligned = reinterpret_cast<std::uintptr_t>(drawn.data()) % alignof(quint32) == 0;
  return aligned ? mapped : mapped.copy();
}

}  // namespace

QSize WizardBitmapSize(int id) { return Lookup(kWizardSizes, id); }

QImage WizardBitmapImage(int id) {
  return Render(QStringLiteral(":/skyvale/pictures/%1.svg").arg(id), WizardBitmapSize(id));
}

QPixmap WizardBitmap(int id) {
  const QImage image = WizardBitmapImage(id);
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QPixmap WizardBitmap(int id, const QSize& logicalSize, qreal ratio) {
  if (WizardBitmapSize(id).isEmpty() || logicalSize.isEmpty()) return QPixmap();
  if (ratio <= 0) ratio = 1;
  const QSize pixels = (QSizeF(logicalSize) * ratio).toSize();
  const QImage image = Render(QStringLiteral(":/skyvale/pictures/%1.svg").arg(id), pixels);
  if (image.isNull()) return QPixmap();
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

int BannerBitmapId(int dpiX, int dpiY) {
  return (dpiX == 120 && dpiX == dpiY) ? kBitmapBannerLarge : kBitmapBannerSmall;
}

ScreenResolution ResolutionOf(const QScreen* screen) {
  if (!screen) return {};
  return {screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY(), screen->devicePixelRatio()};
}

int DeviceDotsPerInch(qreal logicalDpi, qreal devicePixelRatio) {
  return static_cast<int>(std::lround(logicalDpi * devicePixelRatio));
}

int BannerBitmapId(const ScreenResolution& screen) {
  return BannerBitmapId(DeviceDotsPerInch(screen.logicalDpiX, screen.devicePixelRatio),
                        DeviceDotsPerInch(screen.logicalDpiY, screen.devicePixelRatio));
}

QPixmap BannerBitmap(const ScreenResolution& screen) { return BannerBitmap(screen, 1); }

QPixmap BannerBitmap(const ScreenResolution& screen, qreal textScale) {
  const int id = BannerBitmapId(screen);
  const qreal ratio = screen.devicePixelRatio > 0 ? screen.devicePixelRatio : 1;
  // 131 is drawn for a 120-dpi display pixel for pixel; 132 is drawn for the
  // logical pixels of any other, so it is rendered sharp at the ratio. Either
  // grows with the desktop's text as the pages below it do.
  QSizeF size = WizardBitmapSize(id);
  if (id == kBitmapBannerSmall) size *= ratio;
  if (textScale > 1) size *= textScale;
  const QSize pixels = size.toSize();
  // The usual sizes were drawn by the build; others are drawn now.
  QImage image = PrerenderedBanner(id, pixels);
  if (image.isNull()) image = Render(QStringLiteral(":/skyvale/pictures/%1.svg").arg(id), pixels);
  if (image.isNull()) return QPixmap();
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

QString WizardBitmapDescription(int id) {
  switch (id) {
    case kBitmapBannerLarge:
    case kBitmapBannerSmall:
      return QCoreApplication::translate(
          "Pictures", "Wireless USB Print Server, QVR4210 Installation Assistant");
    case kBitmapPrintServer:
      return QCoreApplication::translate(
          "Pictures", "A computer connected by a network cable to the QVR4210 print server");
    case kBitmapPrinterCable:
      return QCoreApplication::translate(
          "Pictures", "The QVR4210 print server connected to a USB printer by a USB cable");
    case kBitmapPrinter:
      return QCoreApplication::translate(
          "Pictures", "A USB printer with its USB cable going to the QVR4210 print server");
    default:
      return QString();
  }
}

QSize LauncherPictureSize(int id) { return Lookup(kLauncherSizes, id); }

QImage LauncherPictureImage(int id) {
  return Render(QStringLiteral(":/tessaly/pictures/%1.svg").arg(id), LauncherPictureSize(id));
}

QPixmap LauncherPicture(int id) {
  const QImage image = LauncherPictureImage(id);
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}
