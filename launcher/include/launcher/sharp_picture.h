// SharpPicture: one of the menu's pictures drawn from its SVG for the size a
// control shows it at and the device pixel ratio of the screen it is on, so
// that one pixel of the picture is one pixel of the screen. It keeps the last
// drawing and draws again only when the size or the ratio changes (a control
// moved to another screen, or a picture shown at another size).
#pragma once

#include <QPixmap>
#include <QSize>

class SharpPicture {
 public:
  // Launcher picture `id` (pictures.h), or none for 0.
  explicit SharpPicture(int id = 0) { setId(id); }

  // False, and no picture, for an ID the launcher has no picture of.
  bool setId(int id);
  int id() const { return id_; }
  bool hasPicture() const { return id_ != 0; }

  // The picture drawn to fill `size` logical pixels at `ratio`: a pixmap of
  // size * ratio device pixels (rounded) carrying the ratio. A null pixmap
  // without a picture or for an empty size.
  const QPixmap& pixmap(const QSize& size, qreal ratio);
  // What the last call of pixmap() gave.
  const QPixmap& drawn() const { return pixmap_; }

 private:
  int id_ = 0;
  QSize size_;
  qreal ratio_ = 0;
  QPixmap pixmap_;
};

// The device pixels that `size` logical pixels cover at `ratio`.
QSize DevicePixels(const QSize& size, qreal ratio);
