#include "wizard/network_list_look.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTreeWidgetItem>
#include <algorithm>

namespace {

// What goes before a cell's text: the bars or the lock, in font-relative sizes
// so that they follow the list's text size, drawn as shapes so that they are
// sharp at any scale.
int MarkWidth(const QFontMetrics& metrics, bool bars) {
  const int h = metrics.ascent();
  return bars ? h + h / 2 : h;
}

void DrawBars(QPainter* painter, const QRect& area, int lit, const QColor& on, const QColor& off) {
  const int height = area.height();
  const qreal barWidth = std::max<qreal>(2.0, area.width() / 5.5);
  const qreal gap = (area.width() - 4 * barWidth) / 3;
  painter->setPen(Qt::NoPen);
  for (int bar = 0; bar < 4; ++bar) {
    const qreal barHeight = height * (bar + 1) / 4.0;
    const QRectF r(area.left() + bar * (barWidth + gap), area.bottom() + 1 - barHeight, barWidth,
                   barHeight);
    painter->setBrush(bar < lit ? on : off);
    painter->drawRect(r);
  }
}

void DrawLock(QPainter* painter, const QRect& area, const QColor& colour) {
  const qreal w = area.width(), h = area.height();
  const QRectF body(area.left(), area.top() + h * 0.45, w, h * 0.55);
  const QRectF shackle(area.left() + w * 0.2, area.top(), w * 0.6, h * 0.8);
  QPen pen(colour, std::max<qreal>(1.0, w / 7));
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawArc(shackle.adjusted(0, 0, 0, -h * 0.1), 0, 180 * 16);
  painter->drawLine(QPointF(shackle.left(), shackle.center().y() - h * 0.05),
                    QPointF(shackle.left(), body.top()));
  painter->drawLine(QPointF(shackle.right(), shackle.center().y() - h * 0.05),
                    QPointF(shackle.right(), body.top()));
  painter->setPen(Qt::NoPen);
  painter->setBrush(colour);
  painter->drawRoundedRect(body, w * 0.12, w * 0.12);
}

}  // namespace

int SignalBars(int percent) {
  if (percent <= 0) return 0;
  return std::min(4, (std::min(percent, 100) + 24) / 25);
}

void MarkNetworkRow(QTreeWidgetItem* item, int signalColumn, int percent, int securityColumn,
                    bool secured) {
  item->setData(signalColumn, NetworkListDelegate::kSignalPercentRole, percent);
  item->setData(securityColumn, NetworkListDelegate::kSecuredRole, secured);
}

void NetworkListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const QVariant percent = index.data(kSignalPercentRole);
  const QVariant security = index.data(kSecuredRole);
  if (!percent.isValid() && !security.isValid()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const bool bars = percent.isValid();
  const int markWidth = MarkWidth(opt.fontMetrics, bars);
  const int gap = opt.fontMetrics.horizontalAdvance(QLatin1Char(' '));
  // The row's background and selection as usual, the text moved right of the mark.
  const QString text = opt.text;
  opt.text.clear();
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
  const int h = opt.fontMetrics.ascent();
  const QRect mark(textArea.left(), textArea.top() + (textArea.height() - h) / 2, markWidth, h);
  const bool selected = opt.state & QStyle::State_Selected;
  const QPalette::ColorGroup group =
      (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  const QColor ink =
      opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (bars) {
    QColor faint = ink;
    faint.setAlphaF(0.25);
    DrawBars(painter, mark, SignalBars(percent.toInt()), ink, faint);
  } else if (security.toBool()) {
    DrawLock(painter, mark, ink);  // an open network's text lines up with the others
  }
  painter->restore();

  const QRect rest = textArea.adjusted(markWidth + gap, 0, 0, 0);
  painter->save();
  painter->setPen(ink);
  painter->setFont(opt.font);
  painter->drawText(rest, int(opt.displayAlignment) | Qt::TextSingleLine,
                    opt.fontMetrics.elidedText(text, opt.textElideMode, rest.width()));
  painter->restore();
}

QSize NetworkListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  const bool bars = index.data(kSignalPercentRole).isValid();
  if (bars || index.data(kSecuredRole).isValid())
    size.rwidth() += MarkWidth(option.fontMetrics, bars) +
                     option.fontMetrics.horizontalAdvance(QLatin1Char(' '));
  return size;
}
