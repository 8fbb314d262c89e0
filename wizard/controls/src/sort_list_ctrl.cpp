#include "wizard/controls/sort_list_ctrl.h"

#include <QSettings>
#include <QtEndian>
#include <algorithm>
#include <memory>

#include "wizard/controls/sort_header_ctrl.h"

namespace {

// A row with its own copies of its column texts; sorting reads these.
class RowItem : public QTreeWidgetItem {
 public:
  RowItem(QStringList texts, quint64 serial)
      : QTreeWidgetItem(UserType), texts_(std::move(texts)), serial_(serial) {
    for (int i = 0; i < texts_.size(); ++i) setText(i, texts_[i]);
  }
  QString stored(int column) const {
    return column >= 0 && column < texts_.size() ? texts_[column] : QString();
  }
  // Order of addition: rows that compare equal stay in it, whatever sorts came before.
  quint64 serial() const { return serial_; }

 private:
  QStringList texts_;
  quint64 serial_;
};

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A decimal conversion that never overflows: optional blanks and sign, then
// the leading digits; no digits reads as 0.
struct Number {
  bool negative = false;
  QString magnitude;  // without leading zeros; empty for zero
};

Number ToNumber(QStringView s) {
  int i = 0;
  while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t'))) ++i;
  Number n;
  if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
    n.negative = s[i] == QLatin1Char('-');
    ++i;
  }
  while (i < s.size() && s[i] == QLatin1Char('0')) ++i;
  const int start = i;
  while (i < s.size() && IsAsciiDigit(s[i])) ++i;
  n.magnitude = s.mid(start, i - start).toString();
  if (n.magnitude.isEmpty()) n.negative = false;
  return n;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int CompareNumbers(QStringView a, QStringView b) {
  const Number x = ToNumber(a);
  const Number y = ToNumber(b);
  if (x.negative != y.negative) return x.negative ? -1 : 1;
  int m = 0;
  if (x.magnitude.size() != y.magnitude.size())
    m = x.magnitude.size() < y.magnitude.size() ? -1 : 1;
  else
    m = Sign(x.magnitude.compare(y.magnitude));
  return x.negative ? -m : m;
}

bool IsDate(const QString& s) {
  if (s.size() != 10) return false;
  for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (!IsAsciiDigit(s[i])) return false;
  return s[2] == QLatin1Char('/') && s[5] == QLatin1Char('/');
}

// Digits with one trailing percent sign ("85%", the signal column): a number.
bool IsPercent(const QString& s) {
  return s.size() >= 2 && s.back() == QLatin1Char('%') &&
         std::all_of(s.begin(), s.end() - 1, IsAsciiDigit);
}

}  // namespace

SortListCtrl::SortListCtrl(QWidget* parent) : QTreeWidget(parent) {
  header_ = new SortHeaderCtrl(this);
  setHeader(header_);
  setColumnCount(0);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSortingEnabled(false);  // rows are sorted by our own comparison only
  // (which also made the headings unclickable; they must take clicks)
  header_->setSectionsClickable(true);
  header_->setSortIndicatorShown(false);
  // Any width, as the user or the saved layout sets it.
  header_->setMinimumSectionSize(0);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(header_, &QHeaderView::sectionClicked, this, &SortListCtrl::columnClicked);
}

bool SortListCtrl::setHeadings(const QString& headings) {
  int pos = 0;
  while (pos < headings.size()) {
    int end = headings.indexOf(QLatin1Char(';'), pos);
    if (end < 0) end = headings.size();
    const QStringView pair = QStringView(headings).mid(pos, end - pos);
    const int comma = pair.indexOf(QLatin1Char(','));
    if (comma < 0) break;  // a pair without a comma ends the list
    const QString name = pair.left(comma).toString();
    const Number width = ToNumber(pair.mid(comma + 1));
    bool ok = false;
    int pixels = width.negative ? 0 : width.magnitude.toInt(&ok);
    if (!ok) pixels = 0;

    const int column = columnCount_;
    setColumnCount(column + 1);
    if (columnCount() != column + 1) return false;
    QTreeWidgetItem* head = headerItem();
    head->setText(column, name);
    head->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    header_->resizeSection(column, pixels);
    ++columnCount_;
    pos = end + 1;
  }
  return true;
}

int SortListCtrl::addRow(const QStringList& texts) {
  QStringList row = texts.mid(0, columnCount_);
  while (row.size() < columnCount_) row.append(QString());
  addTopLevelItem(new RowItem(row, nextSerial_++));
  return topLevelItemCount() - 1;
}

void SortListCtrl::deleteAllRows() { clear(); }

QString SortListCtrl::rowText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  if (!item || item->type() != QTreeWidgetItem::UserType) return QString();
  return static_cast<const RowItem*>(item)->stored(column);
}

QStringList SortListCtrl::columnTexts(int column) const {
  QStringList out;
  for (int i = 0; i < topLevelItemCount(); ++i) out.append(rowText(i, column));
  return out;
}

void SortListCtrl::setSortColumn(int column, bool ascending) {
  sortColumn_ = column;
  ascending_ = ascending;
}

void SortListCtrl::columnClicked(int column) {
  const bool ascending = column == sortColumn_ ? !ascending_ : true;
  sort(column, ascending);
}

void SortListCtrl::sort(int column, bool ascending) {
  if (column != -1) setSortColumn(column, ascending);
  header_->setSortArrow(sortColumn_, ascending_);
  if (sortColumn_ < 0 || topLevelItemCount() < 2) return;

  // One comparison for the whole sort, chosen by the first row, so that the
  // order is consistent even in a column that mixes numbers and words.
  const int col = sortColumn_;
  const CompareKind kind = classify(rowText(0, col));
  QTreeWidgetItem* current = currentItem();
  const QList<QTreeWidgetItem*> selected = selectedItems();
  QList<QTreeWidgetItem*> rows = invisibleRootItem()->takeChildren();
  const bool asc = ascending_;
  std::sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    const auto* ra = static_cast<RowItem*>(a);
    const auto* rb = static_cast<RowItem*>(b);
    const int c = compare(ra->stored(col), rb->stored(col), kind);
    if (c != 0) return asc ? c < 0 : c > 0;
    return ra->serial() < rb->serial();  // ties: the order the rows were added in
  });
  invisibleRootItem()->addChildren(rows);
  if (current)
    selectionModel()->setCurrentIndex(indexFromItem(current), QItemSelectionModel::NoUpdate);
  for (QTreeWidgetItem* item : selected) item->setSelected(true);
}

SortListCtrl::CompareKind SortListCtrl::classify(const QString& text) {
  if (std::all_of(text.begin(), text.end(), IsAsciiDigit)) return CompareKind::Numeric;
  // A signal strength sorted as text puts 9% above 100% in descending order;
  // the user reads these as numbers, and so does the comparison.
  if (IsPercent(text)) return CompareKind::Numeric;
  if (IsDate(text)) return CompareKind::Date;
  return CompareKind::Text;
}

int SortListCtrl::compare(const QString& a, const QString& b, CompareKind kind) {
  switch (kind) {
    case CompareKind::Numeric:
      return CompareNumbers(a, b);
    case CompareKind::Date: {
      // dd/mm/yyyy: year, then month, then day.
      for (auto [from, length] : {std::pair{6, 4}, std::pair{3, 2}, std::pair{0, 2}}) {
        const int c =
            CompareNumbers(QStringView(a).mid(std::min<qsizetype>(from, a.size()), length),
                           QStringView(b).mid(std::min<qsizetype>(from, b.size()), length));
        if (c != 0) return c;
      }
      return 0;
    }
    case CompareKind::Text:
      return Sign(QString::localeAwareCompare(a, b));
  }
  return 0;
}

int SortListCtrl::controlId() const {
  if (controlId_ >= 0) return controlId_;
  bool ok = false;
  const int id = objectName().toInt(&ok);
  return ok ? id : -1;
}

QByteArray SortListCtrl::encodeLayout(const std::vector<int>& widths) {
  QByteArray value(int(4 + 4 * widths.size()), '\0');
  qToLittleEndian<qint32>(qint32(widths.size()), value.data());
  for (std::size_t i = 0; i < widths.size(); ++i)
    qToLittleEndian<qint32>(qint32(widths[i]), value.data() + 4 + 4 * i);
  return value;
}

bool SortListCtrl::decodeLayout(const QByteArray& value, std::vector<int>* widths) {
  if (value.size() < 4) return false;
  const qint32 count = qFromLittleEndian<qint32>(value.constData());
  // The value must hold exactly the widths it announces: a short or damaged
  // value is never read past its end.
  if (count < 0 || qint64(value.size()) != 4 + 4 * qint64(count)) return false;
  widths->clear();
  for (qint32 i = 0; i < count; ++i)
    widths->push_back(qFromLittleEndian<qint32>(value.constData() + 4 + 4 * i));
  return true;
}

namespace {
std::unique_ptr<QSettings> OpenSettings(const QString& file) {
  if (file.isEmpty()) return std::make_unique<QSettings>();
  return std::make_unique<QSettings>(file, QSettings::IniFormat);
}
}  // namespace

void SortListCtrl::saveLayout() const {
  const int id = controlId();
  if (id < 0) return;
  std::vector<int> widths;
  for (int i = 0; i < columnCount_; ++i) widths.push_back(header_->sectionSize(i));
  auto settings = OpenSettings(settingsFile_);
  settings->beginGroup(QLatin1String(kProfileSection));
  settings->setValue(QString::number(id), encodeLayout(widths));
  settings->endGroup();
  settings->sync();
}

bool SortListCtrl::restoreLayout() {
  const int id = controlId();
  if (id < 0) return false;
  auto settings = OpenSettings(settingsFile_);
  settings->beginGroup(QLatin1String(kProfileSection));
  const QByteArray value = settings->value(QString::number(id)).toByteArray();
  settings->endGroup();
  std::vector<int> widths;
  bool applied = false;
  if (decodeLayout(value, &widths) && int(widths.size()) == columnCount_) {
    for (int i = 0; i < columnCount_; ++i) header_->resizeSection(i, std::max(0, widths[i]));
    applied = true;
  }
  header_->viewport()->update();
  return applied;
}
