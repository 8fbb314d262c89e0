#include "launcher/hover_button.h"

#include <QEvent>
#include <QPainter>
#include <resources/pictures.h>

namespace {
// The tip of the pointing finger of cursor 170.
constexpr int kCursorHotSpotX = 7;
constexpr int kCursorHotSpotY = 1;
}  // namespace

int HoverButtonFrame(bool enabled, bool pressed, bool hovered) {
  if (!enabled) return 0;
  if (pressed || hovered) return 1;
  return 2;
}

HoverButton::HoverButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover, false);
}

bool HoverButton::loadStripBitmap(int resourceId) {
  QPixmap strip = LauncherPicture(resourceId);
  if (strip.isNull() || strip.width() < 3) return false;
  strip_ = strip;
  stripId_ = resourceId;
  frameSize_ = QSize(strip_.width() / 3, strip_.height());
  setFixedSize(frameSize_);  // the top-left corner stays
  update();
  return true;
}

bool HoverButton::setHoverCursor(int resourceId) {
  hoverCursor_.reset();
  if (underMouse()) unsetCursor();
  if (resourceId == 0) return true;
  const QPixmap picture = LauncherPicture(resourceId);
  if (picture.isNull() || resourceId != kLauncherCursor) return false;
  hoverCursor_ = QCursor(picture, kCursorHotSpotX, kCursorHotSpotY);
  return true;
}

void HoverButton::paintEvent(QPaintEvent*) {
  if (strip_.isNull()) return;
  QPainter painter(this);
  const int frame = currentFrame();
  painter.drawPixmap(QPoint(0, 0), strip_,
                     QRect(frame * frameSize_.width(), 0, frameSize_.width(), frameSize_.height()));
}

void HoverButton::enterEvent(QEnterEvent* event) {
  // Qt tracks enter and leave without being asked; the pointer resting on the
  // button for a moment and entering it are the same here.
  hovered_ = true;
  if (hoverCursor_) setCursor(*hoverCursor_);
  update();
  QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  unsetCursor();  // the standard arrow
  update();
  QAbstractButton::leaveEvent(event);
}

void HoverButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}
