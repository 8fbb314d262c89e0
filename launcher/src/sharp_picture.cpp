#include "launcher/sharp_picture.h"

#include <QFile>
#include <resources/pictures.h>
#include <resources/svg_picture.h>

namespace {

// Where the resources library keeps the launcher's SVG sources.
QString SourceOf(int id) { return QStringLiteral(":/tessaly/pictures/%1.svg").arg(id); }

}  // namespace

QSize DevicePixels(const QSize& size, qreal ratio) {
  return QSize(qRound(size.width() * ratio), qRound(size.height() * ratio));
}

bool SharpPicture::setId(int id) {
  pixmap_ = QPixmap();
  size_ = QSize();
  ratio_ = 0;
  const bool known = id != 0 && LauncherPictureSize(id).isValid() && QFile::exists(SourceOf(id));
  id_ = known ? id : 0;
  return known;
}

const QPixmap& SharpPicture::pixmap(const QSize& size, qreal ratio) {
  if (ratio <= 0) ratio = 1;
  if (size == size_ && ratio == ratio_) return pixmap_;
  size_ = size;
  ratio_ = ratio;
  pixmap_ = QPixmap();
  if (id_ == 0) return pixmap_;
  const QImage image = RenderSvgPicture(SourceOf(id_), DevicePixels(size, ratio));
  if (image.isNull()) return pixmap_;
  pixmap_ = QPixmap::fromImage(image);
  pixmap_.setDevicePixelRatio(ratio);
  return pixmap_;
}
