/*
 * Sets up a clip rectangle from its file record: binds its key frames, then resets the object's
 * state.
 */
#include "ui/objects/CScissorObject.h"

CScissorObject::CScissorObject(const Viff::Object::TableEntry* entry)
    : CObjectEntry(entry), m_p_scissor_data(reinterpret_cast<Viff::Object::ScissorObject*>(entry->index.get()))
{
    BindKeyFrames(m_p_scissor_data->keyframe_hash, m_p_scissor_data->keyframe_ptr,
                  sizeof(Viff::KeyFrame::KeyFrameData));
    ResetObject(false);
}
