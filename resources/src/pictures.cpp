// Pictures rendered from the SVG sources in the Qt resource system.
#include "resources/pictures.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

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

QImage Render(const QString& path, const QSize& size) {
  if (size.isEmpty()) return QImage();
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return QImage();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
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

int BannerBitmapId(int dpiX, int dpiY) {
  return (dpiX == 120 && dpiX == dpiY) ? kBitmapBannerLarge : kBitmapBannerSmall;
}

QSize LauncherPictureSize(int id) { return Lookup(kLauncherSizes, id); }

QImage LauncherPictureImage(int id) {
  return Render(QStringLiteral(":/tessaly/pictures/%1.svg").arg(id), LauncherPictureSize(id));
}

QPixmap LauncherPicture(int id) {
  const QImage image = LauncherPictureImage(id);
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}
