#pragma once

#include <cstdint>

#include "ui/objects/CObjectEntry.h"

namespace Viff::Object {

struct MessageBoxObject {
    BEU32 keyframe_hash;
    BEU32 pointerarea_hash;
    BEU32 keyframe_pointer; // run time
    BEU32 pointerarea_ptr;
    BigEndian<int16_t> x, y, w, h; // not read
    BEU32 texture_hashes[9];        // not resolved
    BEU32 scissor_hash;
    BEU32 texture_pointers[9]; // not written
    BEArenaPtr<CScissorObject> scissor_ptr;
    BEI32 layer;
};
static_assert(sizeof(MessageBoxObject) == 108);

} // namespace Viff::Object

// A message box ("MSGB"): it takes part in drawing as the others do, but
// this platform draws nothing for it.
class CMessageBox : public CObjectEntry {
public:
    explicit CMessageBox(const Viff::Object::TableEntry* entry);

    bool Render() override;
    const void* GetData() const override { return m_pMessageBoxData; }
    int GetLayer() const override { return m_pMessageBoxData->layer; }
    void StoreLayer(int layer) override { m_pMessageBoxData->layer = layer; }
    uint32_t GetObjectSize() override { return ObjectBufferSize<CMessageBox>(); }
    void FixupPointers() override;

    Viff::Object::MessageBoxObject* m_pMessageBoxData;
};
