/*
 * Declares the stored record of a four-colour quad and the object that animates and draws it. The
 * object works on the record in place: its layer is read from and written to the record, while the
 * animated state lives in the object itself.
 */
#pragma once

#include <cstdint>

#include "ui/objects/CKeyedObject.h"

namespace Viff::Object {

// Laid over the loaded bytes by a cast, so field order and widths must not change. CustomObject
// extends it and shares this beginning.
struct GouraudObject {
    BEU32 keyframe_hash;
    BEU32 pointerarea_hash;
    BEU32 scissor_hash;
    BEU32 keyframe_ptr; // run time
    BEU32 pointerarea_ptr;
    BEArenaPtr<CScissorObject> scissor_ptr;
    BEI32 blend_type;
    BEI32 layer;
    BEFloat anchor_x;
    BEFloat anchor_y;
};
// Ten fields of 4 bytes each.
static_assert(sizeof(GouraudObject) == 40);

} // namespace Viff::Object

// A quad shaded between four corner colours ("GORD"), which its key frames
// animate with the rest.
class CGouraudObject : public CKeyedObject<Viff::KeyFrame::GouraudKeyFrameData> {
public:
    explicit CGouraudObject(const Viff::Object::TableEntry* entry);

    bool Render() override;
    const void* GetData() const override { return m_pGouraudObjectData; }
    int GetLayer() const override { return m_pGouraudObjectData->layer; }
    void StoreLayer(int layer) override { m_pGouraudObjectData->layer = layer; }
    uint32_t GetObjectSize() override { return ObjectBufferSize<CGouraudObject>(); }
    void FixupPointers() override;

    Viff::KeyFrame::GouraudKeyFrameData m_GouraudKeyFrameState{};
    Viff::Object::GouraudObject* m_pGouraudObjectData;

protected:
    // Gives the base the same state that Render draws.
    Viff::KeyFrame::GouraudKeyFrameData& KeyState() override { return m_GouraudKeyFrameState; }
};
