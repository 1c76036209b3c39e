/*
 * Answers pointer hit tests for an area placed by key frames. Each test first refreshes the four
 * corners if the area is showing, then scales the window point to tool pixels and compares it with
 * the corners' bounding box. The corners persist between calls, so a hidden area can still be hit
 * where it last stood.
 */
#include "ui/objects/CPointerAreaObject.h"

#include <algorithm>

#include "ui/objects/CGroupObject.h"
#include "ui/scenes/CSceneEntry.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffRenderer.h"

CPointerAreaObject::CPointerAreaObject(const Viff::Object::TableEntry* entry)
    : CObjectEntry(entry),
      m_pPointerAreaObjectData(reinterpret_cast<Viff::Object::PointerAreaObject*>(entry->index.get()))
{
    BindKeyFrames(m_pPointerAreaObjectData->keyframe_hash, m_pPointerAreaObjectData->keyframe_ptr,
                  sizeof(Viff::KeyFrame::KeyFrameData));
    ResetObject(true);
}

bool CPointerAreaObject::IsPointWithinPointerArea(int x, int y)
{
    // A hidden parent group rules out a hit at once, stored corners included.
    if (m_pParentPtr != nullptr && !m_pParentPtr->m_bIsVisible)
        return false;
    if (m_bIsVisible && m_bIsOn != 0) {
        // With a parent, the group's key state decides is_on and the area's own is not consulted.
        const CObjectEntry* keyOwner = m_pParentPtr != nullptr ? static_cast<const CObjectEntry*>(m_pParentPtr) : this;
        if (keyOwner->m_KeyFrameState.KeyframeData.is_on == 0)
            return false;
        if (m_pScene != nullptr) {
            const Viff::KeyFrame::KeyFrameData& kf = m_KeyFrameState.KeyframeData;
            ViffRenderer::TransformedBox(vertices, kf, kf.scale_x, kf.scale_y, m_pKeyFrameEntry,
                                         m_pPointerAreaObjectData->anchor_x, m_pPointerAreaObjectData->anchor_y,
                                         *m_pScene, m_pParentPtr);
            m_bHasVertices = true;
        }
    }
    if (!m_bHasVertices || m_pScene == nullptr)
        return false;
    const VrnToolRenderList& window = g_scene_manager.m_RenderList;
    // Window to tool pixels: x 400 in a window 800 wide, on a tool screen 640 wide, gives 320.
    const float px = static_cast<float>(x) / window.m_fWindowWidth * m_pScene->m_ToolScreenWidth;
    const float py = static_cast<float>(y) / window.m_fWindowHeight * m_pScene->m_ToolScreenHeight;
    float minX = 20000.0f;
    float minY = 20000.0f;
    float maxX = -20000.0f;
    float maxY = -20000.0f;
    for (const VrnVector4& v : vertices) {
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    // Strict comparisons: a point on the edge misses, and a box without width or height holds no
    // point.
    return minX < px && px < maxX && minY < py && py < maxY;
}
