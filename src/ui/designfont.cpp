#include "designfont.h"

#include <QStringList>

namespace {
QStringList standIns(const QString &family)
{
    // Chosen by their metrics: AR PL UMing has SimSun's half-width Latin and
    // line height at 9 points, so the form's text fits where it was drawn;
    // the Noto faces are wider and taller.
    if (family == QStringLiteral("宋体"))
        return {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC"),
                QStringLiteral("Noto Serif CJK SC")};
    return {QStringLiteral("KaiTi"), QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC")};
}
} // namespace

void registerDesignFontSubstitutes()
{
    for (const QString &family : {QStringLiteral("宋体"), QStringLiteral("楷体_GB2312")})
        if (QFont::substitutes(family).isEmpty())
            QFont::insertSubstitutions(family, standIns(family));
}

QFont designFont(const QString &family, qreal pointSize)
{
    QFont font;
    font.setFamilies(QStringList{family} + standIns(family));
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}
