// Turns dialog templates into widgets.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtMath>
#include <QValidator>
#include <algorithm>
#include <map>
#include <vector>

#include "resources/dialog_templates.h"
#include "resources/template_radio_button.h"
#include "resources/upper_case_validator.h"

namespace {

// The check box and radio button marks of a dialog laid out in a font larger
// than the usual 11 pixels grow with it, as the text beside them does.
class LargerMarksStyle : public QProxyStyle {
 public:
  explicit LargerMarksStyle(qreal scale) : scale_(scale) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    const int usual = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight:
      case PM_CheckBoxLabelSpacing:
      case PM_RadioButtonLabelSpacing:
        return qRound(usual * scale_);
      default:
        return usual;
    }
  }

 private:
  qreal scale_;
};

// One style per scale for the life of the application.
QStyle* LargerMarks(qreal scale) {
  static std::map<int, QStyle*> styles;
  const int key = qRound(scale * 100);
  QStyle*& style = styles[key];
  if (!style) {
    style = new LargerMarksStyle(scale);
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

// A group box as a dialog draws it: an etched frame over the background of the
// page it sits on (the pages paint theirs white), the frame's top edge half a
// line below the box's top so that a title would sit on it. The platform
// style would fill the inside with a panel colour instead.
class TemplateGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int top = metrics.height() / 2;
    const QRect frame = rect().adjusted(0, top, -2, -2);
    // Shadow line, then the light line one pixel down and to the right.
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.translated(1, 1));
    if (title().isEmpty()) return;
    const int left = metrics.averageCharWidth();
    QRect text = metrics.boundingRect(title()).translated(left, metrics.ascent());
    text.adjust(-2, 0, 2, 0);
    painter.fillRect(text, palette().brush(backgroundRole()));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::WindowText));
    painter.drawText(text, Qt::AlignCenter | Qt::TextShowMnemonic, title());
  }
};

int MulDiv(int value, int numerator, int denominator) {
  // Rounded to nearest, as the Windows conversion does.
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

QTreeWidget* MakeReportList(const ControlTemplate& c, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setItemsExpandable(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode((c.flags & ControlFlag::SingleSelection)
                             ? QAbstractItemView::SingleSelection
                             : QAbstractItemView::ExtendedSelection);
  list->setColumnCount(0);
  list->header()->setStretchLastSection(false);
  list->header()->setSectionsMovable(false);
  return list;
}

QWidget* MakeDefault(const ControlTemplate& c, QWidget* parent) {
  switch (c.kind) {
    case ControlKind::Static:
    case ControlKind::Bitmap:
      return new QLabel(parent);
    case ControlKind::Picture: {
      auto* label = new QLabel(parent);
      label->setScaledContents(true);
      return label;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
      return new QPushButton(parent);
    case ControlKind::OwnerDrawButton: {
      auto* button = new QPushButton(parent);
      button->setFlat(true);
      return button;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(parent);
    case ControlKind::RadioButton:
      return new TemplateRadioButton(parent);
    case ControlKind::GroupBox:
      return new TemplateGroupBox(parent);
    case ControlKind::Edit:
    case ControlKind::HexEdit:
      return new QLineEdit(parent);
    case ControlKind::ComboBox:
      return new QComboBox(parent);
    case ControlKind::ListView:
    case ControlKind::SortListView:
      return MakeReportList(c, parent);
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setTextVisible(false);
      return bar;
    }
    case ControlKind::IpAddress: {
      auto* edit = new QLineEdit(parent);
      edit->setInputMask(QStringLiteral("000.000.000.000"));
      return edit;
    }
    case ControlKind::RichEdit:
      return new QTextEdit(parent);
  }
  return new QWidget(parent);
}

Qt::Alignment StaticAlignment(unsigned flags) {
  Qt::Alignment a = (flags & ControlFlag::CenterImage) ? Qt::AlignVCenter : Qt::AlignTop;
  if (flags & ControlFlag::Center)
    a |= Qt::AlignHCenter;
  else if (flags & ControlFlag::Right)
    a |= Qt::AlignRight;
  else
    a |= Qt::AlignLeft;
  return a;
}

void ApplyText(const ControlTemplate& c, QWidget* w) {
  // Through the translator; without one the template text stands as it is.
  const QString text = (c.text && *c.text) ? QCoreApplication::translate("DialogTemplate", c.text)
                                           : QString();
  if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(text);
    if (c.kind == ControlKind::Static) {
      // Statics show '&' literally here: none of the texts uses a mnemonic.
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(!(c.flags & ControlFlag::CenterImage));
      label->setAlignment(StaticAlignment(c.flags));
    }
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (!text.isEmpty()) {
      QStringList items = text.split(QLatin1Char('\n'));
      if (c.flags & ControlFlag::Sorted) items.sort(Qt::CaseInsensitive);
      combo->addItems(items);
      combo->setCurrentIndex(-1);
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(text);
  } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
    box->setTitle(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    if (!text.isEmpty()) edit->setText(text);
  }
}

void ApplyStyle(const ControlTemplate& c, QWidget* w) {
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    if (c.flags & ControlFlag::Password) edit->setEchoMode(QLineEdit::Password);
    if (c.flags & ControlFlag::ReadOnly) edit->setReadOnly(true);
    if ((c.flags & ControlFlag::UpperCase) && !edit->validator())
      edit->setValidator(new UpperCaseValidator(edit));
    if ((c.flags & ControlFlag::Number) && !edit->validator())
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  } else if (auto* text = qobject_cast<QTextEdit*>(w)) {
    text->setReadOnly(c.flags & ControlFlag::ReadOnly);
  } else if (auto* button = qobject_cast<QPushButton*>(w)) {
    if (c.kind == ControlKind::DefPushButton) button->setDefault(true);
  }
  if (c.flags & ControlFlag::Transparent) w->setAttribute(Qt::WA_TranslucentBackground);
  w->setFocusPolicy((c.flags & ControlFlag::TabStop) ? Qt::StrongFocus
                    : (c.kind == ControlKind::Static || c.kind == ControlKind::Bitmap ||
                       c.kind == ControlKind::GroupBox || c.kind == ControlKind::Picture ||
                       c.kind == ControlKind::ProgressBar)
                        ? Qt::NoFocus
                        : w->focusPolicy());
}

// Auto radio buttons: each template group is one exclusive button group, so
// a click, an arrow key or an assistive technology's toggle checks one radio
// and clears the others, and Tab stops once per group (at its checked radio).
void LinkRadioGroups(QWidget* dialog, const std::vector<std::pair<int, QRadioButton*>>& radios) {
  std::map<int, QButtonGroup*> groups;
  for (const auto& [group, radio] : radios) {
    QButtonGroup*& buttons = groups[group];
    if (!buttons) {
      buttons = new QButtonGroup(dialog);
      buttons->setObjectName(QStringLiteral("radioGroup%1").arg(group));
      buttons->setExclusive(true);
      QObject::connect(buttons, &QButtonGroup::buttonToggled, buttons,
                       [buttons] { UpdateRadioTabStop(buttons); });
    }
    buttons->addButton(radio);
  }
  for (const auto& [group, buttons] : groups) UpdateRadioTabStop(buttons);
}

// Controls that take input or show a state without text of their own.
bool NeedsLabel(ControlKind kind) {
  switch (kind) {
    case ControlKind::Edit:
    case ControlKind::HexEdit:
    case ControlKind::ComboBox:
    case ControlKind::ListView:
    case ControlKind::SortListView:
    case ControlKind::ProgressBar:
    case ControlKind::IpAddress:
    case ControlKind::RichEdit:
      return true;
    default:
      return false;
  }
}

// Screen readers name an input by its label; the templates place labels beside
// their controls, so the name is taken from there.
void NameInputsByTheirLabels(const DialogTemplate& dlg, const std::vector<QWidget*>& widgets) {
  for (std::size_t i = 0; i < dlg.controls.size(); ++i) {
    const ControlTemplate& c = dlg.controls[i];
    if (!NeedsLabel(c.kind) || !widgets[i]->accessibleName().isEmpty()) continue;
    const ControlTemplate* label = LabelOf(c, dlg.controls);
    if (!label) continue;
    QString name = QCoreApplication::translate("DialogTemplate", label->text);
    name.remove(QLatin1Char('&'));
    name = name.trimmed();
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    name = name.trimmed();
    widgets[i]->setAccessibleName(name);
    // A control made of several fields (the address control) names each one.
    const auto parts = widgets[i]->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    if (parts.size() < 2) continue;
    for (qsizetype k = 0; k < parts.size(); ++k)
      parts[k]->setAccessibleName(
          QCoreApplication::translate("DialogTemplate", "%1, part %2 of %3")
              .arg(name)
              .arg(k + 1)
              .arg(parts.size()));
  }
}

}  // namespace

namespace {

// The hidden marker along which wizard pages draw their separator line.
constexpr int kSeparatorMarkerId = 1057;

bool CanLabel(const ControlTemplate& c) {
  return (c.kind == ControlKind::Static || c.kind == ControlKind::RadioButton ||
          c.kind == ControlKind::CheckBox) &&
         c.text && *c.text && c.id != kSeparatorMarkerId;
}

}  // namespace

// The text a person reads as the control's label: the nearest text on the same
// row to its left, else the nearest text above it that it lies under.
// A text across the separator line (the step labels on the left of the wizard's
// pages) labels nothing on the other side.
const ControlTemplate* LabelOf(const ControlTemplate& input, std::span<const ControlTemplate> all) {
  int separator = -1;
  for (const ControlTemplate& c : all)
    if (c.id == kSeparatorMarkerId) separator = c.x;
  const auto sameSide = [separator, &input](const ControlTemplate& c) {
    return separator < 0 || (c.x < separator) == (input.x < separator);
  };
  const ControlTemplate* best = nullptr;
  int bestDistance = 0;
  for (const ControlTemplate& c : all) {  // same row, to the left
    if (&c == &input || !CanLabel(c) || !sameSide(c)) continue;
    const bool sameRow = c.y < input.y + input.h && input.y < c.y + c.h;
    const int gap = input.x - (c.x + c.w);
    if (sameRow && gap >= -2 && (!best || gap < bestDistance)) {
      best = &c;
      bestDistance = gap;
    }
  }
  if (best) return best;
  for (const ControlTemplate& c : all) {  // above, overlapping its columns
    if (&c == &input || !CanLabel(c) || !sameSide(c)) continue;
    const bool sameColumns = c.x < input.x + input.w && input.x < c.x + c.w;
    const int gap = input.y - (c.y + c.h);
    if (sameColumns && gap >= -2 && (!best || gap < bestDistance)) {
      best = &c;
      bestDistance = gap;
    }
  }
  return best;
}

QFont DialogFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);  // 8 points at 96 dots per inch
  return font;
}

QFont DialogFont(qreal textScale) {
  QFont font = DialogFont();
  // Rounded up, so that the layout never falls behind the page fonts grown with it.
  if (textScale > 1) font.setPixelSize(qCeil(11 * textScale));
  return font;
}

qreal DesktopTextScale() {
  constexpr qreal kUsualPixels = 10.0 * 96 / 72;  // 10 points at 96 dots per inch
  const QFontInfo desktop(QGuiApplication::font());
  return std::max<qreal>(1.0, desktop.pixelSize() / kUsualPixels);
}

QSize DialogBaseUnits(const QFont& font) {
  const QFontMetrics fm(font);
  const int letters =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return QSize((letters / 26 + 1) / 2, fm.height());
}

QRect DialogUnitsToPixels(const QRect& du, const QSize& base) {
  return QRect(MulDiv(du.x(), base.width(), 4), MulDiv(du.y(), base.height(), 8),
               MulDiv(du.width(), base.width(), 4), MulDiv(du.height(), base.height(), 8));
}

QWidget* PopulateDialog(const DialogTemplate& dlg, QWidget* dialog, const QFont& dialogFont,
                        const ControlFactory& factory) {
  const QSize base = DialogBaseUnits(dialogFont);
  dialog->setFont(dialogFont);
  const QRect size = DialogUnitsToPixels(QRect(0, 0, dlg.widthDu, dlg.heightDu), base);
  dialog->setMinimumSize(size.size());
  dialog->resize(size.size());

  const qreal marks = QFontInfo(dialogFont).pixelSize() / 11.0;
  std::vector<std::pair<int, QRadioButton*>> radios;
  std::vector<QWidget*> groupBoxes;
  std::vector<QWidget*> widgets;
  int group = 0;
  int index = 0;
  for (const ControlTemplate& c : dlg.controls) {
    if (c.flags & ControlFlag::Group) ++group;
    QWidget* w = factory ? factory(c, dialog) : nullptr;
    if (!w) w = MakeDefault(c, dialog);
    if (w->parentWidget() != dialog) w->setParent(dialog);
    w->setObjectName(c.id == kNoControlId ? QStringLiteral("static%1").arg(index)
                                          : QString::number(c.id));
    w->setFont(dialogFont);
    if (marks > 1 && (c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton))
      w->setStyle(LargerMarks(marks));
    ApplyText(c, w);
    ApplyStyle(c, w);
    QRect r = DialogUnitsToPixels(QRect(c.x, c.y, c.w, c.h), base);
    if (c.kind == ControlKind::ComboBox) r.setHeight(w->sizeHint().height());
    w->setGeometry(r);
    w->setEnabled(!(c.flags & ControlFlag::Disabled));
    // Shown explicitly so that isHidden() tells the template's state even
    // before the dialog itself is shown.
    w->setVisible(!(c.flags & ControlFlag::Hidden));
    if (auto* radio = qobject_cast<QRadioButton*>(w)) radios.emplace_back(group, radio);
    if (c.kind == ControlKind::GroupBox) groupBoxes.push_back(w);
    widgets.push_back(w);
    ++index;
  }
  LinkRadioGroups(dialog, radios);
  NameInputsByTheirLabels(dlg, widgets);
  // Group boxes frame other controls; keep them underneath so those stay visible
  // and clickable.
  for (auto it = groupBoxes.rbegin(); it != groupBoxes.rend(); ++it) (*it)->lower();
  return dialog;
}

QWidget* BuildDialog(const DialogTemplate& dlg, QWidget* parent, const QFont& dialogFont,
                     const ControlFactory& factory) {
  auto* dialog = new QWidget(parent);
  dialog->setWindowTitle(QCoreApplication::translate("DialogTemplate", dlg.caption));
  return PopulateDialog(dlg, dialog, dialogFont, factory);
}
