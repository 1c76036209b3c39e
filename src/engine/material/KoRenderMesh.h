#pragma once

#include <cstdint>

#include "foundation/maths/KoMathsImage.h"
#include "foundation/maths/KoMatrix44.h"
#include "platform/ArenaPtr.h"

struct KoRenderPrimitive;
class IMaterialCallBack;
class IPrimitiveCallBack;
class ITextureCallBack;

// A mesh of primitives (40 bytes in the data image).
struct KoRenderMesh {
    KoVector4Image m_boundingSphere; // centre and radius
    uint32_t m_uNumPrimitives;
    ArenaPtr<ArenaPtr<KoRenderPrimitive>> m_ppPrimitives;
    uint32_t m_uNumBones;
    ArenaPtr<uint32_t> m_pBoneMatrixIndices;
    ArenaPtr<KoMatrix44Image> m_pBoneInverseMatrices;
    ArenaPtr<const char> m_pName;

    // The mesh being set up, drawn or visited; null outside.
    static KoRenderMesh* ms_pCurrentMesh;

    KoRenderPrimitive* GetPrimitive(uint32_t index) const { return m_ppPrimitives.get()[index]; }

    // Draws the primitives for the current instance at `branchMatrix`:
    // primitives outside the frustum are skipped (none after a skinned one,
    // whose vertices leave its sphere), and each is offered to the current
    // collectors, which may keep it for later.
    void Render(const KoMatrix44* const pWorldMatrices, const KoMatrix44& branchMatrix);
    void RenderShadow(const KoMatrix44* const pWorldMatrices, const KoMatrix44& branchMatrix);

    // Visitors: stop and return false at the first refusal. ForAllMaterials
    // also offers a null material; ForAllTextures skips primitives without one.
    bool ForAllPrimitives(IPrimitiveCallBack& callback);
    bool ForAllMaterials(IMaterialCallBack& callback);
    bool ForAllTextures(ITextureCallBack& callback);
    void Cleanup();
};
static_assert(sizeof(KoRenderMesh) == 40);
