/*
 * Judges a typed text by its characters, then its length, then its value; leading zeros count
 * towards the length.
 */
#include "app/digits_validator.h"

#include <algorithm>

namespace mdx::app {

DigitsValidator::DigitsValidator(int maximum, QObject* parent)
    : QValidator(parent), maximum_(maximum) {}

QValidator::State DigitsValidator::validate(QString& input, int&) const {
    if (input.isEmpty()) {
        return Intermediate;
    }
    // ASCII digits only: QChar::isDigit would let other scripts' digits through.
    const bool digits =
        std::all_of(input.cbegin(), input.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // With a maximum of 50, "007" is refused for its three characters although its value would
    // fit.
    if (!digits || input.size() > QString::number(maximum_).size()) {
        return Invalid;
    }
    return input.toInt() <= maximum_ ? Acceptable : Invalid;
}

}  // namespace mdx::app
