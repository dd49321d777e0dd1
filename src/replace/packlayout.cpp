/*
 * Fixes where each file lies in the packs, in tables that packs() pairs with pack paths. Blocks
 * lie end to end, so changing one length shifts every later offset in its table.
 */
#include "packlayout.h"

namespace PackLayout {

// lastByte is inclusive: 9914 means 9915 bytes, so the third block starts at 9915 + 9915 = 19830.
const std::vector<PackBlock> armour = {
    {0, 9914, "./data/Submarine/NSS_Uboat2A/NSS_Uboat2A.zon"},
    {9915, 9914, "./data/Submarine/NSS_Uboat2D/NSS_Uboat2D.zon"},
    {19830, 7125, "./data/Submarine/NSS_Uboat7b/NSS_Uboat7b.zon"},
    {26956, 7125, "./data/Submarine/NSS_Uboat7c/NSS_Uboat7c.zon"},
    {34082, 11381, "./data/Submarine/NSS_Uboat9b/NSS_Uboat9b.zon"},
    {45464, 12345, "./data/Submarine/NSS_Uboat9c/NSS_Uboat9c.zon"},
    {57810, 11381, "./data/Submarine/NSS_Uboat9d2/NSS_Uboat9d2.zon"},
    {69192, 13786, "./data/Submarine/NSS_Uboat21/NSS_Uboat21.zon"},
};

const std::vector<PackBlock> speed = {
    {0, 2713, "./data/Submarine/NSS_Uboat2A/NSS_Uboat2A.sim"},
    {2714, 2721, "./data/Submarine/NSS_Uboat2D/NSS_Uboat2D.sim"},
    {5436, 2801, "./data/Submarine/NSS_Uboat7b/NSS_Uboat7b.sim"},
    {8238, 2801, "./data/Submarine/NSS_Uboat7c/NSS_Uboat7c.sim"},
    {11040, 2971, "./data/Submarine/NSS_Uboat9b/NSS_Uboat9b.sim"},
    {14012, 2971, "./data/Submarine/NSS_Uboat9c/NSS_Uboat9c.sim"},
    {16984, 2989, "./data/Submarine/NSS_Uboat9d2/NSS_Uboat9d2.sim"},
    {19974, 3721, "./data/Submarine/NSS_Uboat21/NSS_Uboat21.sim"},
};

const std::vector<PackBlock> torpedoPower = {
    {0, 1972, "./data/Library/torpedo.zon"},
    {1973, 4696, "./data/Library/torpedo.sim"},
};

// The torpedo blocks keep their torpedoPower lengths but start 70497 bytes later, after basic.cfg:
// 1973 + 70497 = 72470.
const std::vector<PackBlock> defaults = {
    {0, 70496, "./data/Cfg/basic.cfg"},
    {70497, 1972, "./data/Library/torpedo.zon"},
    {72470, 4696, "./data/Library/torpedo.sim"},
};

const std::vector<Pack> &packs()
{
    // Each Pack refers to its table rather than copying it, so two packs naming one table must
    // have identical layouts.
    static const std::vector<Pack> all = {
        {"./UboatD.dat", armour},       {"./UboatD1.dat", armour}, {"./Uboat.dat", speed},
        {"./Uboat1.dat", speed},        {"./bakset1.dat", torpedoPower},
        {"./bakset.dat", defaults},
    };
    return all;
}

} // namespace PackLayout
