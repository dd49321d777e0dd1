#include "numbers.h"

#include <QRegularExpression>

#include <cmath>

namespace Numbers {
namespace {
std::optional<double> parseMatching(const QString &text, const QRegularExpression &re)
{
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
} // namespace

std::optional<double> parseDecimal(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    return parseMatching(text, re);
}

std::optional<double> parseNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return parseMatching(text, re);
}

std::optional<QString> plainDecimal(const QString &text, int maxLength)
{
    if (text.size() > maxLength)
        return std::nullopt;
    static const QRegularExpression re(QStringLiteral("^[ \\t]*([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+))[ \\t]*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

std::optional<int> parseWhole(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}
} // namespace Numbers
