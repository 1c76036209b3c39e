/*
 * Declares an object that is never drawn but whose key frames still give it a position, together
 * with the payload that names its key frames and holds its layer.
 */
#pragma once

#include <cstdint>

#include "ui/objects/CObjectEntry.h"

namespace Viff::Object {

struct HelperObject {
    BEU32 keyframe_hash;
    BEU32 pointerarea_hash;
    BEU32 keyframe_ptr; // run time
    BEU32 pointerarea_ptr;
    BEI32 layer;
    BEFloat anchor_x;
    BEFloat anchor_y;
};
// The constructor lays this struct straight over the definition's payload, so size and field order
// must match the data.
static_assert(sizeof(HelperObject) == 28);

} // namespace Viff::Object

// An invisible marker ("HELP"): a key-frame-animated place game code reads.
class CMarkerObject : public CObjectEntry {
public:
    explicit CMarkerObject(const Viff::Object::TableEntry* entry);

    bool Render() override { return true; }
    const void* GetData() const override { return m_pMarkerObjectData; }
    int GetLayer() const override { return m_pMarkerObjectData->layer; }
    void StoreLayer(int layer) override { m_pMarkerObjectData->layer = layer; }
    uint32_t GetObjectSize() override { return ObjectBufferSize<CMarkerObject>(); }

    Viff::Object::HelperObject* m_pMarkerObjectData;
};
