/*
 * Maps the name hash of a held item to a fixed table entry, then uses that entry's role to pick
 * which aiming values of an aggression profile apply. Callers get an entry from Find first and ask
 * it for its aim set; several item set-ups can share a role and so the same values.
 */
#include "control/ai/AIGadgetType.h"

#include <cmath>

#include "control/ai/AIProfiles.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMathsConstants.h"

namespace {

using R = AIGadgetType;

// Set-ups kept only by their name hash keep the role their use shows.
constexpr AIGadgetType kTypes[] = {
    {Hash("Gadget_Bullit_Single"), R::BULLET, false},
    {Hash("Gadget_Bullit_3_Shot"), R::BULLET, true},
    {0x7711877Du, R::ROCKET, false},
    {0x11A9BC48u, R::ROCKET, true},
    {0x0053F395u, R::ROCKET, false},
    {0xEEC55D13u, R::MORTAR, false},
    {0x3EBCDDEDu, R::MORTAR, true},
    {Hash("Gadget_Mine_Single"), R::MINE, false},
    {Hash("Gadget_Mine_3_Shot"), R::MINE, true},
    {Hash("Gadget_Rainbow_Single"), R::MINE, false},
    {Hash("Gadget_Super_Horn_Single"), R::HORN, false},
    {Hash("Gadget_Dash_Single"), R::DASH, false},
    {Hash("Gadget_Dash_3_Shot"), R::DASH, false},
    {Hash("Gadget_Dash_Super"), R::DASH, false},
    {Hash("Gadget_Shield"), R::SHIELD, false},
    {0x734481A5u, R::ITEM_SEAL, false},
    {0xB678E022u, R::SPECIAL_MOVE, false},
    {0x9A67CB42u, R::MANUAL_ROCKET, false},
    {0xD045A8CAu, R::DETONATOR, false},
    {0xC01CCF24u, R::UNAIMED, false},
    {0x94749A0Fu, R::UNAIMED, false},
    {0x85D1E53Cu, R::UNAIMED, false},
    {0xF005C29Du, R::UNAIMED, false},
};

// Converts a profile's angle to the form AimSet holds: 30 degrees becomes 0.5.
float SineOfDegrees(float degrees) { return std::sin(degrees * kPi / 180.0f); }

} // namespace

const AIGadgetType* AIGadgetType::Find(uint32_t hash)
{
    if (hash == 0)
        return nullptr;
    // The result points into the constant table, so it stays valid for the whole run and must not
    // be freed.
    for (const AIGadgetType& type : kTypes)
        if (type.m_uHash == hash)
            return &type;
    return nullptr;
}

bool AIGadgetType::GetAimSet(const AIProfile_Aggression& a, AimSet* set) const
{
    // The AimSet values are positional, and the pair for behind takes its maximum first, the
    // reverse of the pair for ahead.
    switch (m_eRole) {
    case MORTAR:
        *set = {SineOfDegrees(a.m_fWeaponMissileFOVdeg), a.m_fWeaponMissileForwardsMin, a.m_fWeaponMissileForwardsMax,
                false, 0.0f, 0.0f};
        return true;
    // Bullets and rockets share the homing missile values, while mortars use the plain missile
    // ones and look only ahead.
    case BULLET:
    case ROCKET:
        *set = {SineOfDegrees(a.m_fWeaponHomingMissileFOVdeg), a.m_fWeaponHomingMissileForwardsMin,
                a.m_fWeaponHomingMissileForwardsMax, true, a.m_fWeaponHomingMissileBackwardsMax,
                a.m_fWeaponHomingMissileBackwardsMin};
        return true;
    case MINE:
        *set = {SineOfDegrees(a.m_fWeaponMineFOVdeg), a.m_fWeaponMineForwardsMin, a.m_fWeaponMineForwardsMax, true,
                a.m_fWeaponMineBackwardsMax, a.m_fWeaponMineBackwardsMin};
        return true;
    case HORN:
        // Every direction but exactly sideways.
        *set = {1.0f, 0.0f, a.m_fWeaponHornRange, true, -a.m_fWeaponHornRange, 0.0f};
        return true;
    // `set` is left unwritten here, so callers must check the result before reading it.
    default:
        return false;
    }
}
