#pragma once

#include <QValidator>

// ES_UPPERCASE: letters typed or pasted become upper case; nothing is refused,
// so pasted text still passes unfiltered.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};
