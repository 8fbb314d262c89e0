// Keyboard mnemonics (Alt+letter) on a wizard page built from its dialog
// template. Called once, when the page's controls have been built:
//  - push buttons, check boxes and radio buttons get an '&' before a letter
//    of their text;
//  - a static text that labels the input after it (an edit, a hex edit, a
//    combo box, an address control or a list, paired as the dialog builder
//    pairs a label with the input it names) gets one too and becomes that
//    input's buddy, so that Alt+letter puts the focus there; statics that
//    name nothing keep their text as it is.
// The letters differ from one another on the page and from those of the
// sheet's own buttons (< Back, Next >, and Finish as the last page words it).
// The first letter of a word is preferred, then any letter; a control whose
// letters are all taken gets no mnemonic. An '&' a text means literally is
// doubled ("&&") wherever Qt would read it as a mnemonic. The designed
// letters stay as they are, and the accessible names stay the plain texts
// (Qt leaves the '&' out of those of buttons and of labels with a buddy).
#pragma once

#include <QString>

class QWidget;
struct DialogTemplate;

// A text as a control with mnemonics shows it: each marking '&' left out,
// "&&" as one '&'.
QString WithoutMnemonic(QString text);

// Gives the controls of `page`, built from `dialog`, their mnemonics.
void ApplyPageMnemonics(const DialogTemplate& dialog, QWidget* page);
