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
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

bool HexEdit::typesText(const QKeyEvent& event) {
  // X11 gives Delete the text "\x7F", Backspace "\b", Return "\r" and Escape
  // "\x1B": those keys edit or act and are never judged as typed characters.
  // What is judged is exactly what QLineEdit would insert.
  const QString text = event.text();
  if (text.isEmpty()) return false;
  const Qt::KeyboardModifiers mods = event.modifiers();
  if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))
    return false;  // shortcuts (Ctrl+V, Ctrl+C, ...)
  const QChar c = text.front();
  return c.isPrint() || c.category() == QChar::Other_Format ||
         c.category() == QChar::Other_PrivateUse || c.isHighSurrogate();
}

void HexEdit::beep() {
  QApplication::beep();
  emit beeped();
}

void HexEdit::keyPressEvent(QKeyEvent* event) {
  if (typesText(*event)) {
    for (QChar c : event->text()) {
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
