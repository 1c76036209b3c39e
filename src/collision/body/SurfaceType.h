#pragma once

#include <cstdint>

#include "foundation/VornAVLTree.h"
#include "foundation/VornHash.h"

// The particle effects of a surface.
struct SurfaceParticleParams {
    void SetParticleGroupHash_Light(uint32_t hash) { m_iParticleGroupHash_Light = hash; }
    void SetParticleGroupHash_Medium(uint32_t hash) { m_iParticleGroupHash_Medium = hash; }
    void SetParticleGroupHash_Heavy(uint32_t hash) { m_iParticleGroupHash_Heavy = hash; }
    void SetMediumLevelSteerThreshold(float value) { m_fMediumLevelSteerThreshold = value; }
    void SetMinScaleSpeed(float value) { m_fParticleMinScaleSpeed = value; }
    void SetMaxScaleSpeed(float value) { m_fParticleMaxScaleSpeed = value; }
    void SetParticleGroupHash_Collision(uint32_t hash) { m_iParticleGroupHash_Collision = hash; }
    void SetMinScaleCollisionSpeed(float value) { m_fMinScaleCollisionSpeed = value; }
    void SetMaxScaleCollisionSpeed(float value) { m_fMaxScaleCollisionSpeed = value; }
    void SetCollisionEffectIndex(uint32_t index) { m_uEffectIndex = index; }

    uint32_t m_iParticleGroupHash_Light = kHashLowerNone;
    uint32_t m_iParticleGroupHash_Medium = kHashLowerNone;
    uint32_t m_iParticleGroupHash_Heavy = kHashLowerNone;
    float m_fMediumLevelSteerThreshold = 1.0f;
    float m_fParticleMinScaleSpeed = 2.0f;
    float m_fParticleMaxScaleSpeed = 100.0f;
    uint32_t m_iParticleGroupHash_Collision = kHashLowerNone;
    float m_fMinScaleCollisionSpeed = 0.0f;
    float m_fMaxScaleCollisionSpeed = 0.0f;
    uint32_t m_uEffectIndex = 0xFFFFFFFFu; // chosen later by the collision effects

    static constexpr uint32_t kHashLowerNone = Hash("none");
};

// One kind of surface, named by the hash that collision-mesh triangles carry.
// Filled from "Resource/surfacetypes.def" (SurfaceTypesParser.h).
struct SurfaceType {
    char mName[32] = {};
    char mAiSurfaceType[32] = {}; // "none", "track" or "walkable"; empty when not given
    char mAudioEventName[32] = {};
    uint32_t mNameHash = 0;
    uint32_t mAudioEventHash = 0;
    // Collision sounds, wall surfaces only: hashes of "COL_<event>_L", "_M", "_S".
    uint32_t mAudioEventColLarge = 0;
    uint32_t mAudioEventColMed = 0;
    uint32_t mAudioEventColSoft = 0;
    bool mbIsWallType = false; // the audio event name contains "WALL"
    bool mbUsed = false;       // a loaded collision mesh has a triangle of it
    bool mbApplySkidMark = false;
    uint32_t mTrackMarkHash = 0;
    SurfaceParticleParams m_ParticleParams;
    uint32_t mColour = 0;
    uint32_t mViewerSurfaceHash = 0;
    float mTransparency = 0.0f;
    uint32_t mRumbleType = 0;
    bool bDrivable = false;
    bool bCollidable = false;
    bool bReset = false;
    bool bWater = false; // never set from the file
    bool bSlowSpeedDrivable = false;
    float fRestitution = 0.0f;
    float fSpeed = 0.0f;      // 0 < value <= 1
    float fDriftSpeed = 0.0f; // 0 < value <= 1
    float fBumpiness = 0.0f;
    float fSink = 0.0f;
    float fGrip = 0.0f;
    float fSecondPhaseGrip = 0.0f; // negative: the vehicle uses fGrip
    uint32_t uiPolyCount = 0;
    bool bPermitted = false;
    VornAVLTree_TreeHook<SurfaceType> m_treeHook;

    struct TreeHook {
        static VornAVLTree_TreeHook<SurfaceType>& Hook(SurfaceType* e) { return e->m_treeHook; }
        static uint32_t Key(const SurfaceType* e) { return e->mNameHash; }
    };
};

inline constexpr uint32_t kMaxSurfaceTypes = 256;

// The table, filled in file order; the tree holds the first record of each
// name hash.
extern SurfaceType g_surfaceTypes[kMaxSurfaceTypes];
extern uint32_t g_numSurfaceTypes;
extern VornAVLTree<uint32_t, SurfaceType, SurfaceType::TreeHook> g_surfaceTypesLookup;

// The record of that name hash, or null.
SurfaceType* LookupSurface(uint32_t nameHash);
// Whether a used surface has the particle group as its light, medium or
// heavy effect.
bool STP_GetSurfaceFXUsed(uint32_t particleGroupHash);
// Whether a used surface has the particle group as its collision effect.
bool STP_GetWorldFXUsed(uint32_t particleGroupHash);
// Clears every filled record's used mark.
void STP_ClearUsedSurfaceTypes();

// Empties the table: every record as constructed, none filled, the tree
// empty. The table is filled once per run; tests and the fuzzer start over.
void ResetSurfaceTypes();
