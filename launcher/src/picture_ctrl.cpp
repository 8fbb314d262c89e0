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
  QPixmap picture = LauncherPicture(resourceId);
  if (picture.isNull()) return false;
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
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), picture_);
}
