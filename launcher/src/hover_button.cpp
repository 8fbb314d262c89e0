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
  SharpPicture strip;
  const QSize size = LauncherPictureSize(resourceId);
  if (!strip.setId(resourceId) || size.width() < 3) return false;
  strip_ = strip;
  stripSize_ = size;
  stripId_ = resourceId;
  frameSize_ = QSize(size.width() / 3, size.height());
  setFixedSize(frameSize_);  // the top-left corner stays
  update();
  return true;
}

bool HoverButton::setHoverCursor(int resourceId) {
  hoverCursor_.reset();
  cursorPicture_.setId(0);
  if (underMouse()) unsetCursor();
  if (resourceId == 0) return true;
  if (resourceId != kLauncherCursor || !cursorPicture_.setId(resourceId)) return false;
  makeHoverCursor();
  return true;
}

void HoverButton::makeHoverCursor() {
  const QPixmap& picture =
      cursorPicture_.pixmap(LauncherPictureSize(cursorPicture_.id()), devicePixelRatioF());
  // The hot spot is in the picture's logical pixels, whatever the ratio.
  hoverCursor_ = QCursor(picture, kCursorHotSpotX, kCursorHotSpotY);
  if (hovered_) setCursor(*hoverCursor_);
}

void HoverButton::paintEvent(QPaintEvent*) {
  const QPixmap& strip = strip_.pixmap(stripSize_, devicePixelRatioF());
  if (strip.isNull()) return;
  QPainter painter(this);
  // The frame's columns in the strip's device pixels.
  const qreal perX = strip.width() / qreal(stripSize_.width());
  const qreal perY = strip.height() / qreal(stripSize_.height());
  const int frame = currentFrame();
  const QRectF source(frame * frameSize_.width() * perX, 0, frameSize_.width() * perX,
                      frameSize_.height() * perY);
  painter.drawPixmap(QRectF(QPointF(0, 0), QSizeF(frameSize_)), strip, source);
}

bool HoverButton::event(QEvent* event) {
  // Moved to a screen of another device pixel ratio: the next paint draws the
  // strip for it; the cursor is made for it now.
  const bool ratioMayChange = event->type() == QEvent::ScreenChangeInternal
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
                              || event->type() == QEvent::DevicePixelRatioChange
#endif
      ;
  if (ratioMayChange) {
    if (hoverCursor_) makeHoverCursor();
    update();
  }
  return QAbstractButton::event(event);
}

void HoverButton::enterEvent(QEnterEvent* event) {
  // Qt tracks enter and leave without being asked; the pointer resting on the
  // button for a moment and entering it are the same here.
  hovered_ = true;
  if (hoverCursor_ && hoverCursor_->pixmap().devicePixelRatio() != devicePixelRatioF())
    makeHoverCursor();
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
