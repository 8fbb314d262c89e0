#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <wizard/controls/hex_edit.h>

namespace {

struct KeyCase {
  const char* name;
  Qt::Key key;  // or Qt::Key_unknown to type `ch`
  char ch;
  Qt::KeyboardModifiers modifiers;
  bool beeps;
  const char* textAfter;  // starting from "AB"
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class HexEditKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(HexEditKeys, onlyHexDigitsAndControlCharactersPass) {
  const KeyCase& c = GetParam();
  HexEdit edit;
  edit.setText("AB");
  edit.setCursorPosition(2);
  QSignalSpy beeps(&edit, &HexEdit::beeped);
  if (c.key == Qt::Key_unknown)
    QTest::keyClick(&edit, c.ch, c.modifiers);
  else
    QTest::keyClick(&edit, c.key, c.modifiers);
  EXPECT_EQ(beeps.count(), c.beeps ? 1 : 0);
  EXPECT_EQ(edit.text().toStdString(), c.textAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HexEditKeys,
    testing::Values(KeyCase{"letterG", Qt::Key_G, 0, Qt::NoModifier, true, "AB"},
                    KeyCase{"space", Qt::Key_Space, 0, Qt::NoModifier, true, "AB"},
                    KeyCase{"hyphen", Qt::Key_Minus, 0, Qt::NoModifier, true, "AB"},
                    KeyCase{"upperZ", Qt::Key_unknown, 'Z', Qt::NoModifier, true, "AB"},
                    KeyCase{"upperF", Qt::Key_unknown, 'F', Qt::NoModifier, false, "ABF"},
                    KeyCase{"lowerF", Qt::Key_F, 0, Qt::NoModifier, false, "ABf"},
                    KeyCase{"zero", Qt::Key_0, 0, Qt::NoModifier, false, "AB0"},
                    KeyCase{"nine", Qt::Key_9, 0, Qt::NoModifier, false, "AB9"},
                    KeyCase{"backspace", Qt::Key_Backspace, 0, Qt::NoModifier, false, "A"},
                    KeyCase{"left", Qt::Key_Left, 0, Qt::NoModifier, false, "AB"}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(HexEdit, allowedCharacters) {
  for (char c : std::string("0123456789abcdefABCDEF\b\x16\x03"))
    EXPECT_TRUE(HexEdit::isAllowedChar(QLatin1Char(c))) << int(c);
  for (char c : std::string("gGzZ -_.:/ "))
    EXPECT_FALSE(HexEdit::isAllowedChar(QLatin1Char(c))) << c;
  EXPECT_FALSE(HexEdit::isAllowedChar(QChar(0x00E9)));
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

TEST(HexEdit, pasteShortcutPassesToo) {
  HexEdit edit;
  QSignalSpy beeps(&edit, &HexEdit::beeped);
  QApplication::clipboard()->setText("nothex");
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "nothex");
  EXPECT_EQ(beeps.count(), 0);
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

}  // namespace

namespace {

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
