#include "wizard/page_mnemonics.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QSet>
#include <QString>
#include <QWidget>
#include <map>
#include <span>
#include <vector>

#include <resources/dialog_templates.h>

namespace {

// Every page's title static; the sheet names a page after it.
constexpr int kTitleControlId = 1005;

// The controls a label names so that Alt+letter can put the focus there.
bool TakesTypedInput(ControlKind kind) {
  switch (kind) {
    case ControlKind::Edit:
    case ControlKind::HexEdit:
    case ControlKind::ComboBox:
    case ControlKind::IpAddress:
    case ControlKind::ListView:
    case ControlKind::SortListView:
      return true;
    default:
      return false;
  }
}

QWidget* WidgetOf(const DialogTemplate& dialog, const ControlTemplate& c, QWidget* page) {
  const auto index = &c - dialog.controls.data();
  const QString name =
      c.id == kNoControlId ? QStringLiteral("static%1").arg(index) : QString::number(c.id);
  return page->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

// The letter after a text's mnemonic marker (lower case), or a null QChar.
QChar MnemonicLetter(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toLower();
    ++i;  // "&&" is a literal '&'
  }
  return {};
}

// The letters of the sheet's own buttons, as the sheet and the last page
// word them (through the same translations).
QSet<QChar> SheetLetters() {
  QSet<QChar> letters;
  for (const QString& caption :
       {QCoreApplication::translate("CPropertySheetEx2", "< &Back"),
        QCoreApplication::translate("CPropertySheetEx2", "&Next >"),
        QCoreApplication::translate("SetUpPcPage", "&Next >"),
        QCoreApplication::translate("SetUpPcPage", "&Finish")})
    if (const QChar letter = MnemonicLetter(caption); !letter.isNull()) letters.insert(letter);
  return letters;
}

bool StartsWord(const QString& text, qsizetype i) {
  return i == 0 || !text[i - 1].isLetterOrNumber();
}

// Where the first free letter of `text` is (a word's first letter when
// `wordStartsOnly`), or -1.
qsizetype FreeLetter(const QString& text, const QSet<QChar>& taken, bool wordStartsOnly) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i].isLetter() && (!wordStartsOnly || StartsWord(text, i)) &&
        !taken.contains(text[i].toLower()))
      return i;
  return -1;
}

// `text` with a mnemonic marker before position `at` (none when -1) and its
// literal '&' doubled.
QString Marked(const QString& text, qsizetype at) {
  QString out;
  out.reserve(text.size() + 4);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (i == at) out += QLatin1Char('&');
    out += text[i];
    if (text[i] == QLatin1Char('&')) out += QLatin1Char('&');
  }
  return out;
}

struct Target {
  QWidget* control;   // a button, or a label
  QWidget* buddy;     // the input a label names
  QString text;       // the designed text
  qsizetype at = -1;  // where its mnemonic goes
};

}  // namespace

void ApplyPageMnemonics(const DialogTemplate& dialog, QWidget* page) {
  // The input each label names (the first one, should it name several).
  std::map<const ControlTemplate*, QWidget*> inputOfLabel;
  for (const ControlTemplate& c : dialog.controls)
    if (TakesTypedInput(c.kind))
      if (const ControlTemplate* label = LabelOf(c, dialog.controls))
        if (QWidget* input = WidgetOf(dialog, c, page)) inputOfLabel.try_emplace(label, input);

  // In template order, as a reader meets the controls.
  std::vector<Target> targets;
  for (const ControlTemplate& c : dialog.controls) {
    QWidget* w = WidgetOf(dialog, c, page);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (!button->text().isEmpty()) targets.push_back({button, nullptr, button->text()});
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      const auto input = inputOfLabel.find(&c);
      if (input != inputOfLabel.end() && !label->text().isEmpty())
        targets.push_back({label, input->second, label->text()});
    }
  }

  QSet<QChar> taken = SheetLetters();
  for (bool wordStartsOnly : {true, false})
    for (Target& t : targets) {
      if (t.at >= 0) continue;
      t.at = FreeLetter(t.text, taken, wordStartsOnly);
      if (t.at >= 0) taken.insert(t.text[t.at].toLower());
    }

  for (const Target& t : targets) {
    if (auto* button = qobject_cast<QAbstractButton*>(t.control)) {
      // A button always reads '&' as a marker: a literal one is doubled even
      // when the button gets no letter.
      button->setText(Marked(t.text, t.at));
      continue;
    }
    if (t.at < 0) continue;  // no letter: no buddy, and the text shows as it is
    auto* label = static_cast<QLabel*>(t.control);
    label->setText(Marked(t.text, t.at));
    label->setBuddy(t.buddy);
    // The sheet names a page after its title's text once it is shown; it is
    // named after the plain text here, before the marker could get into it.
    if (label->objectName() == QString::number(kTitleControlId) &&
        page->accessibleName().isEmpty())
      page->setAccessibleName(t.text);
  }
}

QString WithoutMnemonic(QString text) {
  // Removing a marker moves the character after it to i, which is then kept.
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i] == QLatin1Char('&')) text.remove(i, 1);
  return text;
}
