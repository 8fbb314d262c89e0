// Radio groups of the templates as a keyboard user and a screen reader meet them.
#include <gtest/gtest.h>
#include <resources/dialog_templates.h>
#include <resources/template_radio_button.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <memory>

namespace {

class RadioGroups : public testing::Test {
 protected:
  void Build(int dialogId) {
    window = std::make_unique<QWidget>();
    dialog = BuildDialog(*FindDialogTemplate(dialogId), window.get(), DialogFont());
    window->resize(dialog->size());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  template <class T = QWidget>
  T* Control(int id) const {
    return dialog->findChild<T*>(QString::number(id));
  }
  QRadioButton* Radio(int id) const { return Control<QRadioButton>(id); }
  static QAccessibleInterface* Accessible(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w);
  }
  static void Act(QWidget* w, const QString& action) {
    QAccessibleInterface* a = Accessible(w);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->actionInterface(), nullptr);
    ASSERT_TRUE(a->actionInterface()->actionNames().contains(action));
    a->actionInterface()->doAction(action);
  }

  std::unique_ptr<QWidget> window;
  QWidget* dialog = nullptr;
};

TEST_F(RadioGroups, everyTemplateRadioIsARadioButtonToAssistiveTechnology) {
  for (int dialogId : {kDialogSetupOption, kDialogUpdate, kDialogSecurity, kDialogSetUpPc}) {
    Build(dialogId);
    const QList<QRadioButton*> radios = dialog->findChildren<QRadioButton*>();
    ASSERT_GE(radios.size(), 2) << dialogId;
    for (QRadioButton* radio : radios) {
      QAccessibleInterface* a = Accessible(radio);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->role(), QAccessible::RadioButton)
          << dialogId << " " << radio->text().toStdString();
      EXPECT_TRUE(a->state().checkable);
      EXPECT_EQ(a->text(QAccessible::Name), radio->text());
      ASSERT_NE(radio->group(), nullptr);
      EXPECT_TRUE(radio->group()->exclusive());
    }
  }
}

struct ActionCase {
  const char* name;
  const QString& (*action)();
};

class RadioActions : public RadioGroups, public testing::WithParamInterface<ActionCase> {};

TEST_P(RadioActions, activatingNoClearsYesAndClicksLikeAUser) {
  Build(kDialogSetupOption);
  QRadioButton* yes = Radio(1007);
  QRadioButton* no = Radio(1008);
  SetCheck(yes, true);
  QSignalSpy clicks(no, &QAbstractButton::clicked);
  Act(no, GetParam().action());
  EXPECT_TRUE(no->isChecked());
  EXPECT_FALSE(yes->isChecked());
  EXPECT_TRUE(Accessible(no)->state().checked);
  EXPECT_FALSE(Accessible(yes)->state().checked);
  EXPECT_EQ(clicks.count(), 1);
  // Activating the checked one keeps it checked: a radio is not a check box.
  Act(no, GetParam().action());
  EXPECT_TRUE(no->isChecked());
  EXPECT_FALSE(yes->isChecked());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, RadioActions,
    testing::Values(ActionCase{"toggle", &QAccessibleActionInterface::toggleAction},
                    ActionCase{"press", &QAccessibleActionInterface::pressAction}),
    [](const testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

TEST_F(RadioGroups, aDisabledRadioOffersNoAction) {
  Build(kDialogSetupOption);
  Radio(1008)->setEnabled(false);
  EXPECT_TRUE(Accessible(Radio(1008))->actionInterface()->actionNames().isEmpty());
}

TEST_F(RadioGroups, tabEntersTheGroupOnceAtItsCheckedRadio) {
  Build(kDialogSecurity);
  SetCheck(Radio(1055), true);  // Key3
  QWidget* generate = Control(1027);
  QWidget* firstKey = Control(1039);
  generate->setFocus();
  ASSERT_TRUE(generate->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Radio(1055));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), firstKey);  // past the other three radios
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), Radio(1055));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), generate);
}

TEST_F(RadioGroups, tabEntersAGroupWithoutCheckAtItsFirstRadio) {
  Build(kDialogSecurity);
  Control(1027)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Radio(1053));
}

TEST_F(RadioGroups, arrowKeysMoveTheCheckWithinTheGroup) {
  Build(kDialogSecurity);
  SetCheck(Radio(1053), true);
  Radio(1053)->setFocus();
  QTest::keyClick(Radio(1053), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), Radio(1054));
  EXPECT_TRUE(Radio(1054)->isChecked());
  EXPECT_FALSE(Radio(1053)->isChecked());
  QTest::keyClick(Radio(1054), Qt::Key_Down);
  QTest::keyClick(Radio(1055), Qt::Key_Up);
  EXPECT_TRUE(Radio(1054)->isChecked());
  // The tab stop went with the check.
  EXPECT_TRUE(Radio(1054)->focusPolicy() & Qt::TabFocus);
  EXPECT_FALSE(Radio(1053)->focusPolicy() & Qt::TabFocus);
}

TEST_F(RadioGroups, yesAndNoOfTheOptionPageAreOneGroupAndOneTabStop) {
  Build(kDialogSetupOption);
  SetCheck(Radio(1008), true);
  EXPECT_EQ(Radio(1007)->group(), Radio(1008)->group());
  EXPECT_FALSE(Radio(1007)->focusPolicy() & Qt::TabFocus);
  EXPECT_TRUE(Radio(1008)->focusPolicy() & Qt::TabFocus);
  Radio(1008)->setFocus();
  QTest::keyClick(Radio(1008), Qt::Key_Up);
  EXPECT_TRUE(Radio(1007)->isChecked());
  EXPECT_FALSE(Radio(1008)->isChecked());
}

TEST(SetCheck, checksOneAndClearsEvenTheCheckedRadioOfAnExclusiveGroup) {
  QWidget parent;
  QWidget* dialog = BuildDialog(*FindDialogTemplate(kDialogSetUpPc), &parent, DialogFont());
  auto* yes = dialog->findChild<QRadioButton*>("1007");
  auto* no = dialog->findChild<QRadioButton*>("1008");
  SetCheck(yes, true);
  SetCheck(no, true);
  EXPECT_FALSE(yes->isChecked());
  EXPECT_TRUE(no->isChecked());
  SetCheck(no, false);
  EXPECT_FALSE(no->isChecked());
  EXPECT_EQ(no->group()->checkedButton(), nullptr);
  EXPECT_TRUE(no->group()->exclusive());
  // The group is exclusive again: a click checks one and clears the other.
  yes->click();
  no->click();
  EXPECT_FALSE(yes->isChecked());
  EXPECT_TRUE(no->isChecked());
  SetCheck(nullptr, true);  // no button: nothing happens
}

}  // namespace
