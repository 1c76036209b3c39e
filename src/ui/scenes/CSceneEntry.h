#pragma once

#include <cstdint>

#include "foundation/BigEndian.h"
#include "foundation/VornAVLTree.h"

struct ViffLoadSet;
class CObjectEntry;

// The "SCNE" chunk: scenes, big-endian, used in place.
//
//   0   u32 count
//   4   count x TableEntry (24 bytes), in any order
//   ... the arrays of top-level object hashes the entries point at
namespace Viff::Scene {

struct TableEntry {
    BEU32 hash;
    BEU32 num_objects;
    BEU32 widescreen_flag; // screen fitting, 0 to 5
    BEArenaPtr<BEU32> index; // num_objects object hashes, in creation order (relocated)
    BEFloat width; // authoring screen size
    BEFloat height;
};
static_assert(sizeof(TableEntry) == 24);

} // namespace Viff::Scene

// One registered scene. Creating it makes its objects in one buffer of its
// own, fitted to the current render list; killing it destroys them.
class CSceneEntry {
public:
    struct SObject {
        const BEU32* pObjectHash; // in the chunk
        CObjectEntry* pObject;    // the live object, or null
    };

    // From one entry of a "SCNE" payload; the current load set owns it.
    explicit CSceneEntry(const char* entry);
    ~CSceneEntry();
    CSceneEntry(const CSceneEntry&) = delete;
    CSceneEntry& operator=(const CSceneEntry&) = delete;

    void CreateScene();
    void KillScene();
    void SetSceneActive(bool visible);
    bool ShowScene();
    bool HideScene();
    // The string of that hash in the text tables of the scene's file set.
    const char* GetTextString(uint32_t hash) const;
    // The screen mapping against the current render list, by the entry's
    // widescreen_flag; any flag above 5 leaves it as it was.
    void CalculateWidescreenSettings();

    struct TreeHook {
        static VornAVLTree_TreeHook<CSceneEntry>& Hook(CSceneEntry* e) { return e->m_VornAVLTreeHook_TreeHook; }
        static uint32_t Key(const CSceneEntry* e) { return e->m_SceneHash; }
    };

    VornAVLTree_TreeHook<CSceneEntry> m_VornAVLTreeHook_TreeHook;
    char* m_prgSceneBuffer = nullptr;
    uint32_t m_iSceneBufferSize = 0;
    const Viff::Scene::TableEntry* m_pSceneData;
    uint32_t m_SceneHash;
    const BEU32* m_pNumObjects;
    SObject* m_prgObjects = nullptr;
    bool m_bIsSceneActive = false;
    bool m_bIsPaused = false;
    ViffLoadSet* m_pLoadSet;
    float m_ToolScreenWidth = 0.0f;
    float m_ToolScreenHeight = 0.0f;
    float m_PostScaleX = 0.0f;
    float m_PostScaleY = 0.0f;
    float m_PostOffsetX = 0.0f;
    float m_PostOffsetY = 0.0f;
    float m_PixelClipMinX = 0.0f;
    float m_PixelClipMinY = 0.0f;
    float m_PixelClipMaxX = 0.0f;
    float m_PixelClipMaxY = 0.0f;
};
