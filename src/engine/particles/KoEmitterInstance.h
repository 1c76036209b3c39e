#pragma once

#include <cstdint>

#include "engine/animation/KoCurve.h"
#include "engine/particles/KoParticle.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/memory/AppFunctions.h"
#include "foundation/memory/VornSortList.h"

struct KoEmitterData;
struct KoRenderTree;
class KoRenderEmitterInstance;
class KoRenderInstance;

// One authored emitter of a render instance: it spawns particles at its
// branch, moves and ages them each frame with its fields, ramps and
// collision plane, and hands them to its renderer. The particles of all
// emitters live in one ring of records made at start-up: each update copies
// an emitter's survivors forward to the ring's write position and appends its
// new particles behind them, so an emitter's particles are at most two runs
// of consecutive slots.
class KoEmitterInstance {
public:
    // What game code may change at run time; all 1 at construction.
    struct RunTimeControls {
        float m_fAlpha = 1.0f; // alpha of new particles and of the constant colour
        float m_fScale = 1.0f;
        float m_fRate = 1.0f;
        float m_fLife = 1.0f;
        float m_fSpeed = 1.0f;
    };

    // m_uAttributes, derived at construction for the renderer.
    static constexpr uint32_t kSizeVaries = 0x01;
    static constexpr uint32_t kColourVaries = 0x02;
    static constexpr uint32_t kSpins = 0x04;
    static constexpr uint32_t kFacesMotion = 0x08;
    static constexpr uint32_t kLit = 0x10;
    static constexpr uint32_t kTextured = 0x20;

    // The data's m_flags.
    static constexpr uint32_t kFlagRefraction = 1;
    static constexpr uint32_t kFlagEvenBirths = 2;
    static constexpr uint32_t kFlagLocalSpace = 4;

    // Ring slots are 16-bit in the sorted draw order.
    static constexpr int kMaxRingRecords = 65536;

    KoEmitterInstance(const KoRenderTree* tree, KoEmitterData* data, KoRenderInstance* instance);
    ~KoEmitterInstance();
    KoEmitterInstance(const KoEmitterInstance&) = delete;
    KoEmitterInstance& operator=(const KoEmitterInstance&) = delete;
    // Made in the engine's aligned memory by the tree; `delete` returns it.
    static void operator delete(void* p) { AppFunctions::Aligned_Free(p); }

    // The ring of `maxParticles` records (a second call replaces the ring);
    // false, with an empty ring, when it cannot be had or holds more than the
    // 16-bit slots name.
    static bool Init(int maxParticles);

    void Update(const float fTimeStep);
    // Draws through the renderer, with the instance and this emitter current.
    void Render();
    // The particles nearest first; the count written.
    int GetSortedIndices(unsigned short* indices);
    void Disable() { m_bEnable = false; }
    // Lights new particles with grey `brightness` from now on, for good.
    void OverrideSHLighting(float brightness);
    void EmitParticle(KoParticle& particle, const int iCurrSpawnNo, const int iSpawnCount, const float fTimeStep);
    void CheckPlanes(KoParticle* particles, const unsigned int count, const KoFloatInVec& dt);

    bool IsLocalSpace() const;
    // The inverse of the particle branch's world matrix (the identity
    // without one): world space into the particles' own.
    KoMatrix44 LocalFrameInverse() const;
    const KoMatrix44& BranchMatrix() const;
    static KoParticle& Slot(uint32_t slot) { return ms_pParticleRingBuffer[slot]; }

    VornSortListHook<KoEmitterInstance> m_VornSortListHook_EmitterEntryHook;
    uint32_t m_uSHLightColour = 0xFFFFFFFF;
    RunTimeControls m_RunTimeControls;
    bool m_bLastPositionIsValid = false;
    int m_uLastUpdateFrame = -1;
    int m_iLastLightingUpdateFrame = 0; // -1: the lighting colour is overridden
    const KoRenderTree* m_pTree;
    KoEmitterData* m_pFileEmitter;
    KoRenderInstance* m_pRenderInstance;
    KoRenderEmitterInstance* m_pRenderer = nullptr;
    uint32_t m_uNumParticles = 0;
    int m_myBufferOffset;
    float m_fSpawnAccumulator;
    uint32_t m_uAttributes = 0;
    float m_UVOffset[2] = {0.0f, 0.0f};
    bool m_bEnable = true;
    KoVector4 m_vCurrentVelocity;
    KoVector4 m_vLastPosition;
    KoCurveInstance m_CurveInstance = {nullptr, nullptr};
    KoMatrix44 m_ObbTransform;
    KoVector4 m_Extents;

    static KoParticle* ms_pParticleRingBuffer;
    static KoParticle* ms_pParticleRingBufferEnd;
    static int ms_ringBufferSize;
    static int ms_ringBufferPos;
    static int ms_spaceLeft;
    static int ms_deletedCount;
    static int ms_iInstanceCount;
    static KoEmitterInstance* ms_pCurrentInstance;

private:
    float Rate() const;
    void AgeAndCompact(float dt);
    void Orient(KoParticle* particles, uint32_t count, float dt);
};

// Emitter instances listed for the game; nothing in the engine lists them,
// so removing an instance finds it unlisted.
class KoEmitterManager {
public:
    using List = VornSortList<KoEmitterInstance, &KoEmitterInstance::m_VornSortListHook_EmitterEntryHook>;

    // Unlinks a listed instance; an unlisted one is left alone.
    static void Remove(KoEmitterInstance* emitter);

    static List m_Emitters;
};
