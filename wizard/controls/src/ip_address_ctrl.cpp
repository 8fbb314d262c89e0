#include "wizard/controls/ip_address_ctrl.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStringList>

namespace {

// Moves on to the next field when a dot is typed or the field holds three digits.
class FieldEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  QLineEdit* next = nullptr;
  QLineEdit* previous = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->text() == QLatin1String(".")) {
      if (next && !text().isEmpty()) {
        next->setFocus();
        next->selectAll();
      }
      return;
    }
    if (event->key() == Qt::Key_Backspace && cursorPosition() == 0 && previous) {
      previous->setFocus();
      previous->end(false);
      return;
    }
    QLineEdit::keyPressEvent(event);
    if (next && text().size() == 3 && cursorPosition() == 3 && !event->text().isEmpty() &&
        event->text().at(0).isDigit()) {
      next->setFocus();
      next->selectAll();
    }
  }
  // The control's frame shows whether one of its fields has the focus.
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    if (parentWidget()) parentWidget()->update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    if (parentWidget()) parentWidget()->update();
  }
};

}  // namespace

IpAddressCtrl::IpAddressCtrl(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  layout->setContentsMargins(frame, frame, frame, frame);
  layout->setSpacing(0);
  FieldEdit* previous = nullptr;
  for (int i = 0; i < 4; ++i) {
    auto* field = new FieldEdit(this);
    field->setObjectName(QStringLiteral("field%1").arg(i));
    // 0 to 255; a value above is refused as it is typed.
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[0-9]{1,2})?")),
        field));
    field->setMaxLength(3);
    field->setAlignment(Qt::AlignCenter);
    field->setFrame(false);
    if (i > 0) layout->addWidget(new QLabel(QStringLiteral("."), this));
    layout->addWidget(field, 1);
    if (previous) {
      previous->next = field;
      field->previous = previous;
    }
    previous = field;
    fields_[i] = field;
  }
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setFocusProxy(fields_[0]);
}

void IpAddressCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionFrame option;
  option.initFrom(this);
  option.rect = rect();
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  if (fields_[0] && std::any_of(fields_.begin(), fields_.end(),
                                [](const QLineEdit* f) { return f->hasFocus(); }))
    option.state |= QStyle::State_HasFocus;
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

void IpAddressCtrl::setAddress(std::uint32_t hostOrder) {
  for (int i = 0; i < 4; ++i)
    fields_[i]->setText(QString::number((hostOrder >> (24 - 8 * i)) & 0xFF));
}

std::array<int, 4> IpAddressCtrl::fields() const {
  std::array<int, 4> values{};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const int v = fields_[i]->text().toInt(&ok);
    values[i] = ok ? qBound(0, v, 255) : 0;
  }
  return values;
}

std::uint32_t IpAddressCtrl::address() const {
  const auto f = fields();
  return (std::uint32_t(f[0]) << 24) | (std::uint32_t(f[1]) << 16) | (std::uint32_t(f[2]) << 8) |
         std::uint32_t(f[3]);
}

QString IpAddressCtrl::addressText() const {
  const auto f = fields();
  return QStringLiteral("%1.%2.%3.%4").arg(f[0]).arg(f[1]).arg(f[2]).arg(f[3]);
}

bool IpAddressCtrl::setAddressText(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  std::uint32_t value = 0;
  for (const QString& part : parts) {
    bool ok = false;
    const int v = part.toInt(&ok);
    if (!ok || v < 0 || v > 255) return false;
    value = (value << 8) | std::uint32_t(v);
  }
  setAddress(value);
  return true;
}

void IpAddressCtrl::clear() {
  for (QLineEdit* f : fields_) f->clear();
}

bool IpAddressCtrl::isBlank() const {
  for (QLineEdit* f : fields_)
    if (!f->text().isEmpty()) return false;
  return true;
}
