/*
 * Binds a message box's stored record to its run-time parts and draws it. The constructor resolves
 * the key frames and pointer area and keeps the load set, which FixupPointers later uses to look
 * up the nine textures. Render returns false, drawing nothing, when the box or its parent is off
 * or fully transparent.
 */
#include "ui/CMessageBox.h"

#include "ui/objects/CGroupObject.h"
#include "ui/viff/ViffLoadSet.h"
#include "ui/viff/ViffRenderer.h"

CMessageBox::CMessageBox(const Viff::Object::TableEntry* entry)
    : CObjectEntry(entry), m_pMessageBoxData(reinterpret_cast<Viff::Object::MessageBoxObject*>(entry->index.get()))
{
    Viff::Object::MessageBoxObject& data = *m_pMessageBoxData;
    BindKeyFrames(data.keyframe_hash, data.keyframe_pointer, sizeof(Viff::KeyFrame::KeyFrameData));
    BindPointerArea(data.pointerarea_hash, data.pointerarea_ptr);
    m_pLoadSet = DefinitionSet();
}

void CMessageBox::FixupPointers()
{
    Viff::Object::MessageBoxObject& data = *m_pMessageBoxData;
    if (data.scissor_hash != 0)
        BindScissor(data.scissor_hash, data.scissor_ptr);
    if (data.pointerarea_hash != 0)
        BindPointerArea(data.pointerarea_hash, data.pointerarea_ptr);
    // Without a load set all nine pointers become null, so none keeps its earlier value.
    for (int i = 0; i < 9; ++i)
        data.texture_pointers[i] =
            m_pLoadSet != nullptr ? m_pLoadSet->m_TextureManager.GetTexture(data.texture_hashes[i]) : nullptr;
}

bool CMessageBox::Render()
{
    if (!m_bIsVisible || m_bIsOn == 0)
        return false;
    const uint32_t alpha = m_KeyFrameState.KeyframeData.a;
    if (m_pParentPtr != nullptr) {
        const Viff::KeyFrame::KeyFrameData& parent = m_pParentPtr->m_KeyFrameState.KeyframeData;
        // The product is zero when either alpha is, so a box at 255 under a parent at 0 is
        // skipped.
        if (uint32_t{parent.a} * alpha == 0 || parent.is_on == 0)
            return false;
    } else if (alpha == 0) {
        return false;
    }
    ViffRenderer::RenderKeyframeMessageBox(m_KeyFrameState.KeyframeData, m_pParentPtr, this);
    return true;
}
