// Alt+letter on the wizard's pages: buttons, choices and the labels of
// inputs carry a mnemonic, the letters of a page and of the sheet's buttons
// differ, the texts read as designed, and screen readers get them plain.
#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <map>
#include <set>
#include <resources/dialog_templates.h>

#include "wizard/page_mnemonics.h"
#include "wizard_fixture.h"

namespace {

// The text a button or a label with a buddy shows for its text(): Qt drops
// the mnemonic marker '&' and shows "&&" as one '&'.
QString ShownText(const QString& text) {
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) {
      shown += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
      shown += QLatin1Char('&');
      ++i;
    }
  }
  return shown;
}

// The key Alt is pressed with for a text's mnemonic, or 0 when it has none.
int MnemonicKey(const QString& text) {
  const QKeySequence mnemonic = QKeySequence::mnemonic(text);
  return mnemonic.isEmpty() ? 0 : mnemonic[0].key();
}

// The template text of a page's control, through the translator; empty for
// a control the template does not know.
QString DesignedText(int dialogId, const QWidget* control) {
  const DialogTemplate* dialog = FindDialogTemplate(dialogId);
  bool isId = false;
  const int id = control->objectName().toInt(&isId);
  if (!dialog || !isId) return {};
  for (const ControlTemplate& c : dialog->controls)
    if (c.id == id && c.text) return QCoreApplication::translate("DialogTemplate", c.text);
  return {};
}

QString AccessibleName(QWidget* w) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
  return face ? face->text(QAccessible::Name) : w->accessibleName();
}

// The plain label text an input is named by, as the dialog builder words it.
QString NameFromLabel(QString text) {
  text = ShownText(text).trimmed();
  if (text.endsWith(QLatin1Char(':'))) text.chop(1);
  return text.trimmed();
}

class PageMnemonics : public WizardFixture {
 protected:
  // The page's shown controls that carry a mnemonic, by the key they answer.
  std::multimap<int, QWidget*> ShownMnemonics(CPropertyPageEx* page) {
    std::multimap<int, QWidget*> byKey;
    for (QWidget* w : page->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(page)) continue;
      QString text;
      if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
      if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) text = label->text();
      if (const int key = MnemonicKey(text)) byKey.emplace(key, w);
    }
    return byKey;
  }
  // Alt+`key` on the sheet, its window active as a user's would be.
  void PressAlt(int key) {
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    QTest::keyClick(sheet.get(), Qt::Key(key), Qt::AltModifier);
  }
  QLabel* LabelOfInput(CPropertyPageEx* page, QWidget* input) {
    for (QLabel* label : page->findChildren<QLabel*>())
      if (label->buddy() == input) return label;
    return nullptr;
  }
};

TEST_F(PageMnemonics, shouldGiveEveryPageDistinctLettersThatNameTheirInputsAndReadPlain) {
  Open();
  std::set<int> pagesWithLabels;
  for (int index = 0; index < sheet->GetPageCount(); ++index) {
    ASSERT_TRUE(sheet->SetActivePage(index));
    CPropertyPageEx* page = Page(index);
    const std::multimap<int, QWidget*> byKey = ShownMnemonics(page);
    std::set<int> taken;
    for (const auto& [key, w] : byKey) taken.insert(key);
    for (QPushButton* b : {sheet->BackButton(), sheet->NextButton(), sheet->FinishButton()}) {
      const int key = MnemonicKey(b->text());
      if (!key) continue;
      EXPECT_EQ(byKey.count(key), 0u) << index << ": " << QKeySequence(key).toString().toStdString()
                                      << " is the sheet's " << b->text().toStdString();
      taken.insert(key);
    }
    for (const auto& [key, w] : byKey) {
      EXPECT_EQ(byKey.count(key), 1u) << index << ": " << QKeySequence(key).toString().toStdString()
                                      << " twice, on " << w->objectName().toStdString();
      // The designed text, letter for letter.
      const QString designed = DesignedText(page->DialogId(), w);
      const QString text = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                                    : qobject_cast<QAbstractButton*>(w)->text();
      if (!designed.isEmpty()) {
        EXPECT_EQ(ShownText(text), designed) << index;
      }
    }
    for (QLabel* label : page->findChildren<QLabel*>()) {
      if (!label->buddy()) {
        // A label that names nothing shows its text as it is, without a marker.
        const QString designed = DesignedText(page->DialogId(), label);
        EXPECT_FALSE(label->text() != designed && ShownText(label->text()) == designed)
            << index << ": " << label->text().toStdString();
        continue;
      }
      pagesWithLabels.insert(index);
      // Its letter stays through the page's own updates, and it names its input.
      EXPECT_NE(MnemonicKey(label->text()), 0) << index << ": " << label->text().toStdString();
      EXPECT_TRUE(page->isAncestorOf(label->buddy())) << index;
      EXPECT_NE(label->buddy()->focusPolicy(), Qt::NoFocus) << index;
    }
    // A choice without a letter has none left: all of its letters are taken.
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
      if (!button->isVisibleTo(page) || MnemonicKey(button->text())) continue;
      for (QChar c : ShownText(button->text()))
        if (c.isLetter()) {
          EXPECT_TRUE(taken.count(MnemonicKey(QStringLiteral("&") + c)))
              << index << ": " << button->text().toStdString() << " could take " << QString(c).toStdString();
        }
    }
    // What screen readers are told carries no marker.
    EXPECT_FALSE(page->accessibleName().contains(QLatin1Char('&'))) << index;
    for (QWidget* w : page->findChildren<QWidget*>()) {
      if (qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->buddy()) continue;  // shown as is
      EXPECT_FALSE(AccessibleName(w).contains(QLatin1Char('&')))
          << index << ": " << w->objectName().toStdString() << " is read as "
          << AccessibleName(w).toStdString();
    }
  }
  // A label's buddy is the input the label names for screen readers, as the
  // page is built from its template (a page may rename an input later).
  for (int dialogId : WizardPageDialogIds()) {
    CPropertyPageEx built(dialogId, WizardContext{state, services});
    for (QLabel* label : built.findChildren<QLabel*>())
      if (label->buddy()) {
        EXPECT_EQ(label->buddy()->accessibleName(), NameFromLabel(label->text()))
            << dialogId << ": " << label->text().toStdString();
      }
  }
  // The pages with labelled inputs: the server list, the region's country,
  // the security settings, the address page's fields, the summary's printers.
  for (int index : {kIndexServerList, kIndexRegion, kIndexSecurity, kIndexAddress, kIndexSummary})
    EXPECT_TRUE(pagesWithLabels.count(index)) << index;
}

TEST_F(PageMnemonics, shouldPutTheFocusIntoTheInputItsLabelsLetterNames) {
  OpenAt(kIndexAddress);
  auto* name = Control<QLineEdit>(1038);  // "Print Server Name:"
  ASSERT_NE(name, nullptr);
  QLabel* label = LabelOfInput(Page(kIndexAddress), name);
  ASSERT_NE(label, nullptr);
  ASSERT_NE(sheet->focusWidget(), name);
  PressAlt(MnemonicKey(label->text()));
  EXPECT_EQ(sheet->focusWidget(), name);
}

TEST_F(PageMnemonics, shouldCheckAndFocusTheChoiceItsLetterNames) {
  OpenAt(kIndexSetupOption);
  auto* yes = Control<QRadioButton>(1007);
  auto* no = Control<QRadioButton>(1008);
  ASSERT_TRUE(yes && no);
  yes->setChecked(true);
  PressAlt(MnemonicKey(no->text()));
  EXPECT_TRUE(WaitUntil([&] { return no->isChecked(); }));  // Qt clicks it as a user would
  EXPECT_FALSE(yes->isChecked());
  EXPECT_EQ(sheet->focusWidget(), no);
  EXPECT_EQ(Current(), kIndexSetupOption) << "the letter is not Next's";
}

// Texts a translation or a later template may bring: an '&' meant literally
// stays one, and letters the sheet's buttons use are left to them.
TEST(PageMnemonicsOfATemplate, shouldKeepLiteralAmpersandsAndLeaveTheSheetsLettersAlone) {
  static constexpr ControlTemplate kControls[] = {
      {1, ControlKind::Static, "Salt & Pepper:", 10, 10, 60, 12, 0},
      {2, ControlKind::Edit, "", 75, 10, 80, 14, ControlFlag::TabStop},
      {3, ControlKind::PushButton, "Back & Go", 10, 40, 60, 14, ControlFlag::TabStop},
      {4, ControlKind::CheckBox, "Nb", 10, 60, 60, 10, ControlFlag::TabStop},
      {5, ControlKind::Static, "Bread & Butter", 10, 80, 60, 12, 0},
  };
  const DialogTemplate dialog{999, 200, 100, "Mnemonics", kControls};
  QWidget page;
  PopulateDialog(dialog, &page, DialogFont());
  ApplyPageMnemonics(dialog, &page);

  struct Case {
    int id;
    const char* shown;
    int key;  // 0: no mnemonic
  };
  for (const Case& c : {Case{1, "Salt & Pepper:", Qt::Key_S}, Case{3, "Back & Go", Qt::Key_G},
                        Case{4, "Nb", 0}}) {
    QWidget* w = page.findChild<QWidget*>(QString::number(c.id));
    const QString text = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                                  : qobject_cast<QAbstractButton*>(w)->text();
    EXPECT_EQ(ShownText(text), c.shown) << c.id;
    EXPECT_EQ(MnemonicKey(text), c.key) << c.id << ": " << text.toStdString();
  }
  EXPECT_EQ(page.findChild<QLabel*>("1")->buddy(), page.findChild<QWidget*>("2"));
  // A text that names nothing is shown as it is, '&' and all.
  EXPECT_EQ(page.findChild<QLabel*>("5")->text(), "Bread & Butter");
  EXPECT_EQ(page.findChild<QLabel*>("5")->buddy(), nullptr);
}

}  // namespace
