// The wireless network list as network applets draw it: the signal as four
// bars beside its percentage, and a lock before the security of a secured
// network. Only the drawing changes: each cell keeps its text, which screen
// readers read and the list sorts by.
#pragma once

#include <QStyledItemDelegate>

class QTreeWidgetItem;

// Bars lit for a signal strength in percent: 0 for none, then one per quarter
// (1-25 one bar, ..., 76-100 four).
int SignalBars(int percent);

// Marks a row's cells for the drawing: its signal in percent (column
// `signalColumn`) and whether the network is secured (column `securityColumn`).
void MarkNetworkRow(QTreeWidgetItem* item, int signalColumn, int percent, int securityColumn,
                    bool secured);

class NetworkListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Where the cells keep what MarkNetworkRow gave them.
  static constexpr int kSignalPercentRole = Qt::UserRole + 20;
  static constexpr int kSecuredRole = Qt::UserRole + 21;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
