#pragma once

#include <cstdint>

#include "ui/objects/CObjectEntry.h"

namespace Viff::Object {

struct ScissorObject {
    BEU32 keyframe_hash;
    BEU32 keyframe_ptr; // run time
    BEFloat AnchorX;
    BEFloat AnchorY;
};
static_assert(sizeof(ScissorObject) == 16);

} // namespace Viff::Object

// A clip rectangle ("SCIS") other objects name: never drawn, on layer 0.
// Its key frames' scale values are the rectangle's size, not factors.
class CScissorObject : public CObjectEntry {
public:
    explicit CScissorObject(const Viff::Object::TableEntry* entry);

    bool Render() override { return false; }
    const void* GetData() const override { return m_p_scissor_data; }
    int GetLayer() const override { return 0; }
    void StoreLayer(int) override {}
    uint32_t GetObjectSize() override { return ObjectBufferSize<CScissorObject>(); }

    Viff::Object::ScissorObject* m_p_scissor_data;
};
