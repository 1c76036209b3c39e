#pragma once

#include <cstdint>

#include "ui/objects/CObjectEntry.h"

class WiiTextureEntry;

namespace Viff::Object {

struct TextureObject {
    BEU32 texture_hash;
    BEU32 textureeffect_hash; // resolved, not drawn
    BEU32 keyframe_hash;
    BEU32 pointerarea_hash;
    BEU32 scissor_hash;
    BEArenaPtr<WiiTextureEntry> texture_ptr; // run time
    BEArenaPtr<WiiTextureEntry> textureeffect_ptr;
    BEU32 keyframe_ptr;
    BEU32 pointerarea_ptr;
    BEArenaPtr<CScissorObject> scissor_ptr;
    BEU32 is_bilinear;
    BEI32 blend_type; // 0 alpha, 1 additive, 2 subtractive
    BEI32 layer;
    BEFloat anchor_x;
    BEFloat anchor_y;
};
static_assert(sizeof(TextureObject) == 60);

} // namespace Viff::Object

// A textured quad ("TXTR"): the used part of one texture of its file set,
// stretched over its key-frame box.
class CTextureObject : public CObjectEntry {
public:
    explicit CTextureObject(const Viff::Object::TableEntry* entry);

    bool Render() override;
    const void* GetData() const override { return ptextureobjectdata; }
    int GetLayer() const override { return ptextureobjectdata->layer; }
    void StoreLayer(int layer) override { ptextureobjectdata->layer = layer; }
    uint32_t GetObjectSize() override { return ObjectBufferSize<CTextureObject>(); }
    float GetObjectWidth() override;
    float GetObjectHeight() override;
    void FixupPointers() override;

    // The texture of that hash in the object's own file set, or in `set`;
    // a hash without a texture keeps the old one. True either way.
    bool SetNewTexture(uint32_t hash);
    bool SetNewTexture(uint32_t hash, const ViffLoadSet* set);
    // A texture entry built by the caller (the hash stays); false for null.
    bool SetNewTexture(void* entry);

    Viff::Object::TextureObject* ptextureobjectdata;
};
