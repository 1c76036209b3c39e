/*
 * Builds and destroys the live objects of one scene and fits its authoring screen to the current
 * render list. CreateScene adds up the object sizes, allocates one buffer, has the object manager
 * fill it and then links the objects in a second pass; KillScene undoes this and frees the buffer.
 * The object pointers stored on the way are what ShowScene and HideScene walk, while
 * SetSceneActive looks the objects up again. The render list must be selected before CreateScene
 * runs, which SceneManager::CreateScene does.
 */
#include "ui/scenes/CSceneEntry.h"

#include <algorithm>

#include "foundation/memory/debug/MemoryLibDebug.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffLoadSet.h"

// The entry is read in place, so the payload must outlive this object. m_pSceneData is declared
// before the members initialised through it, and that order has to stay.
CSceneEntry::CSceneEntry(const char* entry)
    : m_pSceneData(reinterpret_cast<const Viff::Scene::TableEntry*>(entry)), m_SceneHash(m_pSceneData->hash),
      m_pNumObjects(&m_pSceneData->num_objects), m_pLoadSet(g_viff_current_loadset)
{
    const uint32_t count = *m_pNumObjects;
    if (count > 0) {
        m_prgObjects = new SObject[count];
        const BEU32* hashes = m_pSceneData->index;
        for (uint32_t i = 0; i < count; ++i)
            m_prgObjects[i] = SObject{&hashes[i], nullptr};
    }
}

CSceneEntry::~CSceneEntry()
{
    // Frees memory without destroying objects, so KillScene has to come first for a created scene.
    delete[] m_prgObjects;
    delete[] m_prgSceneBuffer;
}

void CSceneEntry::CreateScene()
{
    if (m_bIsSceneActive)
        return;
    m_bIsSceneActive = true;
    CalculateWidescreenSettings();
    const uint32_t count = *m_pNumObjects;
    uint32_t size = 0;
    // The sum must cover what the creation loop below takes, hence the same hashes and load set in
    // both.
    for (uint32_t i = 0; i < count; ++i)
        size += g_object_manager.GetObjectSize(*m_prgObjects[i].pObjectHash, m_pLoadSet);
    m_iSceneBufferSize = size;
    {
        MemoryLibDebug::PushDebugAnnotation("CSceneEntry::AllocateBuffer");
        // The extra 16 bytes cover the first object's alignment.
        m_prgSceneBuffer = new char[m_iSceneBufferSize + 16];
        MemoryLibDebug::PopDebugAnnotation();
    }
    g_object_manager.SetBuffer(m_prgSceneBuffer, m_iSceneBufferSize + 16);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t hash = *m_prgObjects[i].pObjectHash;
        g_object_manager.CreateObject(hash, m_pLoadSet, false);
        m_prgObjects[i].pObject = g_object_manager.GetSmObject(hash);
    }
    // Detaches the buffer so that later creations are not placed in this scene's memory.
    g_object_manager.SetBuffer(nullptr, 0);
    if (VrnToolRenderList* list = g_scene_manager.CurrentRenderList(); list != nullptr) {
        list->Sort(kQUEUE_FRONT);
        list->Sort(kQUEUE_BACK);
    }
    // A separate pass, so that the first object's fix-up runs when the last object exists too.
    for (uint32_t i = 0; i < count; ++i) {
        if (CObjectEntry* object = m_prgObjects[i].pObject; object != nullptr) {
            object->SetScene(this);
            object->FixupPointers();
            object->UpdateRenderProperties();
        }
    }
}

void CSceneEntry::KillScene()
{
    if (!m_bIsSceneActive)
        return;
    m_bIsSceneActive = false;
    for (uint32_t i = 0; i < *m_pNumObjects; ++i) {
        g_object_manager.KillObject(*m_prgObjects[i].pObjectHash);
        m_prgObjects[i].pObject = nullptr;
    }
    // Whatever the objects' graph was, nothing may outlive the buffer.
    g_object_manager.KillObjectsIn(m_prgSceneBuffer, m_iSceneBufferSize + 16);
    delete[] m_prgSceneBuffer;
    // Null here keeps the destructor from freeing the buffer twice.
    m_prgSceneBuffer = nullptr;
}

// Stores fresh pointers, null for a missing object. It leaves m_bIsSceneActive alone, which
// records creation and not visibility.
void CSceneEntry::SetSceneActive(bool visible)
{
    for (uint32_t i = 0; i < *m_pNumObjects; ++i) {
        CObjectEntry* object = g_object_manager.GetSmObject(*m_prgObjects[i].pObjectHash);
        m_prgObjects[i].pObject = object;
        if (object == nullptr)
            continue;
        if (visible)
            object->ShowObject();
        else
            object->HideObject();
    }
}

// Before creation the stored pointers are null, so nothing is activated and the result is still
// true.
bool CSceneEntry::ShowScene()
{
    for (uint32_t i = 0; i < *m_pNumObjects; ++i) {
        if (CObjectEntry* object = m_prgObjects[i].pObject; object != nullptr)
            object->ActivateObject();
    }
    return true;
}

bool CSceneEntry::HideScene()
{
    for (uint32_t i = 0; i < *m_pNumObjects; ++i) {
        if (CObjectEntry* object = m_prgObjects[i].pObject; object != nullptr)
            object->DeactivateObject();
    }
    return true;
}

const char* CSceneEntry::GetTextString(uint32_t hash) const
{
    return m_pLoadSet != nullptr ? m_pLoadSet->m_TextManager.GetString(hash) : nullptr;
}

void CSceneEntry::CalculateWidescreenSettings()
{
    const VrnToolRenderList* list = g_scene_manager.CurrentRenderList();
    if (list == nullptr)
        return;
    const float W = list->m_fWindowWidth;
    const float H = list->m_fWindowHeight;
    const float VW = list->m_fVirtualWidth;
    const float VH = list->m_fVirtualHeight;
    const float O = list->m_fVOverscan;
    const float TW = m_pSceneData->width;
    const float TH = m_pSceneData->height;
    m_ToolScreenWidth = TW;
    m_ToolScreenHeight = TH;
    switch (m_pSceneData->widescreen_flag) {
    case 0: { // fit the width, letterboxed
        const float s = VW / TW;
        m_PostScaleX = s * W / VW;
        m_PostScaleY = s * H / VH;
        m_PostOffsetX = 0.0f;
        // Authoring 640x360 in a 1280x1024 window of equal virtual size scales by 2, giving an
        // offset of 152 and a clip from 152 to 872.
        m_PostOffsetY = 0.5f * (H - TH * m_PostScaleY);
        m_PixelClipMinX = 0.0f;
        m_PixelClipMinY = std::max(0.0f, m_PostOffsetY);
        m_PixelClipMaxX = W;
        m_PixelClipMaxY = std::min(H, H - m_PostOffsetY);
        break;
    }
    case 1:   // fit the height with the overscan, pillarboxed
    case 5: { // the same, unclipped
        // Authoring 640x480 at 1280x720 with an overscan of 48 gives s = 1.6, an X offset of 128
        // and a Y offset of -24.
        const float s = (VH + O) / TH;
        m_PostScaleX = s * W / VW;
        m_PostScaleY = s * H / VH;
        m_PostOffsetX = 0.5f * (W - TW * m_PostScaleX);
        m_PostOffsetY = -0.5f * O;
        const bool clip = m_pSceneData->widescreen_flag == 1;
        m_PixelClipMinX = clip ? std::max(0.0f, m_PostOffsetX) : 0.0f;
        m_PixelClipMinY = 0.0f;
        m_PixelClipMaxX = clip ? std::min(W, W - m_PostOffsetX) : W;
        m_PixelClipMaxY = H;
        break;
    }
    case 2:
    case 4: // stretched
        m_PostScaleX = (VW / TW) * (W / VW);
        m_PostScaleY = ((VH + O) / TH) * (H / VH);
        m_PostOffsetX = 0.0f;
        m_PostOffsetY = -0.5f * O;
        m_PixelClipMinX = m_PixelClipMinY = 0.0f;
        m_PixelClipMaxX = W;
        m_PixelClipMaxY = H;
        break;
    case 3: { // fit the width, height corrected for the overscan
        const float s = VW / TW;
        m_PostScaleX = s * W / VW;
        // With VH = H = 720, O = 72 and s = 2, the Y scale is about 2.22.
        m_PostScaleY = s * H / (VH - O);
        m_PostOffsetX = 0.0f;
        m_PostOffsetY = 0.5f * (H - TH * m_PostScaleY);
        m_PixelClipMinX = m_PixelClipMinY = 0.0f;
        m_PixelClipMaxX = W;
        m_PixelClipMaxY = H;
        break;
    }
    // Scales, offsets and clip keep their values, but the tool screen size is already updated.
    default:
        break;
    }
}
