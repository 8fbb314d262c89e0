#include "wizard/controls/bitmap_static.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <mutex>

#include <resources/pictures.h>

namespace {

// A picture to assistive technologies: role Graphic, named by what it shows.
class BitmapStaticAccessible : public QAccessibleWidget {
 public:
  explicit BitmapStaticAccessible(QWidget* widget)
      : QAccessibleWidget(widget, QAccessible::Graphic) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<BitmapStatic*>(widget())->pictureName();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
  }
};

QAccessibleInterface* BitmapStaticFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("BitmapStatic") && object && object->isWidgetType())
    return new BitmapStaticAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

BitmapStatic::BitmapStatic(QWidget* parent) : QWidget(parent) {
  // The widget paints every pixel itself (bitmap or button face).
  setAttribute(Qt::WA_OpaquePaintEvent);
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(BitmapStaticFactory); });
}

QString BitmapStatic::pictureName() const {
  if (!accessibleName().isEmpty()) return accessibleName();
  const QString described = shownId_ > 0 ? WizardBitmapDescription(shownId_) : QString();
  if (!described.isEmpty()) return described;
  return QString(text_).remove(QLatin1Char('&'));
}

bool BitmapStatic::loadBitmap(int resourceId) {
  resourceId_ = resourceId;
  const QPixmap pixmap = WizardBitmap(resourceId);
  if (pixmap.isNull()) return false;
  setBitmap(pixmap);
  shownId_ = resourceId;
  return true;
}

void BitmapStatic::setBitmap(const QPixmap& bitmap) {
  bitmap_ = bitmap;
  sharp_ = QPixmap();
  shownId_ = -1;  // a picture from elsewhere: no description known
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), PaintedPicture());
  }
  if (text_.isEmpty()) return;
  // One line, no clipping, '&' shown as it is, on a transparent background.
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  painter.drawText(rect(), int(textAlignment()) | Qt::TextSingleLine | Qt::TextDontClip, text_);
}

QPixmap BitmapStatic::PaintedPicture() {
  if (shownId_ <= 0) return bitmap_;
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  // The bitmap as loaded already fits a control of its own size at ratio 1.
  if (bitmap_.size() == pixels && qFuzzyCompare(bitmap_.devicePixelRatio(), ratio)) return bitmap_;
  if (sharp_.size() != pixels || !qFuzzyCompare(sharp_.devicePixelRatio(), ratio)) {
    sharp_ = WizardBitmap(shownId_, size(), ratio);
    if (sharp_.isNull()) return bitmap_;
  }
  return sharp_;
}

void BitmapStatic::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The system colours changed: load the picture again so it matches them.
  if (event->type() == QEvent::PaletteChange) reload();
}
