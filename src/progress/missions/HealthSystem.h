#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "platform/gx/GX.h"

class BKTDynamicObject;
class CollidableBody;
class KoRenderInstance;

enum HealthObject : uint32_t {
    eHeathObject = 0,
    eHealthObjectsMaxMinusOne = 6,
    eHealthObjectsMax = 7, // fruit and gem models
    eMaxHealth = 9,        // object slots
};

enum HealthObjectOwner : uint32_t {
    eRacer = 0,
    eItem = 1,
};

// Tree name hashes of the fruit and of the grab kind's gems in the forest
// "Battle_Item.Forest".
extern const uint32_t HealthObjectTreeHashes[eHealthObjectsMax];
extern const uint32_t FluxGemHealthObjectTreeHashes[eHealthObjectsMax];

// A racer's health shown as objects circling it, one per health point: fruit
// in the battles, the seven gems the racer carries in the grab kind. A hit
// pops the last object with its "Hit" animation; once it has played the
// rest are spaced evenly again.
class HealthSystem {
public:
    HealthSystem() = default;
    ~HealthSystem();
    HealthSystem(const HealthSystem&) = delete;
    HealthSystem& operator=(const HealthSystem&) = delete;

    // Creates the objects for a racer owner; any other owner gets none.
    void Initialise(HealthObjectOwner ownerType, CollidableBody* owner);
    void Update();
    void PerpareForRender(const KoFloatInVec& t);
    void Render();
    // Call before the owner's health is lowered: pops the object of its
    // last health point (nothing when it has none left).
    void RegisterHit();
    // Pops every object but the first and leaves the owner one health.
    void BeginShowDown();
    // Pops every shown gem and leaves the owner no health.
    void ZeroGrabFluxGems();
    // Brings back the gem of the collected gem item whose set-up name hash
    // this is.
    void RespawnHealthByTreeName(uint32_t itemSetupHash);
    void SynchToRacer(bool);
    void SetInstanceColorGain(GXColor gain);
    void CleanUp();

    // The placement of slot k of n around an owner at the origin without
    // rotation, for the phase `rotation`.
    static KoVector3 OrbitOffset(const KoVector3& rotation, uint32_t k, uint32_t n);

    HealthObject m_eCurrentObject = eHeathObject;
    uint32_t m_uMaxHealth = 0;
    uint32_t m_uHealthLeft = 0;
    HealthObjectOwner m_eOwner = eRacer;
    CollidableBody* m_pOwner = nullptr;
    BKTDynamicObject* m_pRotatingHealthObject[eMaxHealth] = {};
    uint32_t m_pRotatingHealthObjectHashes[eMaxHealth] = {};
    float m_fRotAmount = 0.0f;
    KoVector3 m_vHealthPosition[eMaxHealth];
    KoVector3 m_vRotationVector{0.0f, 0.0f, 1.0f};
    KoRenderInstance* m_pRenderInstances[eMaxHealth] = {};
    bool m_bHealthNodeActive[eMaxHealth] = {};

private:
    void Pop(uint32_t slot);
    void RecomputeSlotPositions();
    bool IsGrab() const;
};
