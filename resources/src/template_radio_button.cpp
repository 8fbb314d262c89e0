// Template radio buttons: exclusive groups, one tab stop per group, and a
// radio button's face on the accessibility bus.
#include "resources/template_radio_button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <mutex>

namespace {

// What a screen reader sees of a template radio. Qt's own button interface
// calls a checkable button without auto-exclusiveness a check box and toggles
// it without a click; this one is always a radio and always clicks.
class TemplateRadioAccessible : public QAccessibleWidget {
 public:
  explicit TemplateRadioAccessible(QWidget* widget)
      : QAccessibleWidget(widget, QAccessible::RadioButton) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      QString name = widget()->accessibleName();
      if (name.isEmpty()) name = WithoutMnemonic(button()->text());
      return name;
    }
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = button()->isChecked();
    s.pressed = button()->isDown();
    return s;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) names << toggleAction() << pressAction();
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (!widget()->isEnabled()) return;
    if (action == toggleAction() || action == pressAction())
      button()->click();  // as a user's click: checks it, clears the group, emits clicked
    else
      QAccessibleWidget::doAction(action);
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

  static QString WithoutMnemonic(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i)
      if (text[i] == QLatin1Char('&')) text.remove(i, 1);  // "&&" keeps one '&'
    return text;
  }
};

QAccessibleInterface* TemplateRadioFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("TemplateRadioButton") && object && object->isWidgetType())
    return new TemplateRadioAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

TemplateRadioButton::TemplateRadioButton(QWidget* parent) : QRadioButton(parent) {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(TemplateRadioFactory); });
}

void SetCheck(QAbstractButton* button, bool checked) {
  if (!button) return;
  QButtonGroup* group = button->group();
  if (checked || !button->isChecked() || !group || !group->exclusive()) {
    button->setChecked(checked);
    return;
  }
  // An exclusive group refuses to clear its checked button; a page may clear
  // it all the same (a default key outside the four leaves none checked).
  group->setExclusive(false);
  button->setChecked(false);
  group->setExclusive(true);
}

void UpdateRadioTabStop(QButtonGroup* group) {
  const QList<QAbstractButton*> buttons = group->buttons();
  if (buttons.isEmpty()) return;
  QAbstractButton* stop = group->checkedButton() ? group->checkedButton() : buttons.first();
  for (QAbstractButton* b : buttons) {
    const Qt::FocusPolicy policy = b->focusPolicy();
    if (policy == Qt::NoFocus) continue;
    b->setFocusPolicy(b == stop ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                : Qt::FocusPolicy(policy & ~Qt::TabFocus));
  }
}
