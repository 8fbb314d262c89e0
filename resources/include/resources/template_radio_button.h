// TemplateRadioButton: the auto radio button of a dialog template. The
// template's run of radios that starts at one flagged Group is one exclusive
// QButtonGroup, so:
//  - a click, the arrow keys and an assistive technology's toggle all check one
//    button and clear the others of its group;
//  - Tab enters a group once, at its checked button (the first one while none
//    is checked), and the arrow keys move the check inside it;
//  - assistive technologies see a radio button (role RadioButton, checkable,
//    checked), named by its text; its Toggle and Press actions click it as a
//    user does, so the page's click handlers run.
//
// SetCheck is BM_SETCHECK for template buttons: it checks one button (which
// clears the others of an exclusive group) or clears one, and unlike
// QAbstractButton::setChecked(false) it can clear the checked radio of an
// exclusive group, leaving no radio of that group checked.
#pragma once

#include <QRadioButton>

class QAbstractButton;
class QButtonGroup;

class TemplateRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit TemplateRadioButton(QWidget* parent = nullptr);
};

// BM_SETCHECK: sets the check of one button, also clearing the checked radio
// of an exclusive group.
void SetCheck(QAbstractButton* button, bool checked);

// Makes `group`'s tab stop its checked button, or its first button while none
// is checked; the other buttons keep click and arrow-key focus only. The
// template builder keeps every radio group so whenever a check changes.
void UpdateRadioTabStop(QButtonGroup* group);
