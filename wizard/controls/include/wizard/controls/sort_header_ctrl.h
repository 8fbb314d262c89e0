// SortHeaderCtrl: the header of a SortListCtrl. It keeps copies of the list's
// sort column and direction and draws an arrow in the sorted column's heading:
// pointing up for ascending, down for descending.
#pragma once

#include <QHeaderView>

class SortHeaderCtrl : public QHeaderView {
  Q_OBJECT
 public:
  explicit SortHeaderCtrl(QWidget* parent = nullptr);

  // Marks `column` (-1: none) as sorted in the direction and repaints.
  void setSortArrow(int column, bool ascending);
  int sortColumnIndex() const { return sortColumn_; }
  bool sortAscending() const { return ascending_; }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int pressed_ = -1;  // heading held down, drawn shifted
  int sortColumn_ = -1;
  bool ascending_ = true;
};
