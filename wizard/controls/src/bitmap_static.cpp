#include "wizard/controls/bitmap_static.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <resources/pictures.h>

BitmapStatic::BitmapStatic(QWidget* parent) : QWidget(parent) {
  // The widget paints every pixel itself (bitmap or button face).
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool BitmapStatic::loadBitmap(int resourceId) {
  resourceId_ = resourceId;
  const QPixmap pixmap = WizardBitmap(resourceId);
  if (pixmap.isNull()) return false;
  setBitmap(pixmap);
  return true;
}

void BitmapStatic::setBitmap(const QPixmap& bitmap) {
  bitmap_ = bitmap;
  update();
}

void BitmapStatic::reload() {
  if (resourceId_ > 0) loadBitmap(resourceId_);
}

void BitmapStatic::setText(const QString& text) {
  text_ = text;
  update();
}

void BitmapStatic::setStyleFlags(unsigned flags) {
  style_ = flags;
  update();
}

Qt::Alignment BitmapStatic::textAlignment() const {
  Qt::Alignment a = (style_ & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
  if (style_ & SS_CENTER)
    a |= Qt::AlignHCenter;
  else if (style_ & SS_RIGHT)
    a |= Qt::AlignRight;
  else
    a |= Qt::AlignLeft;
  return a;
}

void BitmapStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (bitmap_.isNull()) {
    painter.fillRect(rect(), palette().color(QPalette::Button));
  } else {
    painter.drawPixmap(rect(), bitmap_);
  }
  if (text_.isEmpty()) return;
  // One line, no clipping, '&' shown as it is, on a transparent background.
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  painter.drawText(rect(), int(textAlignment()) | Qt::TextSingleLine | Qt::TextDontClip, text_);
}

void BitmapStatic::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The system colours changed: load the picture again so it matches them.
  if (event->type() == QEvent::PaletteChange) reload();
}
