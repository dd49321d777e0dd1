#pragma once

#include <QByteArray>
#include <QString>

// Made-up game data of our own, in the shapes the editors expect: for the demo
// game folder, the benchmarks and the tests. Nothing here comes from the game.
namespace DemoData {

// The size of the default base configuration block in bakset.dat.
constexpr int basicCfgSize = 70497;

// A GBK, CRLF base configuration with every section the editors use, padded
// with filler to exactly basicCfgSize bytes.
QByteArray basicCfg();

// A crew file with `members` sections "CREW_MEMBER_"i (GBK, CRLF).
QByteArray crewCfg(int members);

// A block of `size` placeholder bytes that names what it stands for.
QByteArray placeholder(const QString &what, qint64 size);

// Writes a complete demo game folder (base configuration, boat and library
// files, the six packs) into gameDir and two careers into careersDir.
// Returns an error text, or the empty text on success.
QString writeGameFolder(const QString &gameDir, const QString &careersDir);

} // namespace DemoData
