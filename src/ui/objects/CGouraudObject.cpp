/*
 * Binds a gouraud record to its key frames, scissor and pointer area, and draws it from its
 * current key-frame state. The constructor binds everything once and resets the object;
 * FixupPointers renews the scissor and pointer area.
 */
#include "ui/objects/CGouraudObject.h"

#include "ui/objects/ObjectManager.h"
#include "ui/viff/ViffRenderer.h"

CGouraudObject::CGouraudObject(const Viff::Object::TableEntry* entry)
    : CKeyedObject(entry), m_pGouraudObjectData(reinterpret_cast<Viff::Object::GouraudObject*>(entry->index.get()))
{
    Viff::Object::GouraudObject& data = *m_pGouraudObjectData;
    BindKeyFrames(data.keyframe_hash, data.keyframe_ptr, sizeof(Viff::KeyFrame::GouraudKeyFrameData));
    BindScissor(data.scissor_hash, data.scissor_ptr);
    data.pointerarea_ptr = ToArenaAddress(g_object_manager.GetPointerAreaObject(data.pointerarea_hash));
    ResetObject(false);
}

void CGouraudObject::FixupPointers()
{
    Viff::Object::GouraudObject& data = *m_pGouraudObjectData;
    // A zero hash names no scissor, so the present binding is left alone.
    if (data.scissor_hash != 0)
        m_pScissorObject = BindScissor(data.scissor_hash, data.scissor_ptr);
    if (data.pointerarea_hash != 0)
        BindPointerArea(data.pointerarea_hash, data.pointerarea_ptr);
}

bool CGouraudObject::Render()
{
    if (!IsDrawable())
        return false;
    // The parent is passed along and may be null.
    ViffRenderer::RenderKeyframeGouraud(m_GouraudKeyFrameState, m_pParentPtr, this);
    return true;
}
