#include <gtest/gtest.h>
#include <wizard/controls/hex_edit.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace {

// A key as the X11 platform delivers it: the key code together with the text
// the keyboard layout gives it (Delete carries "\x7F", Backspace "\b", ...).
struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  const char* text;
  bool beeps;
  const char* textAfter;  // starting from "AB" with the cursor between A and B
  int cursorAfter;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

class HexEditKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(HexEditKeys, typedHexDigitsAndEditingKeysWorkOtherPrintablesBeep) {
  const KeyCase& c = GetParam();
  HexEdit edit;
  edit.setText("AB");
  edit.setCursorPosition(1);
  QSignalSpy beeps(&edit, &HexEdit::beeped);
  Press(&edit, c.key, c.modifiers, QString::fromUtf8(c.text));
  EXPECT_EQ(beeps.count(), c.beeps ? 1 : 0);
  EXPECT_EQ(edit.text().toStdString(), c.textAfter);
  EXPECT_EQ(edit.cursorPosition(), c.cursorAfter);
}

constexpr auto kNone = Qt::NoModifier;

INSTANTIATE_TEST_SUITE_P(
    X11Keys, HexEditKeys,
    testing::Values(
        // Editing keys, with the control-character texts X11 gives them.
        KeyCase{"deleteWithDelText", Qt::Key_Delete, kNone, "\x7F", false, "A", 1},
        KeyCase{"backspaceWithBsText", Qt::Key_Backspace, kNone, "\b", false, "B", 0},
        KeyCase{"left", Qt::Key_Left, kNone, "", false, "AB", 0},
        KeyCase{"right", Qt::Key_Right, kNone, "", false, "AB", 2},
        KeyCase{"home", Qt::Key_Home, kNone, "", false, "AB", 0},
        KeyCase{"end", Qt::Key_End, kNone, "", false, "AB", 2},
        KeyCase{"shiftEndSelects", Qt::Key_End, Qt::ShiftModifier, "", false, "AB", 2},
        KeyCase{"escape", Qt::Key_Escape, kNone, "\x1B", false, "AB", 1},
        KeyCase{"returnKey", Qt::Key_Return, kNone, "\r", false, "AB", 1},
        KeyCase{"tab", Qt::Key_Tab, kNone, "\t", false, "AB", 1},
        KeyCase{"ctrlHIsNotTyped", Qt::Key_H, Qt::ControlModifier, "\b", false, "AB", 1},
        // Typed hexadecimal digits go in.
        KeyCase{"upperF", Qt::Key_F, Qt::ShiftModifier, "F", false, "AFB", 2},
        KeyCase{"lowerF", Qt::Key_F, kNone, "f", false, "AfB", 2},
        KeyCase{"zero", Qt::Key_0, kNone, "0", false, "A0B", 2},
        KeyCase{"keypadNine", Qt::Key_9, Qt::KeypadModifier, "9", false, "A9B", 2},
        // Any other printable character is swallowed with a beep.
        KeyCase{"letterG", Qt::Key_G, kNone, "g", true, "AB", 1},
        KeyCase{"upperZ", Qt::Key_Z, Qt::ShiftModifier, "Z", true, "AB", 1},
        KeyCase{"space", Qt::Key_Space, kNone, " ", true, "AB", 1},
        KeyCase{"hyphen", Qt::Key_Minus, kNone, "-", true, "AB", 1},
        KeyCase{"keypadPlus", Qt::Key_Plus, Qt::KeypadModifier, "+", true, "AB", 1},
        KeyCase{"accentedE", Qt::Key_Eacute, kNone, "\xC3\xA9", true, "AB", 1},
        KeyCase{"altGrLetter", Qt::Key_G, Qt::ControlModifier | Qt::AltModifier, "g", true, "AB",
                1},
        KeyCase{"zeroWidthJoiner", Qt::Key_unknown, kNone, "\xE2\x80\x8D", true, "AB", 1}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(HexEdit, typedTextIsWhatALineEditWouldInsert) {
  struct Case {
    Qt::KeyboardModifiers modifiers;
    const char* text;
    bool types;
  };
  const Case cases[] = {
      {Qt::NoModifier, "g", true},       {Qt::NoModifier, "", false},
      {Qt::NoModifier, "\x7F", false},   {Qt::NoModifier, "\b", false},
      {Qt::ControlModifier, "v", false}, {Qt::ControlModifier | Qt::ShiftModifier, "V", false},
      {Qt::AltModifier, "x", true},      {Qt::ShiftModifier, "X", true}};
  for (const Case& c : cases) {
    QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, c.modifiers, QString::fromUtf8(c.text));
    EXPECT_EQ(HexEdit::typesText(event), c.types) << c.text;
  }
}

TEST(HexEdit, allowedCharactersAreTheHexDigits) {
  for (char c : std::string("0123456789abcdefABCDEF"))
    EXPECT_TRUE(HexEdit::isAllowedChar(QLatin1Char(c))) << c;
  for (char c : std::string("gGzZ -_.:/\b\x7F"))
    EXPECT_FALSE(HexEdit::isAllowedChar(QLatin1Char(c))) << int(c);
  EXPECT_FALSE(HexEdit::isAllowedChar(QChar(0x00E9)));
  EXPECT_FALSE(HexEdit::isAllowedChar(QChar(0xFF10)));  // a full-width digit zero
}

TEST(HexEdit, shiftDeleteCutsAndShiftInsertPastesAsInAnyLineEdit) {
  HexEdit edit;
  QSignalSpy beeps(&edit, &HexEdit::beeped);
  edit.setText("12AB");
  edit.setSelection(0, 2);
  Press(&edit, Qt::Key_Delete, Qt::ShiftModifier, "\x7F");  // cut
  EXPECT_EQ(edit.text(), "AB");
  EXPECT_EQ(QApplication::clipboard()->text(), "12");
  edit.setCursorPosition(2);
  Press(&edit, Qt::Key_Insert, Qt::ShiftModifier, "");  // paste
  EXPECT_EQ(edit.text(), "AB12");
  EXPECT_EQ(beeps.count(), 0);
}

TEST(HexEdit, pasteShortcutWithItsControlTextPastesHex) {
  HexEdit edit;
  QSignalSpy beeps(&edit, &HexEdit::beeped);
  QApplication::clipboard()->setText("0a1B");
  Press(&edit, Qt::Key_V, Qt::ControlModifier, "\x16");
  EXPECT_EQ(edit.text(), "0a1B");
  Press(&edit, Qt::Key_A, Qt::ControlModifier, "\x01");  // select all
  EXPECT_EQ(edit.selectedText(), "0a1B");
  EXPECT_EQ(beeps.count(), 0);
}

TEST(HexEdit, pastedTextIsNotFiltered) {
  HexEdit edit;
  QSignalSpy beeps(&edit, &HexEdit::beeped);
  QApplication::clipboard()->setText("xyz 12-");
  edit.setFocus();
  edit.paste();
  EXPECT_EQ(edit.text(), "xyz 12-");
  EXPECT_EQ(beeps.count(), 0);
}

TEST(HexEdit, typingAWholeKeyWithQTestClicks) {
  HexEdit edit;
  QSignalSpy beeps(&edit, &HexEdit::beeped);
  QTest::keyClicks(&edit, "1a2G3b");
  EXPECT_EQ(edit.text(), "1a23b");
  EXPECT_EQ(beeps.count(), 1);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, Qt::Key_Home);
  QTest::keyClick(&edit, Qt::Key_Delete);
  EXPECT_EQ(edit.text(), "a23");
  EXPECT_EQ(beeps.count(), 1);
}

TEST(HexEdit, upperCaseStyleTurnsTypedAndPastedLettersUpper) {
  HexEdit edit;
  edit.setUpperCase(true);
  QTest::keyClicks(&edit, "a0f");
  EXPECT_EQ(edit.text(), "A0F");
  QApplication::clipboard()->setText("c1");
  edit.paste();
  EXPECT_EQ(edit.text(), "A0FC1");
  edit.setUpperCase(false);
  QTest::keyClicks(&edit, "e");
  EXPECT_EQ(edit.text(), "A0FC1e");
}

TEST(HexEdit, inputMethodTextIsCheckedLikeTypedText) {
  HexEdit edit;
  QSignalSpy beeps(&edit, &HexEdit::beeped);
  QInputMethodEvent bad;
  bad.setCommitString("zz");
  QApplication::sendEvent(&edit, &bad);
  EXPECT_EQ(edit.text(), "");
  EXPECT_EQ(beeps.count(), 1);
  QInputMethodEvent good;
  good.setCommitString("c0");
  QApplication::sendEvent(&edit, &good);
  EXPECT_EQ(edit.text(), "c0");
  EXPECT_EQ(beeps.count(), 1);
}

}  // namespace
