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
// A whole number in plain decimal text.
std::optional<int> parseWhole(const QString &text);
} // namespace Numbers
