// SortListCtrl: a report list whose rows the user sorts by clicking a column
// heading, and whose column widths persist between runs (the wireless network
// list).
//
// Each row carries its own copy of its column texts; sorting reads those. The
// comparison is chosen, once per sort, from the sort column's text in the list's
// first row: digits only (an empty text counts) or digits with a trailing "%"
// (a signal strength such as "85%") compare as whole numbers, by their leading
// digits; dd/mm/yyyy compares year, month, day; anything else compares with the
// locale's collation (QString::localeAwareCompare). Descending order reverses
// it; rows that compare equal keep the order in which they were added, in
// either direction and whatever was sorted before.
//
// Column widths are saved under the settings group "QVR4210-ListCtrls", key =
// the control ID in decimal, value = a byte array: int32 LE column count, then
// one int32 LE width in pixels per column.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <vector>

class SortHeaderCtrl;

class SortListCtrl : public QTreeWidget {
  Q_OBJECT
 public:
  enum class CompareKind { Numeric, Date, Text };

  explicit SortListCtrl(QWidget* parent = nullptr);

  // "name,width;name,width;..." (the last ';' may be missing): appends one
  // left-aligned column per pair, the width in pixels as decimal text (read
  // like atoi: leading digits, 0 when there are none). A pair without a comma
  // ends the parsing there; the columns added so far stay. Returns false only
  // when a column cannot be added.
  bool setHeadings(const QString& headings);
  int columnCountAdded() const { return columnCount_; }

  // Appends a row with one text per column (missing texts are empty, extra ones
  // ignored) and returns its index.
  int addRow(const QStringList& texts);
  void deleteAllRows();
  int rowCount() const { return topLevelItemCount(); }
  // The stored text of a row's column (empty outside the list).
  QString rowText(int row, int column) const;
  QStringList columnTexts(int column) const;  // all rows, in list order

  // Stores column and direction (unless column is -1, which keeps the stored
  // ones), shows the arrow and sorts the rows.
  void sort(int column, bool ascending);
  // Stores column and direction without sorting.
  void setSortColumn(int column, bool ascending);
  int sortColumnIndex() const { return sortColumn_; }
  bool sortAscending() const { return ascending_; }

  // What a heading click does: the clicked column becomes the sort column,
  // ascending when it is a new column, the reverse direction when it is the
  // current one.
  void columnClicked(int column);

  // The control ID used as the settings key; defaults to objectName() read as
  // a number.
  void setControlId(int id) { controlId_ = id; }
  int controlId() const;
  // The settings file (INI format) for the widths; empty (the default) means
  // QSettings() of the application's organisation and name.
  void setSettingsFile(const QString& path) { settingsFile_ = path; }
  QString settingsFile() const { return settingsFile_; }
  void saveLayout() const;
  // Applies saved widths when the saved column count equals the current one;
  // otherwise changes nothing. Returns whether widths were applied.
  bool restoreLayout();

  SortHeaderCtrl* sortHeader() const { return header_; }

  static constexpr const char* kProfileSection = "QVR4210-ListCtrls";
  static CompareKind classify(const QString& firstRowText);
  // -1, 0 or 1 for `a` against `b` in ascending order.
  static int compare(const QString& a, const QString& b, CompareKind kind);
  static QByteArray encodeLayout(const std::vector<int>& widths);
  // False for a value that is not a valid layout.
  static bool decodeLayout(const QByteArray& value, std::vector<int>* widths);

 private:
  SortHeaderCtrl* header_;
  int columnCount_ = 0;
  int sortColumn_ = -1;
  bool ascending_ = true;
  int controlId_ = -1;
  QString settingsFile_;
  quint64 nextSerial_ = 0;
};
