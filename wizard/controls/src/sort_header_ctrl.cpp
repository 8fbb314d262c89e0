#include "wizard/controls/sort_header_ctrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

SortHeaderCtrl::SortHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setSortIndicatorShown(false);  // the arrow is ours
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setStretchLastSection(false);
}

void SortHeaderCtrl::setSortArrow(int column, bool ascending) {
  sortColumn_ = column;
  ascending_ = ascending;
  viewport()->update();
}

void SortHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (logicalIndex != sortColumn_ || !rect.isValid()) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  painter->save();
  painter->setClipRect(rect);

  // The heading's panel as the style draws its neighbours, without text.
  QStyleOptionHeader panel;
  initStyleOption(&panel);
  panel.rect = rect;
  panel.section = logicalIndex;
  panel.state |= QStyle::State_Enabled;
  if (isEnabled() && window()->isActiveWindow()) panel.state |= QStyle::State_Active;
  style()->drawControl(QStyle::CE_HeaderSection, &panel, painter, this);

  // Text, narrowed by o on both sides and by another 3o on the right for the
  // arrow, o being a quarter of the item height.
  const int o = rect.height() / 4;
  QRect textRect = rect.adjusted(o, 0, -o - 3 * o, 0);
  if (pressed_ == logicalIndex) textRect.translate(1, 2);  // drawn pressed
  const QVariant alignValue = model() ? model()->headerData(logicalIndex, orientation(),
                                                            Qt::TextAlignmentRole)
                                      : QVariant();
  Qt::Alignment align = Qt::AlignLeft;
  if (alignValue.isValid()) {
    const auto a = Qt::Alignment(alignValue.toInt());
    if (a & Qt::AlignHCenter)
      align = Qt::AlignHCenter;
    else if (a & Qt::AlignRight)
      align = Qt::AlignRight;
  }
  const QString text =
      model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
              : QString();
  if (textRect.width() > 0 && textRect.height() > 0) {
    painter->setPen(palette().color(QPalette::ButtonText));
    const QString shown = fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
  }

  // The arrow: a triangle of highlight and shadow lines at the right.
  const int r = rect.right() + 1;  // item coordinates: R is the right edge
  const int b = rect.bottom() + 1;
  const int top = rect.top();
  const QPen light(palette().color(QPalette::Light), 1);
  const QPen shadow(palette().color(QPalette::Dark), 1);
  if (ascending_) {
    painter->setPen(light);
    painter->drawLine(r - 2 * o, top + o, r - o, b - o - 1);
    painter->drawLine(r - o, b - o - 1, r - 3 * o - 2, b - o - 1);
    painter->setPen(shadow);
    painter->drawLine(r - 3 * o - 1, b - o - 1, r - 2 * o, top + o - 1);
  } else {
    painter->setPen(light);
    painter->drawLine(r - o - 1, top + o, r - 2 * o - 1, b - o);
    painter->setPen(shadow);
    painter->drawLine(r - 2 * o - 2, b - o, r - 3 * o - 1, top + o);
    painter->drawLine(r - 3 * o - 1, top + o, r - o - 1, top + o);
  }
  painter->restore();
}

void SortHeaderCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = logicalIndexAt(event->position().toPoint());
  QHeaderView::mousePressEvent(event);
  viewport()->update();
}

void SortHeaderCtrl::mouseReleaseEvent(QMouseEvent* event) {
  pressed_ = -1;
  QHeaderView::mouseReleaseEvent(event);
  viewport()->update();
}
