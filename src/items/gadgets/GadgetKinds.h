#pragma once

#include <cstdint>

#include "foundation/VornHash.h"

// The gadget kinds a racer's slot can hold, by the name hash the slot
// stores, and the ammunition kinds (item set-up names) their launches use.
namespace Gadget {

inline constexpr uint32_t kBullitSingle = Hash("Gadget_Bullit_Single");
inline constexpr uint32_t kBullit3Shot = Hash("Gadget_Bullit_3_Shot");
inline constexpr uint32_t kRocketSingle = Hash("Gadget_Rocket_Single");
inline constexpr uint32_t kRocket3Shot = Hash("Gadget_Rocket_3_Shot");
inline constexpr uint32_t kRocketManual = Hash("Gadget_Rocket_Manual");
inline constexpr uint32_t kRocketDetonator = Hash("Gadget_Rocket_Detonator");
inline constexpr uint32_t kScreenFlipSingle = Hash("Gadget_Screen_Flip_Single");
inline constexpr uint32_t kMortarSingle = Hash("Gadget_Mortar_Single");
inline constexpr uint32_t kMortar3Shot = Hash("Gadget_Mortar_3_Shot");
inline constexpr uint32_t kMineSingle = Hash("Gadget_Mine_Single");
inline constexpr uint32_t kMine3Shot = Hash("Gadget_Mine_3_Shot");
inline constexpr uint32_t kRainbowSingle = Hash("Gadget_Rainbow_Single");
inline constexpr uint32_t kDashSingle = Hash("Gadget_Dash_Single");
inline constexpr uint32_t kDash3Shot = Hash("Gadget_Dash_3_Shot");
inline constexpr uint32_t kDashSuper = Hash("Gadget_Dash_Super");
inline constexpr uint32_t kSuperHornSingle = Hash("Gadget_Super_Horn_Single");
inline constexpr uint32_t kShield = Hash("Gadget_Shield");
inline constexpr uint32_t kItemSeal = Hash("Gadget_Item_Seal");
inline constexpr uint32_t kRevenge = Hash("Gadget_Revenge");
inline constexpr uint32_t kRandomiser = Hash("Gadget_Randomiser");
inline constexpr uint32_t kShowtime = Hash("Gadget_Showtime");
inline constexpr uint32_t kTickingBomb = Hash("Gadget_Ticking_Bomb");
// Held by the racer carrying the flag; it cannot be used.
inline constexpr uint32_t kFlagCarrier = 0x94749A0F;

// The hashes the events and the data carry.
static_assert(kBullitSingle == 0x84418B5F && kBullit3Shot == 0x5F724DA9 && kRocketSingle == 0x7711877D &&
              kRocket3Shot == 0x11A9BC48 && kRocketManual == 0x9A67CB42 && kRocketDetonator == 0xD045A8CA &&
              kScreenFlipSingle == 0x0053F395 && kMortarSingle == 0xEEC55D13 && kMortar3Shot == 0x3EBCDDED &&
              kMineSingle == 0x805C3C3B && kMine3Shot == 0x0F6A6E94 && kRainbowSingle == 0x84917C21 &&
              kDashSingle == 0x53EB2F26 && kDash3Shot == 0x26E96DA5 && kDashSuper == 0xBA8E1DCA &&
              kSuperHornSingle == 0xD8AE59CB && kShield == 0x953D2512 && kItemSeal == 0x734481A5 &&
              kRevenge == 0xB678E022 && kRandomiser == 0x85D1E53C && kShowtime == 0xF005C29D &&
              kTickingBomb == 0xC01CCF24);

// The shots already used of an unlimited gadget.
inline constexpr uint32_t kUnlimitedUse = 0xFFFFFFFFu;
// The race-wide cheat that makes every pickup unlimited and replace what
// is held.
inline constexpr uint32_t kCheatUnlimitedPickups = 0x20;
// The invulnerability bit of a racer carrying a shield.
inline constexpr uint32_t kShieldedBit = 0x40;

// One kind: its name, the shots a pickup gives and its hash.
struct Kind {
    const char* name;
    int32_t ammo;
    uint32_t hash;
};
constexpr Kind MakeKind(const char* name, int32_t ammo) { return {name, ammo, Hash(name)}; }

// Every kind, in the order whose index names a kind in compressed events.
// The flag carrier's name is not known: the "#" form stands for its hash.
inline constexpr Kind kKinds[] = {
    MakeKind("Gadget_Bullit_Single", 1),      MakeKind("Gadget_Bullit_3_Shot", 3),
    MakeKind("Gadget_Rocket_Single", 1),      MakeKind("Gadget_Rocket_3_Shot", 3),
    MakeKind("Gadget_Rocket_Manual", 1),      MakeKind("Gadget_Rocket_Detonator", 1),
    MakeKind("Gadget_Screen_Flip_Single", 1), MakeKind("Gadget_Mortar_Single", 1),
    MakeKind("Gadget_Mortar_3_Shot", 3),      MakeKind("Gadget_Mine_Single", 1),
    MakeKind("Gadget_Mine_3_Shot", 3),        MakeKind("Gadget_Rainbow_Single", 1),
    MakeKind("Gadget_Dash_Single", 1),        MakeKind("Gadget_Dash_3_Shot", 3),
    MakeKind("Gadget_Dash_Super", 1),         MakeKind("Gadget_Super_Horn_Single", 1),
    MakeKind("Gadget_Shield", 1),             MakeKind("Gadget_Item_Seal", 1),
    MakeKind("Gadget_Revenge", 1),            MakeKind("Gadget_Randomiser", 1),
    MakeKind("Gadget_Showtime", 1),           MakeKind("Gadget_Ticking_Bomb", 1),
    {"#94749a0f", 1, kFlagCarrier},
};
inline constexpr uint32_t kNumKinds = sizeof(kKinds) / sizeof(kKinds[0]);
static_assert(kNumKinds == 23);

// The kind's index in kKinds; kNumKinds for a hash that is no kind.
constexpr uint32_t IndexOf(uint32_t hash)
{
    for (uint32_t i = 0; i < kNumKinds; ++i)
        if (kKinds[i].hash == hash)
            return i;
    return kNumKinds;
}
constexpr bool IsKind(uint32_t hash) { return IndexOf(hash) < kNumKinds; }
// The shots a pickup of the kind gives: 3 for the three-shot kinds, else 1.
constexpr int32_t AmmoOf(uint32_t hash) { return IsKind(hash) ? kKinds[IndexOf(hash)].ammo : 1; }
constexpr bool IsThreeShot(uint32_t hash) { return AmmoOf(hash) == 3; }
// The kind's name; null for a hash that is no kind.
constexpr const char* NameOf(uint32_t hash) { return IsKind(hash) ? kKinds[IndexOf(hash)].name : nullptr; }

// The table's order is the events' numbering of the kinds.
static_assert(IndexOf(kBullitSingle) == 0 && IndexOf(kBullit3Shot) == 1 && IndexOf(kRocketSingle) == 2 &&
              IndexOf(kRocket3Shot) == 3 && IndexOf(kRocketManual) == 4 && IndexOf(kRocketDetonator) == 5 &&
              IndexOf(kScreenFlipSingle) == 6 && IndexOf(kMortarSingle) == 7 && IndexOf(kMortar3Shot) == 8 &&
              IndexOf(kMineSingle) == 9 && IndexOf(kMine3Shot) == 10 && IndexOf(kRainbowSingle) == 11 &&
              IndexOf(kDashSingle) == 12 && IndexOf(kDash3Shot) == 13 && IndexOf(kDashSuper) == 14 &&
              IndexOf(kSuperHornSingle) == 15 && IndexOf(kShield) == 16 && IndexOf(kItemSeal) == 17 &&
              IndexOf(kRevenge) == 18 && IndexOf(kRandomiser) == 19 && IndexOf(kShowtime) == 20 &&
              IndexOf(kTickingBomb) == 21 && IndexOf(kFlagCarrier) == 22);

} // namespace Gadget

namespace Ammo {

inline constexpr uint32_t kBullitStandard = Hash("Bullit_Standard");
inline constexpr uint32_t kRocketStandard = Hash("Rocket_Standard");
inline constexpr uint32_t kRocketManual = Hash("Rocket_Manual");
inline constexpr uint32_t kRocketScreenFlip = Hash("Rocket_Screen_Flip");
inline constexpr uint32_t kMissileDrovik = 0x63A9D61E;
inline constexpr uint32_t kMortarStandard = Hash("Mortar_Standard");
inline constexpr uint32_t kLootzoBomb = Hash("LootzoBomb");
inline constexpr uint32_t kMineStandard = Hash("Mine_Standard");
inline constexpr uint32_t kRainbow = 0x831875D1;
inline constexpr uint32_t kSuperHorn = 0x5C647F4B;
inline constexpr uint32_t kShield = Hash("Shield");

} // namespace Ammo
