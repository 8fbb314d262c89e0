// Welcome page (dialog 146): what to have ready before starting.
#pragma once

#include "wizard/property_page.h"

class WelcomePage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit WelcomePage(WizardContext context, QWidget* parent = nullptr);
  bool OnSetActive() override;

 private:
  // Moves a numbered item's text static to follow its number static and a blank.
  void AlignNumberedText(int numberId, int textId);
};
