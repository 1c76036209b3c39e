#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "resources/setup/BaseSetup.h"
#include "resources/setup/SetupScriptArgs.h"

// Collision shape kinds, as the rigid body builds them.
enum eEmCollShapeType : uint32_t {
    eBOX_TYPE = 0,
    eTRIANGLE_TYPE = 1,
    eSPHERE_TYPE = 2,
    eCYLINDER_TYPE = 3,
    eMESH_TYPE = 4,
    eGROUP_TYPE = 5,
    eATTACHED_GROUP_TYPE = 6,
    eINFINITE_TYPE = 7,
    eNUM_TYPES = 8,
};

// m_uPhysObjectType: the object can be driven on.
inline constexpr uint32_t kPhysObjectType_Drivable = 0x20000000u;

// One collision shape of a collision object.
struct EmCollisionShapeSetup {
    explicit EmCollisionShapeSetup(eEmCollShapeType type) : m_eShapeType(type) {}
    ~EmCollisionShapeSetup();
    EmCollisionShapeSetup(const EmCollisionShapeSetup&) = delete;
    EmCollisionShapeSetup& operator=(const EmCollisionShapeSetup&) = delete;

    // Argument `index` is the attribute's name hash, the values follow it:
    // "Offset" and "Extents" take three floats, "MeshName" a string (a
    // value of another type is ignored). Other names are ignored.
    void SetAttribute(uint32_t index, const setup_args::Args* args);

    VornListHook<EmCollisionShapeSetup> m_VornListHook_CollShapeSetupListHook;
    eEmCollShapeType m_eShapeType;
    KoVector3 m_vOffset{0.0f, 0.0f, 0.0f};
    KoVector3 m_vExtents{0.0f, 0.0f, 0.0f};
    char* m_szMeshName = nullptr; // owned
};

// One collision object of a body: its shapes and what it collides with.
struct EmCollisionObjSetup {
    explicit EmCollisionObjSetup(uint32_t nameHash) : m_uNameHash(nameHash) {}
    ~EmCollisionObjSetup();
    EmCollisionObjSetup(const EmCollisionObjSetup&) = delete;
    EmCollisionObjSetup& operator=(const EmCollisionObjSetup&) = delete;

    // A new shape of that type at the end of the list; null when it cannot
    // be allocated.
    EmCollisionShapeSetup* AddEmCollisionShapeSetup(eEmCollShapeType type);
    // The first shape for null, else the one after `shape`.
    EmCollisionShapeSetup* GetNextEmCollisionShapeSetup(const EmCollisionShapeSetup* shape) const;
    // Argument `index` is the attribute's name hash, argument index + 1 the
    // value. Other names are ignored.
    void SetAttribute(uint32_t index, const setup_args::Args* args);

    VornListHook<EmCollisionObjSetup> m_VornListHook_EmCollisionObjSetupListHook;
    uint32_t m_uNameHash;
    uint32_t m_uPhysObjectType = 0;
    bool m_bIsDrivable = false;
    uint32_t m_uPhysCollideTypesFlag = 0xFFFFFFFFu; // every type until the script narrows it
    uint32_t m_uPhysResponseTypesFlag = 0xFFFFFFFFu;
    uint32_t m_uAttachedTo_TreeNameHash = 0;
    uint32_t m_uAttachedTo_BranchNameHash = 0;
    VornList<EmCollisionShapeSetup, &EmCollisionShapeSetup::m_VornListHook_CollShapeSetupListHook>
        m_EmCollisionShapeSetupList;
    uint32_t m_uEmCollisionShapeSetupNum = 0;
};

// The setup of anything that takes part in physics.
class CollidableBodySetup : public BaseSetup {
public:
    static constexpr uint32_t kClassBit = kClass_CollidableBodySetup;

    explicit CollidableBodySetup(uint32_t nameHash);
    ~CollidableBodySetup() override;

    // The defaults; frees every collision object, so it also resets the
    // collision description.
    void Initialise() override;

    // A new collision object at the end of the list; null when it cannot be
    // allocated.
    EmCollisionObjSetup* AddEmCollisionObjSetup(uint32_t nameHash);
    // The first collision object for null, else the one after `object`.
    EmCollisionObjSetup* GetNextEmCollisionObjSetup(const EmCollisionObjSetup* object) const;

    // Set by Initialise, which the constructor runs.
    KoFloatInVec m_fScaleFactor;
    uint32_t m_uPhysBehaveType;
    KoFloatInVec m_fMass;
    KoFloatInVec m_fDynamicFriction;
    KoFloatInVec m_fStaticFriction;
    KoFloatInVec m_fRestitution;
    eEmCollShapeType m_eCollisionShape = eBOX_TYPE; // not reset by Initialise
    VornList<EmCollisionObjSetup, &EmCollisionObjSetup::m_VornListHook_EmCollisionObjSetupListHook>
        m_EmCollisionObjSetupList;
    uint32_t m_uEmCollisionObjSetupNum = 0;

private:
    void FreeCollisionObjects();
};
