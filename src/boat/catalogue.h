#pragma once

#include <QString>
#include <QStringList>

// The torpedo types: a type's code as stored in the base configuration is its
// position in this list, written in decimal.
const QStringList &torpedoNames();

// The name of a stored code, or the empty text for a code outside the
// catalogue. The match is exact; "0 ;T1" is how the game's own file writes 0.
QString zyulei(const QString &code);
