#pragma once

#include <QtGlobal>

#include <vector>

// The packs beside the program hold whole game files back to back, with no
// header: where each block lies is fixed here. A block is the pack's bytes
// offset through offset + lastByte.
struct PackBlock {
    qint32 offset;
    qint32 lastByte;
    const char *target;
    qint64 size() const { return qint64(lastByte) + 1; }
};

struct Pack {
    const char *path;
    const std::vector<PackBlock> &blocks;
};

namespace PackLayout {
extern const std::vector<PackBlock> armour;       // UboatD.dat, UboatD1.dat
extern const std::vector<PackBlock> speed;        // Uboat.dat, Uboat1.dat
extern const std::vector<PackBlock> torpedoPower; // bakset1.dat
extern const std::vector<PackBlock> defaults;     // bakset.dat

// All six packs, the raised versions before their defaults.
const std::vector<Pack> &packs();
} // namespace PackLayout
