/*
 * Surrounds a racer with a ring of fruit or gem models and keeps it in step with the health points
 * left. Initialise builds the models, Update turns and places them, and PerpareForRender and
 * Render draw the slots still marked active; hits and respawns just switch slots off and on. The
 * owner's health is the source, while m_uHealthLeft is a delayed copy that sets the spacing.
 * Updating, drawing and the health changes do nothing until Initialise has set an owner, and again
 * after CleanUp.
 */
#include "progress/missions/HealthSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "collision/body/CollidableBody.h"
#include "engine/animation/KoInstanceAnimator.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/random/MTRandom.h"
#include "objects/BKTDynamicObject.h"
#include "progress/missions/Mission.h"
#include "resources/setup/BaseSetup.h"
#include "resources/formats/ForestManager.h"
#include "vehicle/RacerBody.h"

// Indexed by racer id, so the order decides who gets which fruit. The names are hashed as spelled:
// correcting one here would look for a different tree.
const uint32_t HealthObjectTreeHashes[eHealthObjectsMax] = {
    Hash("Strawberry"), Hash("Apple"), Hash("Bananna"), Hash("Cherry"),
    Hash("Pineapple"),  Hash("Malon"), Hash("Melon"),
};

// Indexed by slot: in the grab kind slot 0 carries the red gem and slot 6 the orange one.
const uint32_t FluxGemHealthObjectTreeHashes[eHealthObjectsMax] = {
    Hash("MISSION_FluxGems_Red"),    Hash("MISSION_FluxGems_Green"), Hash("MISSION_FluxGems_Grey"),
    Hash("MISSION_FluxGems_Purple"), Hash("MISSION_FluxGems_Blue"),  Hash("MISSION_FluxGems_Yellow"),
    Hash("MISSION_FluxGems_Orange"),
};

namespace {

constexpr uint32_t kHealthForest = Hash("Battle_Item.Forest");
constexpr uint32_t kHealthLightGroup = Hash("VehicleLights");
constexpr uint32_t kHealthHitAnim = Hash("Hit");
constexpr uint32_t kHealthAutoAnim = Hash("Auto");
// Pins the hash at compile time: a change to Hash or to the string stops the build.
static_assert(kHealthAutoAnim == 0xF7050A5B);
constexpr uint32_t kHealthLoopForever = 0x7FFFFFFF;
constexpr uint32_t kHealthBasicBehaviour = Hash("Basic_Racer_Behaviour");
constexpr float kHealthSpin = 0.05f;
constexpr float kHealthOrbitRadius = 4.0f;
// The unused slot positions: a circle of radius 10 at height -1.
constexpr float kHealthSlotRadius = 10.0f;
constexpr float kHealthSlotHeight = -1.0f;
constexpr float kHealthGemScale = 0.25f;
constexpr float kHealthFruitScale = 0.5f;
constexpr uint32_t kHealthObjectFlag = 0x800;
// Racers up to this id have their own fruit; the others draw one of the
// first six.
constexpr uint32_t kHealthOwnFruitIds = 6;

// The gem tree of a collected gem item's set-up name hash; 0 for others.
struct HealthGemItem {
    uint32_t itemHash;
    uint32_t treeHash;
};
constexpr HealthGemItem kHealthGemItems[] = {
    {0xDDB0BC49, Hash("MISSION_FluxGems_Blue")},   {0x6A72C929, Hash("MISSION_FluxGems_Green")},
    {0x183056F9, Hash("MISSION_FluxGems_Grey")},   {0x7EDF0E30, Hash("MISSION_FluxGems_Purple")},
    {0xDF961C7F, Hash("MISSION_FluxGems_Red")},    {0x0BA2AF7A, Hash("MISSION_FluxGems_Yellow")},
    {0x49FBB609, Hash("MISSION_FluxGems_Orange")},
};

// Turns v about the vertical axis and keeps its height. (0, 0, 1) turned by 90 degrees becomes (1,
// 0, 0).
KoVector3 HealthRotateY(const KoVector3& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return KoVector3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

// The loop count is the largest signed 32-bit value because Update takes an object that has
// stopped animating as the end of a hit, so a model still shown has to keep playing.
void HealthPlayAuto(BKTDynamicObject& object)
{
    object.PlayAnimation(kHealthAutoAnim, 1.0f, 0.0f, kHealthLoopForever, 0.0f);
}

} // namespace

HealthSystem::~HealthSystem() { CleanUp(); }

bool HealthSystem::IsGrab() const
{
    const Mission* mission = Mission::Get();
    return mission != nullptr && mission->bIsRuleInstalled(kScoreType_Grab);
}

// Place k lies k/n of a full circle past the phase vector. With phase (0, 0, 1), k = 1 and n = 4
// the angle is 90 degrees and the result (4, 0, 0). An n of zero gives angle 0 instead of a
// division by zero.
KoVector3 HealthSystem::OrbitOffset(const KoVector3& rotation, uint32_t k, uint32_t n)
{
    const float angle =
        n != 0 ? 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n) : 0.0f;
    return HealthRotateY(rotation, angle) * KoFloatInVec(kHealthOrbitRadius);
}

void HealthSystem::RecomputeSlotPositions()
{
    for (uint32_t i = 0; i < eMaxHealth; ++i) {
        const float angle = m_uHealthLeft != 0
                                ? 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) /
                                      static_cast<float>(m_uHealthLeft)
                                : 0.0f;
        m_vHealthPosition[i] =
            KoVector3(std::sin(angle) * kHealthSlotRadius, kHealthSlotHeight, std::cos(angle) * kHealthSlotRadius);
    }
}

// Expects empty slots: they are overwritten without freeing what they hold, so CleanUp has to come
// before a second call.
void HealthSystem::Initialise(HealthObjectOwner ownerType, CollidableBody* owner)
{
    // The type is tested first because the cast to RacerBody below is valid only for a racer.
    if (owner == nullptr || owner->m_eCollidableBodyType != kTypeRacer)
        return;
    const auto& racer = static_cast<const RacerBody&>(*owner);
    const bool grab = IsGrab();
    m_eOwner = ownerType;
    m_pOwner = owner;
    // The slots hold nine objects and the gem table seven.
    m_uMaxHealth = std::min<uint32_t>(owner->m_uMaxHealth, grab ? eHealthObjectsMax : eMaxHealth);
    m_uHealthLeft = m_uMaxHealth;
    m_fRotAmount = 0.0f;
    m_vRotationVector = KoVector3(0.0f, 0.0f, 1.0f);
    RecomputeSlotPositions();

    // Ids 0 to 6 index the table directly; a higher id draws 0 to 5, so the last fruit goes only
    // to id 6.
    const uint32_t fruit = racer.m_uRacerID <= kHealthOwnFruitIds
                               ? racer.m_uRacerID
                               : RandGame.getRandMT_uint32_t() % kHealthOwnFruitIds;
    KoRenderTree* tree = nullptr;
    if (!grab)
        g_forestManager.FindForestAndTree(kHealthForest, HealthObjectTreeHashes[fruit], &tree);

    // The light group and the colour gain flag are global, so they are set just while the
    // instances are made; the earlier group is then put back and the flag cleared.
    KoLightGroup* previousGroup = KoLightManager::GetCurrentLightGroup();
    KoLightManager::SetCurrentLightGroup(kHealthLightGroup);
    KoRenderPrimitive::ms_bInstancedColorGain = true;
    for (uint32_t i = 0; i < m_uMaxHealth; ++i) {
        if (grab) {
            tree = nullptr;
            g_forestManager.FindForestAndTree(kHealthForest, FluxGemHealthObjectTreeHashes[i], &tree);
        }
        m_pRotatingHealthObjectHashes[i] = i < eHealthObjectsMax ? FluxGemHealthObjectTreeHashes[i] : 0;
        m_pRenderInstances[i] = tree != nullptr ? tree->CreateInstance(Hash("HealthSystem"), false) : nullptr;
    }
    for (uint32_t i = 0; i < m_uMaxHealth; ++i)
        m_pRotatingHealthObject[i] = new BKTDynamicObject("HealthObjects");
    KoRenderPrimitive::ms_bInstancedColorGain = false;
    KoLightManager::SetCurrentLightGroup(previousGroup);

    const float scale = grab ? kHealthGemScale : kHealthFruitScale;
    for (uint32_t i = 0; i < m_uMaxHealth; ++i) {
        BKTDynamicObject* object = m_pRotatingHealthObject[i];
        KoRenderInstance* instance = m_pRenderInstances[i];
        // A tree that was not found leaves the slot without an instance, and Render passes over
        // it.
        if (object == nullptr || instance == nullptr)
            continue;
        // From here the object owns the instance; CleanUp compares this pointer to tell whether it
        // must delete the instance itself.
        object->m_pInstance = instance;
        if (object->GetAnimator() == nullptr)
            object->SetAnimator(KoInstanceAnimator::kTypeHash);
        instance->Enable();
        object->Enable();
        object->m_vScaling = KoVector3(scale);
        object->m_uFlags |= kHealthObjectFlag;
        HealthPlayAuto(*object);
    }
    SynchToRacer(true);
}

// The ring turns a fixed 0.05 radians per call, about 126 calls for a full circle, whatever time
// has passed.
void HealthSystem::Update()
{
    if (m_pOwner == nullptr)
        return;
    const BaseSetup* setup = m_pOwner->m_pSetupObject;
    // A hidden owner, or one under another behaviour, stops the ring from moving, but the objects
    // below are still updated so that the end of a hit is noticed.
    if (m_pOwner->GetFlag(CollidableBody::kVisible) && setup != nullptr &&
        setup->m_uBehaviourScriptNameHash == kHealthBasicBehaviour) {
        m_fRotAmount = kHealthSpin;
        m_vRotationVector = HealthRotateY(m_vRotationVector, kHealthSpin);
        KoMatrix44 rotation;
        rotation.SetToRotation(m_pOwner->m_qRotation);
        const bool grab = IsGrab();
        uint32_t shown = 0;
        for (uint32_t i = 0; i < eMaxHealth; ++i) {
            if (!m_bHealthNodeActive[i] || m_pRotatingHealthObject[i] == nullptr)
                continue;
            // Fruit pops from the top slot down, so the slot number is also the place in the
            // circle. Gems can vanish and return in other slots, so the shown ones are counted:
            // active slots 0, 2 and 5 take places 0, 1 and 2.
            const uint32_t k = grab ? shown++ : i;
            const KoVector3 offset = OrbitOffset(m_vRotationVector, k, m_uHealthLeft).MatrixMultiply33(rotation);
            m_pRotatingHealthObject[i]->UpdatePosition(m_pOwner->m_vPosition + offset, m_pOwner->m_qRotation, false);
        }
    }
    // Popped objects are updated too, because the end of their animation triggers the respacing.
    // After a drop from 3 to 2 the remaining fruit stay 120 degrees apart until then, and are 180
    // degrees apart afterwards.
    for (BKTDynamicObject* object : m_pRotatingHealthObject) {
        if (object == nullptr)
            continue;
        object->Update(true);
        if (!object->IsAnimating()) {
            m_uHealthLeft = m_pOwner->m_uHealth;
            RecomputeSlotPositions();
        }
    }
}

void HealthSystem::PerpareForRender(const KoFloatInVec& t)
{
    if (m_pOwner == nullptr || !m_pOwner->GetFlag(CollidableBody::kVisible))
        return;
    for (uint32_t i = 0; i < eMaxHealth; ++i)
        if (m_bHealthNodeActive[i] && m_pRotatingHealthObject[i] != nullptr)
            m_pRotatingHealthObject[i]->PrepareForRendering(t, 0);
}

void HealthSystem::Render()
{
    if (m_pOwner == nullptr || !m_pOwner->GetFlag(CollidableBody::kVisible))
        return;
    for (uint32_t i = 0; i < eMaxHealth; ++i)
        if (m_bHealthNodeActive[i] && m_pRotatingHealthObject[i] != nullptr && m_pRenderInstances[i] != nullptr)
            m_pRotatingHealthObject[i]->Render();
}

// The object stays in its slot so that a gem can be shown again later. A slot out of range is
// ignored, which covers an owner with more than nine health points.
void HealthSystem::Pop(uint32_t slot)
{
    if (slot >= eMaxHealth)
        return;
    if (BKTDynamicObject* object = m_pRotatingHealthObject[slot])
        object->PlayAnimation(kHealthHitAnim, 1.0f, 0.0f, 0, 0.0f);
    m_bHealthNodeActive[slot] = false;
}

void HealthSystem::RegisterHit()
{
    // An owner without health has no object left to pop.
    if (m_pOwner != nullptr && m_pOwner->m_uHealth != 0)
        Pop(m_pOwner->m_uHealth - 1);
}

void HealthSystem::BeginShowDown()
{
    if (m_pOwner == nullptr)
        return;
    // The test comes before the decrement: health 3 pops slots 2 and 1, while 1 or 0 pops none.
    // The health is set afterwards because the loop starts from the old value.
    for (uint32_t slot = m_pOwner->m_uHealth; slot-- > 1;)
        Pop(slot);
    m_pOwner->SetHealth(1);
}

void HealthSystem::ZeroGrabFluxGems()
{
    if (m_pOwner == nullptr || !IsGrab())
        return;
    // Goes by the active flags and not the health, since the shown gems need not fill the lowest
    // slots.
    for (uint32_t slot = 0; slot < eMaxHealth; ++slot)
        if (m_bHealthNodeActive[slot])
            Pop(slot);
    m_pOwner->SetHealth(0);
}

// Maps the item to its gem tree, then reactivates the slot Initialise recorded with that tree. An
// unknown item leaves the tree at 0 and skips the search.
void HealthSystem::RespawnHealthByTreeName(uint32_t itemSetupHash)
{
    if (m_pOwner == nullptr)
        return;
    uint32_t tree = 0;
    for (const HealthGemItem& gem : kHealthGemItems)
        if (gem.itemHash == itemSetupHash)
            tree = gem.treeHash;
    for (uint32_t slot = 0; slot < eMaxHealth && tree != 0; ++slot) {
        BKTDynamicObject* object = m_pRotatingHealthObject[slot];
        if (object == nullptr || m_pRenderInstances[slot] == nullptr || m_pRotatingHealthObjectHashes[slot] != tree)
            continue;
        HealthPlayAuto(*object);
        m_bHealthNodeActive[slot] = true;
    }
    // Unlike after a hit, the spacing changes at once. It counts the new gem only if the owner's
    // health was raised before this call.
    m_uHealthLeft = m_pOwner->m_uHealth;
}

// Slots beyond m_uMaxHealth can be marked active without having an object, which is why the loops
// that use the flags test the pointers as well.
void HealthSystem::SynchToRacer(bool)
{
    if (m_pOwner == nullptr)
        return;
    for (uint32_t i = 0; i < eMaxHealth; ++i)
        m_bHealthNodeActive[i] = i < m_pOwner->m_uHealth;
}

void HealthSystem::SetInstanceColorGain(GXColor gain)
{
    for (KoRenderInstance* instance : m_pRenderInstances)
        if (instance != nullptr)
            instance->m_platformInstanceData.m_InstanceColorGain = gain;
}

// The ownership test reads the object, so it precedes the delete. Clearing the pointers lets a
// second call, such as the destructor's, find nothing to free.
void HealthSystem::CleanUp()
{
    for (uint32_t i = 0; i < eMaxHealth; ++i) {
        BKTDynamicObject* object = m_pRotatingHealthObject[i];
        // An attached instance belongs to its object.
        if (object == nullptr || object->m_pInstance != m_pRenderInstances[i])
            delete m_pRenderInstances[i];
        delete object;
        m_pRotatingHealthObject[i] = nullptr;
        m_pRenderInstances[i] = nullptr;
        m_bHealthNodeActive[i] = false;
    }
    m_pOwner = nullptr;
}
