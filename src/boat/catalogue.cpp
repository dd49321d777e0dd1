/*
 * Keeps the torpedo type names in code order and finds a stored code's name by its position.
 */
#include "catalogue.h"

const QStringList &torpedoNames()
{
    static const QStringList names = {
        QStringLiteral("T I (g7a)"),   QStringLiteral("T I Fat I"),   QStringLiteral("T II (g7e)"),
        QStringLiteral("T III (g7e)"), QStringLiteral("T III FatII"), QStringLiteral("T IV (g7es)"),
        QStringLiteral("T V (g7es)"),  QStringLiteral("T I wT I"),    QStringLiteral("T III wT II"),
        QStringLiteral("T XI (g7es)"),
    };
    return names;
}

QString zyulei(const QString &code)
{
    if (code == QLatin1String("0 ;T1"))
        return torpedoNames().at(0);
    // "4" gives the fifth name; "10" and "04" give none. Ten names cover all ten digits, so at()
    // stays in range.
    if (code.size() == 1 && code[0] >= QLatin1Char('0') && code[0] <= QLatin1Char('9'))
        return torpedoNames().at(code[0].unicode() - '0');
    return QString();
}
