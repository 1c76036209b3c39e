// The streaks behind the weapons: a few ammunition set-ups, known by name,
// leave a trail of their own colour from their model's "Trail_Node".
#include "foundation/VornHash.h"
#include "items/Item.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTTrail.h"
#include "objects/TrailShapeExtruderBase.h"
#include "resources/setup/ItemSetup.h"

namespace {

struct WeaponTrail {
    uint32_t setupNameHash;
    float red, green, blue, alpha;
    uint32_t length; // samples the trail keeps
};

constexpr uint32_t kDiamondTrail = 0xD0D38B75;

constexpr WeaponTrail kWeaponTrails[] = {
    {Hash("Bullit_Standard"), 0.588f, 0.863f, 0.314f, 0.5f, 15},
    {Hash("Rocket_Standard"), 1.0f, 0.0f, 0.0f, 0.1f, 15},
    {0x9BA6856B, 0.1f, 0.1f, 0.8f, 0.75f, 15},
    {kDiamondTrail, 0.51f, 0.5f, 0.0f, 0.8f, 16},
    {Hash("Rocket_Manual"), 0.098f, 0.098f, 1.0f, 0.1f, 15},
};

// That weapon's trail sweeps a closed diamond half a metre behind the node,
// its normals pointing straight out from each corner.
constexpr int kDiamondPoints = 5;
const KoVector3 kDiamond[kDiamondPoints] = {
    {-0.33f, 0.0f, -0.5f}, {0.0f, 0.33f, -0.5f}, {0.33f, 0.0f, -0.5f}, {0.0f, -0.33f, -0.5f}, {-0.33f, 0.0f, -0.5f}};
const KoVector3 kDiamondNormals[kDiamondPoints] = {
    {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};

} // namespace

void Item::SetupWeaponTrail(const ItemSetup& setup)
{
    // A model set up again keeps the trail it has.
    if (m_pDynObjectModel == nullptr || m_pDynObjectModel->m_pTrail != nullptr)
        return;
    for (const WeaponTrail& weapon : kWeaponTrails) {
        if (weapon.setupNameHash != setup.m_uUniqueObjectNameHash)
            continue;
        m_pDynObjectModel->CreateTrail("allgadgets.Forest", "allgadgets.TrailData", "WeaponTrailShader", "Trail_Node",
                                       weapon.red, weapon.green, weapon.blue, weapon.alpha, weapon.length);
        BKTTrail* trail = m_pDynObjectModel->m_pTrail;
        if (trail != nullptr && weapon.setupNameHash == kDiamondTrail)
            trail->m_pTrailExtruder->SetExtrusionShape(kDiamondPoints, kDiamond, kDiamondNormals);
        return;
    }
}
