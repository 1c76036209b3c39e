#pragma once

#include <cstdint>

#include "ui/objects/CObjectEntry.h"

namespace Viff::Object {

struct PointerAreaObject {
    BEU32 keyframe_hash;
    BEU32 keyframe_ptr; // run time
    BEI32 layer;
    BEFloat anchor_x;
    BEFloat anchor_y;
};
static_assert(sizeof(PointerAreaObject) == 20);

} // namespace Viff::Object

// A hit-test area ("PNTR"): never drawn; answers whether a point of the
// default render list's window lies inside the bounding box of its corners.
class CPointerAreaObject : public CObjectEntry {
public:
    explicit CPointerAreaObject(const Viff::Object::TableEntry* entry);

    bool Render() override { return true; }
    const void* GetData() const override { return m_pPointerAreaObjectData; }
    int GetLayer() const override { return m_pPointerAreaObjectData->layer; }
    void StoreLayer(int layer) override { m_pPointerAreaObjectData->layer = layer; }
    uint32_t GetObjectSize() override { return ObjectBufferSize<CPointerAreaObject>(); }

    // The corners are recomputed while the area is visible and on; a hidden
    // area answers for its last ones, and one never computed for none.
    bool IsPointWithinPointerArea(int x, int y);

    VrnVector4 vertices[4]{}; // the last computed corners, tool pixels
    bool m_bHasVertices = false;
    Viff::Object::PointerAreaObject* m_pPointerAreaObjectData;
};
