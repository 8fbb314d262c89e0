#include "resources/svg_picture.h"

#include <QImageReader>

QImage RenderSvgPicture(const QString& path, const QSize& size) {
  if (size.isEmpty()) return QImage();
  // Qt's SVG image plugin draws the picture with QSvgRenderer, antialiased,
  // onto a transparent image of the asked size. Reading through the plugin
  // rather than linking QtSvg keeps that library out of every start: it is
  // loaded with the first picture drawn, which the start-up banner is not.
  QImageReader reader(path, "svg");
  reader.setScaledSize(size);
  QImage image = reader.read();
  if (image.isNull() || image.size() != size) return QImage();
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
