#pragma once

#include <QString>

#include <optional>

namespace Numbers {
// Plain decimal text: an optional sign, digits with an optional fraction,
// blanks around it allowed. Exponents, hex, "nan", "inf" and thousands
// separators do not count.
std::optional<double> parseDecimal(const QString &text);
// Also accepts an exponent ("-3E-07"), as a stored coefficient may be written.
std::optional<double> parseNumber(const QString &text);
// Plain decimal text as a value to store: an optional sign, ASCII digits and
// at most one point, with only ASCII spaces and tabs around it, at most
// `maxLength` characters in all. The number without the blanks, or nothing.
std::optional<QString> plainDecimal(const QString &text, int maxLength = 32);
// A whole number in plain decimal text.
std::optional<int> parseWhole(const QString &text);
} // namespace Numbers
