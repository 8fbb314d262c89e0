#include "wizard/controls/hex_edit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QValidator>

#include "resources/upper_case_validator.h"

HexEdit::HexEdit(QWidget* parent) : QLineEdit(parent) {}

void HexEdit::setUpperCase(bool on) {
  if (on == upperCase_) return;
  upperCase_ = on;
  if (on) {
    setValidator(new UpperCaseValidator(this));
  } else {
    const QValidator* old = validator();
    setValidator(nullptr);
    delete old;
  }
}

bool HexEdit::isAllowedChar(QChar c) {
  const char16_t u = c.unicode();
  return u < 0x20 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

void HexEdit::beep() {
  QApplication::beep();
  emit beeped();
}

void HexEdit::keyPressEvent(QKeyEvent* event) {
  // Shortcuts (Ctrl+V, Ctrl+C, ...) and keys without text (arrows, Delete) are
  // no typed characters; only the text a key would insert is checked.
  const QString text = event->text();
  const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  if (!text.isEmpty() && !shortcut) {
    for (QChar c : text) {
      if (!isAllowedChar(c)) {
        event->accept();
        beep();
        return;
      }
    }
  }
  QLineEdit::keyPressEvent(event);
}

void HexEdit::inputMethodEvent(QInputMethodEvent* event) {
  for (QChar c : event->commitString()) {
    if (!isAllowedChar(c)) {
      event->accept();
      beep();
      return;
    }
  }
  QLineEdit::inputMethodEvent(event);
}
