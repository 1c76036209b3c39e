/*
 * Draws a rectangle through a game callback. The constructor binds the record and finds the
 * callback by objectID, so the callback must be registered before the object is made. Render fills
 * m_positionData with screen corners, texture coordinates and colours, then passes the object to
 * the renderer.
 */
#include "ui/objects/CCallbackObject.h"

#include "ui/objects/CGroupObject.h"
#include "ui/scenes/CSceneEntry.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffRenderer.h"

CCallbackObject::CCallbackObject(const Viff::Object::TableEntry* entry)
    : CKeyedObject(entry), m_pCustomObjectData(reinterpret_cast<Viff::Object::CustomObject*>(entry->index.get()))
{
    Viff::Object::CustomObject& data = *m_pCustomObjectData;
    BindKeyFrames(data.keyframe_hash, data.keyframe_ptr, sizeof(Viff::KeyFrame::GouraudKeyFrameData));
    BindScissor(data.scissor_hash, data.scissor_ptr);
    m_pCallback = g_scene_manager.m_callbackTree.Find(data.objectID);
    ResetObject(true);
}

void CCallbackObject::FixupPointers()
{
    Viff::Object::CustomObject& data = *m_pCustomObjectData;
    if (data.scissor_hash != 0)
        m_pScissorObject = BindScissor(data.scissor_hash, data.scissor_ptr);
}

bool CCallbackObject::Render()
{
    if (!IsDrawable() || m_pScene == nullptr)
        return false;
    const Viff::KeyFrame::GouraudKeyFrameData& kf = m_GouraudKeyFrameState;
    VrnVector4 corners[4];
    ViffRenderer::TransformedBox(corners, kf, kf.scale_x, kf.scale_y, m_pKeyFrameEntry, m_pCustomObjectData->anchor_x,
                                 m_pCustomObjectData->anchor_y, *m_pScene, m_pParentPtr);
    // The corners run round the rectangle: (0,0), (1,0), (1,1), (0,1).
    constexpr float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    constexpr float kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        CVornToolCallbackClass::Vert& v = m_positionData.verts[i];
        // The scene's scale applies before its offset: 100 with scale 2 and offset 10 gives 210.
        v.x = corners[i].x * m_pScene->m_PostScaleX + m_pScene->m_PostOffsetX;
        v.y = corners[i].y * m_pScene->m_PostScaleY + m_pScene->m_PostOffsetY;
        v.z = 1.0f;
        v.u = kU[i];
        v.v = kV[i];
        float* colour[4] = {&v.r, &v.g, &v.b, &v.a};
        for (int c = 0; c < 4; ++c) {
            *colour[c] = static_cast<float>(uint8_t{kf.rgba_data[4 * ViffRenderer::kCornerColour[i] + c]});
            // Colours stay in the 0 to 255 range, so the product is divided by 255: 128 under a
            // parent's 128 gives about 64. Only the immediate parent's key colour counts here.
            if (m_pParentPtr != nullptr) {
                const Viff::KeyFrame::KeyFrameData& p = m_pParentPtr->m_KeyFrameState.KeyframeData;
                const uint8_t parent[4] = {p.r, p.g, p.b, p.a};
                *colour[c] = *colour[c] * static_cast<float>(parent[c]) / 255.0f;
            }
        }
    }
    ViffRenderer::RenderKeyframeCallback(this);
    return true;
}
