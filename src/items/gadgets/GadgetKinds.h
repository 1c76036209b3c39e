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

// One kind: its hash and the shots a pickup gives.
struct Kind {
    uint32_t hash;
    int32_t ammo;
};

// Every kind, in the order whose index names a kind in compressed events.
inline constexpr Kind kKinds[] = {
    {kBullitSingle, 1},     {kBullit3Shot, 3},      {kRocketSingle, 1},   {kRocket3Shot, 3},
    {kRocketManual, 1},     {kRocketDetonator, 1},  {kScreenFlipSingle, 1}, {kMortarSingle, 1},
    {kMortar3Shot, 3},      {kMineSingle, 1},       {kMine3Shot, 3},      {kRainbowSingle, 1},
    {kDashSingle, 1},       {kDash3Shot, 3},        {kDashSuper, 1},      {kSuperHornSingle, 1},
    {kShield, 1},           {kItemSeal, 1},         {kRevenge, 1},        {kRandomiser, 1},
    {kShowtime, 1},         {kTickingBomb, 1},      {kFlagCarrier, 1},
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
