#include "ui/CMessageBox.h"

#include "ui/objects/CGroupObject.h"
#include "ui/viff/ViffRenderer.h"

CMessageBox::CMessageBox(const Viff::Object::TableEntry* entry)
    : CObjectEntry(entry), m_pMessageBoxData(reinterpret_cast<Viff::Object::MessageBoxObject*>(entry->index.get()))
{
    Viff::Object::MessageBoxObject& data = *m_pMessageBoxData;
    BindKeyFrames(data.keyframe_hash, data.keyframe_pointer, sizeof(Viff::KeyFrame::KeyFrameData));
    BindPointerArea(data.pointerarea_hash, data.pointerarea_ptr);
}

void CMessageBox::FixupPointers()
{
    Viff::Object::MessageBoxObject& data = *m_pMessageBoxData;
    if (data.scissor_hash != 0)
        BindScissor(data.scissor_hash, data.scissor_ptr);
    if (data.pointerarea_hash != 0)
        BindPointerArea(data.pointerarea_hash, data.pointerarea_ptr);
}

bool CMessageBox::Render()
{
    if (!m_bIsVisible || m_bIsOn == 0)
        return false;
    const uint32_t alpha = m_KeyFrameState.KeyframeData.a;
    if (m_pParentPtr != nullptr) {
        const Viff::KeyFrame::KeyFrameData& parent = m_pParentPtr->m_KeyFrameState.KeyframeData;
        if (uint32_t{parent.a} * alpha == 0 || parent.is_on == 0)
            return false;
    } else if (alpha == 0) {
        return false;
    }
    ViffRenderer::RenderKeyframeMessageBox(m_KeyFrameState.KeyframeData, m_pParentPtr, m_pMessageBoxData);
    return true;
}
