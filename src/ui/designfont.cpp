#include "designfont.h"

#include <QStringList>

QFont designFont(const QString &family, qreal pointSize)
{
    QFont font;
    QStringList families = {family};
    if (family == QLatin1String("宋体"))
        families << QStringLiteral("SimSun") << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("Noto Serif CJK SC");
    else
        families << QStringLiteral("KaiTi") << QStringLiteral("AR PL UKai CN") << QStringLiteral("Noto Serif CJK SC");
    font.setFamilies(families);
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}
