#pragma once

#include <cstdint>

#include "ui/objects/CObjectEntry.h"

class WiiTextureEntry;

namespace Viff::Object {

struct MessageBoxObject {
    BEU32 keyframe_hash;
    BEU32 pointerarea_hash;
    BEU32 keyframe_pointer; // run time
    BEU32 pointerarea_ptr;
    BigEndian<int16_t> x, y;        // not read
    BigEndian<int16_t> w, h;        // the frame's border, tool pixels across and down
    BEU32 texture_hashes[9];        // the frame's pieces, row by row from the top left
    BEU32 scissor_hash;
    BEArenaPtr<WiiTextureEntry> texture_pointers[9]; // run time
    BEArenaPtr<CScissorObject> scissor_ptr;
    BEI32 layer;
};
static_assert(sizeof(MessageBoxObject) == 108);

} // namespace Viff::Object

// A message box ("MSGB"): a frame of nine textured pieces over its key-frame
// box, its corners and edges `w` by `h` tool pixels and its middle
// stretched between them (the texts it holds are objects of their own).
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
