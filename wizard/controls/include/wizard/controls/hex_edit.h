// HexEdit: a line edit into which only hexadecimal digits can be typed (the
// WEP key fields). Only printable text is judged: a hexadecimal digit passes,
// any other printable character is swallowed, the system beeps and beeped() is
// emitted so a test can see it. Editing keys (Delete, Backspace, arrows,
// Home/End), shortcuts (Ctrl+V, Ctrl+C, ...) and keys whose text is a control
// character work as in any line edit, whatever text the platform gives them.
// Text put in from the clipboard or with setText is not filtered.
#pragma once

#include <QLineEdit>

class QKeyEvent;

class HexEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit HexEdit(QWidget* parent = nullptr);

  // ES_UPPERCASE: typed and pasted letters become upper case.
  void setUpperCase(bool on);
  bool isUpperCase() const { return upperCase_; }

  // Whether a typed character may go in: 0-9, A-F, a-f.
  static bool isAllowedChar(QChar c);
  // Whether a key event would insert its text into a line edit, by Qt's own
  // rule for typed input: printable (or formatting, private-use) text and no
  // Ctrl or Ctrl+Shift. The text "\x7F" of Delete or "\b" of Backspace is
  // no typed input; those keys edit.
  static bool typesText(const QKeyEvent& event);

 signals:
  void beeped();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void beep();
  bool upperCase_ = false;
};
