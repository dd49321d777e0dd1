#pragma once

#include <QString>

namespace GameFiles {
// The base configuration, as the editors name it, and as the start-up check
// and the fatigue marker name it; one file on a case-insensitive system.
inline const QString basicCfg = QStringLiteral("./data/Cfg/basic.cfg");
inline const QString basicCfgLower = QStringLiteral("./data/cfg/basic.cfg");
} // namespace GameFiles
