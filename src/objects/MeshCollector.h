#pragma once

#include "engine/tree/KoCallBacks.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"

class KoRenderInstance;

// The world-space bounds of a model's primitives, measured on their oriented
// boxes (the vertices are never read). Both start empty: minimum at +FLT_MAX,
// maximum at -FLT_MAX, so a model without primitives leaves min above max.

// Widens its bounds by the eight corners of each primitive's box, placed by
// the box's transform and then by `m_pWorldMatrix`.
class PrimCollector : public IPrimitiveCallBack {
public:
    explicit PrimCollector(const KoMatrix44* worldMatrix);
    bool Apply(KoRenderPrimitive* primitive) override;

    KoVector3 m_vMin;
    KoVector3 m_vMax;
    const KoMatrix44* m_pWorldMatrix;
};

// Visited by KoRenderTree::ForAllMeshes: measures each mesh's primitives
// under the instance's world matrix of the branch being walked.
class MeshCollector : public IMeshCallBack {
public:
    explicit MeshCollector(const KoRenderInstance* instance);
    bool Apply(KoRenderMesh* mesh) override;

    // Whether any primitive was measured.
    bool HasBounds() const { return mMin.AllLessThanEqual(mMax); }

    KoVector3 mMin;
    KoVector3 mMax;
    const KoRenderInstance* m_pInst;
};
