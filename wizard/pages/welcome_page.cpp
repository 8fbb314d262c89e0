// Welcome page: what to do before the print server is connected.
#include "pages/welcome_page.h"

#include <QFontMetrics>
#include <QLabel>
#include <resources/dialog_templates.h>

#include "wizard/property_sheet.h"

namespace {
constexpr int IDC_NUMBER_5 = 1050;
constexpr int IDC_TEXT_5 = 1018;
}  // namespace

WelcomePage::WelcomePage(WizardContext context, QWidget* parent)
    : CPropertyPageEx(kDialogWelcome, context, parent) {
  PageLook look = PageLook::ForStep(IDC_STEP_GET_READY);
  look.bodyForEveryOther = true;  // the numbered texts, the letters and the version
  SetLook(look);
  AlignNumberedText(IDC_NUMBER_5, IDC_TEXT_5);
}

void WelcomePage::AlignNumberedText(int numberId, int textId) {
  // Items 1 to 4 and 6 carry their number in their own text ("4. Disconnect");
  // item 5 is a number static and a text static whose template places the
  // text eight dialog units on, room for "5." in MS Sans Serif but not in a
  // wider face, where "5.Before" ran together. The text starts where it would
  // after "5. " written in one static, so it lines up with the others and
  // keeps its right edge.
  auto* number = ControlAs<QLabel>(numberId);
  QWidget* text = Control(textId);
  if (!number || !text) return;
  const int start =
      number->x() + QFontMetrics(number->font()).horizontalAdvance(number->text() + QLatin1Char(' '));
  if (start <= text->x()) return;
  const int right = text->geometry().right();
  text->setGeometry(start, text->y(), right - start + 1, text->height());
}

bool WelcomePage::OnSetActive() {
  SetWizardButtons(PSWIZB_NEXT);
  return true;
}
