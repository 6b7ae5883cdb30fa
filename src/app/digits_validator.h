#pragma once

// DigitsValidator: a field that takes a decimal number from 0 to a maximum and nothing else. A
// keystroke that would make anything else is refused; an empty field may be left while typing.

#include <QValidator>

namespace mdx::app {

class DigitsValidator : public QValidator {
    Q_OBJECT

  public:
    DigitsValidator(int maximum, QObject* parent);

    State validate(QString& input, int& pos) const override;

  private:
    int maximum_;
};

}  // namespace mdx::app
