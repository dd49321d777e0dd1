#pragma once

#include <QFont>

// The font a control is designed with, with the fonts that stand in for it
// where the Windows font is missing.
QFont designFont(const QString &family, qreal pointSize);

// Lets the Windows fonts that the forms name stand for those this machine has.
void registerDesignFontSubstitutes();
