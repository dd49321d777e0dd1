#include "numbers.h"

#include <cmath>

// Scanned by hand rather than with QRegularExpression: these run at start-up
// (the fatigue switch, the form's values), and the first regular expression
// of a process costs the start the whole PCRE library's pages.
namespace Numbers {
namespace {
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

qsizetype digitsAt(QStringView s, qsizetype i)
{
    qsizetype n = 0;
    while (i + n < s.size() && isDigit(s[i + n]))
        ++n;
    return n;
}

// The length of `[+-]?(digits[.digits] | .digits)` at `i`; 0 when there is none.
qsizetype decimalAt(QStringView s, qsizetype i)
{
    const qsizetype start = i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    const qsizetype whole = digitsAt(s, i);
    i += whole;
    if (i < s.size() && s[i] == u'.') {
        const qsizetype fraction = digitsAt(s, i + 1);
        if (whole == 0 && fraction == 0)
            return 0;
        i += 1 + fraction;
    } else if (whole == 0) {
        return 0;
    }
    return i - start;
}

// The length of `[eE][+-]?digits` at `i`; 0 when there is none.
qsizetype exponentAt(QStringView s, qsizetype i)
{
    const qsizetype start = i;
    if (i >= s.size() || (s[i] != u'e' && s[i] != u'E'))
        return 0;
    ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    const qsizetype digits = digitsAt(s, i);
    return digits == 0 ? 0 : i + digits - start;
}

std::optional<double> finite(const QString &t)
{
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
} // namespace

std::optional<double> parseDecimal(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype n = decimalAt(t, 0);
    if (n == 0 || n != t.size())
        return std::nullopt;
    return finite(t);
}

std::optional<double> parseNumber(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype n = decimalAt(t, 0);
    if (n == 0 || n + exponentAt(t, n) != t.size())
        return std::nullopt;
    return finite(t);
}

std::optional<QString> plainDecimal(const QString &text, int maxLength)
{
    if (text.size() > maxLength)
        return std::nullopt;
    QStringView s(text);
    // One line break at the very end was always let through (it is not part
    // of the number returned).
    if (s.endsWith(u'\n'))
        s.chop(1);
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype from = 0, to = s.size();
    while (from < to && blank(s[from]))
        ++from;
    while (to > from && blank(s[to - 1]))
        --to;
    const qsizetype n = decimalAt(s, from);
    if (n == 0 || from + n != to)
        return std::nullopt;
    return s.mid(from, n).toString();
}

std::optional<int> parseWhole(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype sign = !t.isEmpty() && (t[0] == u'+' || t[0] == u'-') ? 1 : 0;
    const qsizetype digits = digitsAt(t, sign);
    if (digits == 0 || sign + digits != t.size())
        return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}
} // namespace Numbers
