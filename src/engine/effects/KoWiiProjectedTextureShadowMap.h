#pragma once

#include <cstdint>

#include "engine/tree/KoPrimCollector.h"
#include "foundation/maths/Aabb.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"
#include "platform/MTX.h"
#include "platform/gx/GX.h"
#include "resources/formats/CollisionMeshImage.h"

class KoRenderTarget;
struct KoRenderTextureResource;

// A set of triangle indices kept as a binary search tree in a fixed pool,
// so that a triangle reached through several octree nodes is held once.
class ProjUniqueIndexList {
public:
    static constexpr int kCapacity = 512;

    struct Index {
        int m_value;
        int m_less;    // pool index of the smaller child, -1 for none
        int m_greater; // pool index of the greater child, -1 for none
    };

    void Reset() { m_numIndices = 0; }
    // False when the value was held already or the pool is full.
    bool Insert(int value);
    int Size() const { return m_numIndices; }
    int Get(int n) const { return m_indexPool[n].m_value; }

    Index m_indexPool[kCapacity];
    int m_numIndices = 0;
};

struct TextureProjectionBounds {
    float m_fRadius;
    float m_fRadius2;
    float m_fProjectionRadius;  // 3 x radius
    float m_fProjectionRadius2; // its square

    void Set(float radius)
    {
        m_fRadius = radius;
        m_fRadius2 = radius * radius;
        m_fProjectionRadius = 3.0f * radius;
        m_fProjectionRadius2 = m_fProjectionRadius * m_fProjectionRadius;
    }
};

// Refuses everything: current while shadow casters are drawn, so that none
// of their primitives is diverted into the bloom or refraction collectors.
class ProjectedShadowPrimCollector : public IPrimCollector {
public:
    ProjectedShadowPrimCollector() : IPrimCollector(1) {}

    bool AcceptPrimitive(KoRenderPrimitive* const, const KoMatrix44* const) override { return false; }
    bool AcceptPrimitive(KoEmitterInstance* const, const KoMatrix44* const) override { return false; }
    bool AcceptCallback(KoRenderCallback&, const KoMatrix44* const) override { return false; }
    void Clear() override {}
};

// One soft shadow: casters drawn white into a small texture seen from the
// shadow light (orthographic), then the texture projected onto the collision
// triangles under it, subtracted from the track.
class KoWiiProjectedTextureShadowMap {
public:
    using MeshHeader = Viff::CollisionData::CollisionMeshHeader_V1_1;

    // The distance (corrected for the field of view) at which a projected
    // shadow has faded out.
    static constexpr float kFadeDistance = 110.0f;

    KoWiiProjectedTextureShadowMap();
    ~KoWiiProjectedTextureShadowMap();
    KoWiiProjectedTextureShadowMap(const KoWiiProjectedTextureShadowMap&) = delete;
    KoWiiProjectedTextureShadowMap& operator=(const KoWiiProjectedTextureShadowMap&) = delete;

    // A map of width x height texels, or half of each rendered at full size
    // and box-filtered when bMip.
    void Initialise(GXTexFmt fmt, unsigned int uWidth, unsigned int uHeight, bool bMip);

    // Prepares drawing the casters around `pTarget`: the texture's memory for
    // this frame, the target set, the shadow camera. False when no memory can
    // be had: the map is then neither drawn into nor copied to, and
    // RenderSetDown must not follow.
    bool RenderSetUp(KoVector3* pTarget, float fSceneRadius, KoVector4* pShadoLightDirn, GXColor* pShadowLightColor);
    void RenderSetDown();

    void RenderProjector(const MeshHeader* pMesh, KoVector4* pShadowLightDirn, GXColor* pColour);
    void FindUniqueTrianglesInVolume(const MeshHeader* pMesh, const Aabb& volume, KoVector3* pShadowLightDirn);

    static void SetupGXForRenderProjector();
    static void ResetGXAfterRenderProjector();

    bool m_DoneTriangleList = false;
    ProjUniqueIndexList m_triangleIndices;
    int m_iMapID = -1;
    KoRenderTarget* m_pRenderTarget = nullptr;
    KoRenderTextureResource* m_pTextureResource = nullptr;
    uint32_t m_uTempAllocInstance = 0;
    KoVector3 m_TargetPos{0.0f, 0.0f, 0.0f};
    TextureProjectionBounds m_SceneExtents;
    KoVector3 m_oldKoCameraPos{0.0f, 0.0f, 0.0f};
    Mtx m_ShadowProjectionMatrix = {};
};

// The distance d' the shadow passes compare: the distance grown by a wider
// field of view than the default 60 degrees (1.0472 radians).
float KoShadowViewDistance(float distance, float fov);
