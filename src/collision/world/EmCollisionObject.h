#pragma once

#include <cstdint>

#include "collision/world/EmSAPObject.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/memory/VornSortList.h"

class CollidableBody;
class EmCollShape;
class EmCollisionWorld;
struct EmAABB;
struct EmCollisionObjSetup;

// One collision volume of a body: a shape placed by a world transform, and
// in the broad phase a box that follows the shape's world bounds. The body
// builds, places and activates it; the world's filters read its flags.
class EmCollisionObject : public EmSAPObject {
public:
    static constexpr uint32_t kNoSAPHandle = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxRacers = 8;
    static constexpr uint32_t kDefaultActiveState = 2;
    static constexpr uint32_t kDefaultDebugColour = 0xFFFFFFFFu;
    // The physics object type bit of a racer's objects.
    static constexpr uint32_t kRacerObjectType = 0x2;

    explicit EmCollisionObject(EmCollisionObjSetup* setup);
    // Leaves its world (and with it the broad phase), deletes the shape.
    ~EmCollisionObject() override;

    // Replaces (and deletes) the shape. A new shape is placed at the current
    // world transform as SetWorldTransform(.., true) places it; null leaves
    // the object shapeless.
    void SetShape(EmCollShape* shape);
    void DeleteShape();
    // Moves the object. The effective shape's cached box follows; with
    // `update` the broad-phase box and the centre-of-mass transform do too
    // (without it only while a group child stands in for a test).
    void SetWorldTransform(const KoMatrix44& m, bool update);
    // Enters the world's broad phase or leaves it; without a world, or
    // already so, nothing happens.
    void UpdateSAPVisibility(bool visible);

    // Racer indices outside 0-7 are ignored and read false.
    void SetIsActivePerRacer(bool active, uint32_t racerIndex);
    bool GetIsActivePerRacer(uint32_t racerIndex) const;

    virtual void OnSetShape() {}
    virtual void UserCollisionDetect(EmCollisionWorld&) {}
    virtual bool WantsUserCollision() const { return false; }

    // The set-up record's type bits and collide-type bits; 0 without a
    // record (which collides with nothing).
    uint32_t GetPhysObjectType() const;
    uint32_t GetPhysCollideTypes() const;
    // The set-up's types; without a set-up the pair rule leaves it alone.
    uint32_t GetPairObjectType() const override;
    uint32_t GetPairCollideTypes() const override;

    // The override while one stands in, else the object's own shape.
    EmCollShape* GetEffectiveShape() const { return m_pShapeOverride != nullptr ? m_pShapeOverride : m_pShape; }
    bool IsInBroadPhase() const { return m_uSAPHandle != kNoSAPHandle; }

    // m_uiObjFlags, from the most significant bit: debug render (1 bit),
    // activation state (5 bits), spare (24 bits), two unused bits.
    bool GetDebugRender() const { return (m_uiObjFlags & kDebugRenderBit) != 0; }
    void SetDebugRender(bool on) { m_uiObjFlags = on ? m_uiObjFlags | kDebugRenderBit : m_uiObjFlags & ~kDebugRenderBit; }
    uint32_t GetActiveState() const { return (m_uiObjFlags & kActiveStateMask) >> kActiveStateShift; }
    void SetActiveState(uint32_t state)
    {
        m_uiObjFlags = (m_uiObjFlags & ~kActiveStateMask) | ((state << kActiveStateShift) & kActiveStateMask);
    }

    VornSortListHook<EmCollisionObject> m_VornListHook_EmCollisionObjectListHook;
    CollidableBody* m_pBody = nullptr;
    CollidableBody* m_pBodyProxy = nullptr; // takes the response in the owner's place
    float m_fDeactivationTime = 0.0f;
    bool m_bIsActive = true;
    bool m_bIsActivePerRacer[kMaxRacers];
    EmCollisionWorld* m_pWorld = nullptr;
    uint32_t m_uSAPHandle = kNoSAPHandle;
    KoMatrix44 m_mLocalTransform = KoMatrix44Constants::g_IDENTITY;
    KoMatrix44 m_mWorldTransform = KoMatrix44Constants::g_IDENTITY;
    KoMatrix44 m_mCOMTransform = KoMatrix44Constants::g_IDENTITY;
    EmCollShape* m_pShape = nullptr;         // owned
    EmCollShape* m_pShapeOverride = nullptr; // not owned
    uint32_t m_debugColor = kDefaultDebugColour;
    uint16_t m_uUniqueId;
    KoVector3 m_vOffset{0.0f, 0.0f, 0.0f};
    KoVector3 m_vOffsetFromCentreOfItems{0.0f, 0.0f, 0.0f};
    KoVector3 m_vOffsetFromCentreOfItemsPosition{0.0f, 0.0f, 0.0f};
    KoQuaternion m_qRotation = KoQuaternionConstants::g_IDENTITY;
    EmCollisionObjSetup* m_pSetupObj;
    KoMatrix44 m_mCollisionWorldTransformOverride = KoMatrix44Constants::g_IDENTITY;
    bool m_bOverrideCollisionWorldTransform = false;
    KoMatrix44* m_pBranchAttachmentTransform = nullptr;
    uint32_t m_uiObjFlags;

private:
    static constexpr uint32_t kDebugRenderBit = 0x80000000u;
    static constexpr uint32_t kActiveStateShift = 26;
    static constexpr uint32_t kActiveStateMask = 0x1Fu << kActiveStateShift;

    // The cache box of the effective shape; null without a shape (or for a
    // shape without a cache slot, which only triangles standing in for a
    // test are).
    EmAABB* GetCachedBox() const;
};
