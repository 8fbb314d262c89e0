#include "launcher/picture_ctrl.h"

#include <QPainter>
#include <resources/pictures.h>

PictureCtrl::PictureCtrl(bool loadOnCreate, QWidget* parent)
    : StaticLink(parent), loadOnCreate_(loadOnCreate) {
  // Nothing is erased: the picture covers the whole control.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PictureCtrl::loadPictureResource(int resourceId) {
  // The background is the launcher's only IMAGE resource; the other launcher
  // pictures are bitmaps, icons and cursors.
  if (resourceId != kLauncherBackground) return false;
  SharpPicture picture;
  if (!picture.setId(resourceId)) return false;
  picture_ = picture;
  update();
  return true;
}

void PictureCtrl::attachToControl(int controlId) {
  if (loadOnCreate_ && controlId > 0 && !hasPicture()) {
    update();
    loadPictureResource(kLauncherBackground);
  }
  StaticLink::attachToControl(controlId);
}

void PictureCtrl::paintEvent(QPaintEvent*) {
  const QPixmap& picture = picture_.pixmap(size(), devicePixelRatioF());
  if (picture.isNull()) return;
  QPainter painter(this);
  // Pixel for pixel where size * ratio is whole; a fraction of a pixel
  // stretched where it is not.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(QRectF(rect()), picture, QRectF(picture.rect()));
}
