// HexEdit: a line edit into which only hexadecimal digits can be typed (the
// WEP key fields). Control characters (Backspace, Ctrl+V, Ctrl+C, ...) and keys
// without text (arrows, Delete) pass; any other typed character is swallowed
// and the system beeps, and beeped() is emitted so a test can see it. Text put
// in from the clipboard or with setText is not filtered.
#pragma once

#include <QLineEdit>

class HexEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit HexEdit(QWidget* parent = nullptr);

  // ES_UPPERCASE: typed and pasted letters become upper case.
  void setUpperCase(bool on);
  bool isUpperCase() const { return upperCase_; }

  // Whether a typed character passes: below 0x20, 0-9, A-F, a-f.
  static bool isAllowedChar(QChar c);

 signals:
  void beeped();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void beep();
  bool upperCase_ = false;
};
