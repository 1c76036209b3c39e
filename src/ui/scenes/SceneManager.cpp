/*
 * Keeps registered scenes and added render lists in trees searched by hash, and turns calls by
 * hash into work on a scene or on the object manager. A library is registered first, CreateScene
 * then builds one of its scenes under a chosen render list, and unregistering kills and frees the
 * scenes of that payload. CreateScene selects the render list through m_uCurrentRenderList for its
 * own duration, and the scene code reads it back through CurrentRenderList. Updates walk the
 * active object list, while sorting and drawing work on the render lists.
 */
#include "ui/scenes/SceneManager.h"

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "ui/objects/CGroupObject.h"
#include "ui/objects/CPointerAreaObject.h"
#include "ui/objects/CTextObject.h"
#include "ui/objects/CTextureObject.h"
#include "ui/system/FontManager.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/UiSceneServices.h"

SceneManager g_scene_manager;

namespace {

// n counts repeats after the first play; -1 is for ever.
int PlaysOf(int n) { return n == -1 ? -1 : n + 1; }

} // namespace

// Frees the lists made by AddRenderList, asking for the first one again after each removal until
// the tree is empty. The default list is a plain member and is not in the tree.
SceneManager::~SceneManager()
{
    while (VrnToolRenderList* list = m_RenderListTree.First()) {
        m_RenderListTree.Remove(list);
        delete list;
    }
}

// Entries start after the 4-byte count, so entry 2 lies at 4 + 2 * 24 = 52. Each scene keeps
// pointers into `data`, which must stay in place until UnregisterSceneLibrary, and takes the
// current load set as it is constructed, so that has to be set before this call.
void SceneManager::RegisterSceneLibrary(const char* data, uint32_t)
{
    const uint32_t count = LoadBE32(data);
    for (uint32_t i = 0; i < count; ++i) {
        auto* scene = new CSceneEntry(data + 4 + i * sizeof(Viff::Scene::TableEntry));
        if (!m_sceneTree.Insert(scene))
            delete scene; // the first registration of the hash stays in force
    }
}

void SceneManager::UnregisterSceneLibrary(const char* data)
{
    const uint32_t count = LoadBE32(data);
    for (uint32_t i = 0; i < count; ++i) {
        const auto* entry = reinterpret_cast<const Viff::Scene::TableEntry*>(data + 4 + i * sizeof(Viff::Scene::TableEntry));
        CSceneEntry* scene = m_sceneTree.Find(entry->hash);
        // The address decides, not the hash: if two payloads both hold hash 5, only the first was
        // inserted, and unregistering the second finds the first's scene and leaves it.
        if (scene == nullptr || scene->m_pSceneData != entry)
            continue; // another set's scene of the same hash stays
        // The kill comes first because the scene's destructor does not destroy objects. The
        // removal precedes the delete because the tree hook is a member of the scene.
        scene->KillScene();
        m_sceneTree.Remove(scene);
        delete scene;
    }
}

bool SceneManager::CreateScene(uint32_t SceneHash, bool initially_active, uint32_t renderlist_hash)
{
    CSceneEntry* scene = m_sceneTree.Find(SceneHash);
    if (scene == nullptr)
        return false;
    // A scene already created is left as it is: neither `initially_active` nor `renderlist_hash`
    // is applied to it.
    if (scene->m_bIsSceneActive)
        return true;
    MemoryLibDebug::PushDebugAnnotation("SceneManager::CreateScene");
    // Must be set before the scene is built, since the widescreen fit and the sorting ask for the
    // current list. An unknown id gives no list, and both steps are then skipped.
    m_uCurrentRenderList = renderlist_hash;
    scene->CreateScene();
    scene->SetSceneActive(initially_active);
    // Called while the render list is still selected, so the service sees the same current list as
    // the creation did.
    UiSceneServices::Get().SceneCreated(*scene);
    // Goes back to the default list, not to the id selected before, so a CreateScene nested inside
    // another would leave the outer one on the default list.
    m_uCurrentRenderList = 0;
    MemoryLibDebug::PopDebugAnnotation();
    return true;
}

// The scene stays registered and can be created again.
void SceneManager::KillScene(uint32_t SceneHash)
{
    if (CSceneEntry* scene = m_sceneTree.Find(SceneHash); scene != nullptr)
        scene->KillScene();
}

// m_bIsSceneActive is set by creation and cleared by the kill, so a hidden scene still counts as
// created.
bool SceneManager::IsSceneCreated(uint32_t SceneHash) const
{
    const CSceneEntry* scene = m_sceneTree.Find(SceneHash);
    return scene != nullptr && scene->m_bIsSceneActive;
}

// Gives registered scenes whether or not they have been created.
CSceneEntry* SceneManager::GetScene(uint32_t SceneHash) const { return m_sceneTree.Find(SceneHash); }

void SceneManager::SetSceneActive(uint32_t SceneHash, bool visible)
{
    if (CSceneEntry* scene = m_sceneTree.Find(SceneHash); scene != nullptr)
        scene->SetSceneActive(visible);
}

// False means an unknown hash; a registered scene gives true even when it has no live objects.
bool SceneManager::ShowScene(uint32_t SceneHash)
{
    CSceneEntry* scene = m_sceneTree.Find(SceneHash);
    return scene != nullptr && scene->ShowScene();
}

bool SceneManager::HideScene(uint32_t SceneHash)
{
    CSceneEntry* scene = m_sceneTree.Find(SceneHash);
    return scene != nullptr && scene->HideScene();
}

// Sets a mark that UpdateScenes does not test itself. The result tells whether the scene is
// registered, not whether the mark changed.
bool SceneManager::PauseScene(uint32_t SceneHash)
{
    CSceneEntry* scene = m_sceneTree.Find(SceneHash);
    if (scene != nullptr)
        scene->m_bIsPaused = true;
    return scene != nullptr;
}

bool SceneManager::UnpauseScene(uint32_t SceneHash)
{
    CSceneEntry* scene = m_sceneTree.Find(SceneHash);
    if (scene != nullptr)
        scene->m_bIsPaused = false;
    return scene != nullptr;
}

// Marks the scenes registered now, created or not. One registered later starts unpaused.
void SceneManager::PauseAll()
{
    for (CSceneEntry* scene = m_sceneTree.First(); scene != nullptr; scene = decltype(m_sceneTree)::Next(scene))
        scene->m_bIsPaused = true;
}

// Also clears marks set one by one through PauseScene, as no count of pauses is kept.
void SceneManager::UnpauseAll()
{
    for (CSceneEntry* scene = m_sceneTree.First(); scene != nullptr; scene = decltype(m_sceneTree)::Next(scene))
        scene->m_bIsPaused = false;
}

CObjectEntry* SceneManager::GetObject(uint32_t hash) const { return g_object_manager.GetSmObject(hash); }

CurrentKeyFrameState* SceneManager::GetObjectState(uint32_t hash) const
{
    CObjectEntry* object = g_object_manager.GetSmObject(hash);
    return object != nullptr ? object->GetKeyFrameState() : nullptr;
}

// True means the object was found, not that its visibility changed.
bool SceneManager::ShowObject(uint32_t hash, bool AffectChildren)
{
    CObjectEntry* object = g_object_manager.GetSmObject(hash);
    if (object != nullptr)
        object->ShowObject(AffectChildren);
    return object != nullptr;
}

bool SceneManager::HideObject(uint32_t hash, bool AffectChildren)
{
    CObjectEntry* object = g_object_manager.GetSmObject(hash);
    if (object != nullptr)
        object->HideObject(AffectChildren);
    return object != nullptr;
}

// Reads the object's own flag without looking at its groups. An unknown object and a hidden one
// both give false.
bool SceneManager::IsObjectVisible(uint32_t hash) const
{
    const CObjectEntry* object = g_object_manager.GetSmObject(hash);
    return object != nullptr && object->m_bIsVisible;
}

bool SceneManager::MoveObjectToKeyFrame(uint32_t hash, uint32_t keyHash, PLAYBACKTYPE type)
{
    return g_object_manager.MoveObjectToKeyFrame(hash, keyHash, type);
}

// The one key serves as start, loop start and loop end, so the animation has no distance to cover.
// The 1 is a number of plays and bypasses PlaysOf.
bool SceneManager::SetToKeyframe(uint32_t hash, uint32_t keyHash, bool AffectChildren)
{
    return g_object_manager.PlayAnimByHash(hash, keyHash, keyHash, keyHash, LINEAR_PLAYBACK, 1, AffectChildren);
}

// Without a loop range, the end key is passed as both loop start and loop end, for a single play.
bool SceneManager::PlayObjectAnimByHash(uint32_t hash, uint32_t startHash, uint32_t endHash,
                                        PLAYBACKTYPE PlayBackType, bool AffectChildren)
{
    return g_object_manager.PlayAnimByHash(hash, startHash, endHash, endHash, PlayBackType, 1, AffectChildren);
}

// Here the caller counts repeats: 0 reaches the object manager as 1 play, 2 as 3, and -1 stays -1.
bool SceneManager::PlayObjectAnimByHash(uint32_t hash, uint32_t startHash, uint32_t loopStartHash,
                                        uint32_t loopEndHash, PLAYBACKTYPE type, int loops, bool AffectChildren)
{
    return g_object_manager.PlayAnimByHash(hash, startHash, loopStartHash, loopEndHash, type, PlaysOf(loops),
                                           AffectChildren);
}

// Skips the lookup by hash, so the caller must hold a pointer to a live object; it dies with its
// scene's buffer in KillScene.
bool SceneManager::PlayObjectAnimByObjPtr(CObjectEntry* object, uint32_t startHash, uint32_t loopStartHash,
                                          uint32_t loopEndHash, PLAYBACKTYPE type, int loops, bool AffectChildren)
{
    return object != nullptr &&
           object->PlayAnimByHash(startHash, loopStartHash, loopEndHash, type, PlaysOf(loops), AffectChildren);
}

bool SceneManager::SetObjectKeyframeByHash(uint32_t hash, uint32_t startHash, uint32_t endHash, float proportion)
{
    return g_object_manager.SetObjectKeyframeByHash(hash, startHash, endHash, proportion);
}

bool SceneManager::SetObjectKeyFrameByObjPtr(CObjectEntry* object, uint32_t startHash, uint32_t endHash,
                                             float proportion, bool AffectChildren)
{
    return object != nullptr && object->SetObjectKeyframeByHash(startHash, endHash, proportion, AffectChildren);
}

void SceneManager::StopObjectAnim(uint32_t hash) { g_object_manager.StopAnim(hash); }

bool SceneManager::IsObjectAnimFinished(uint32_t hash) const { return g_object_manager.IsObjectAnimFinished(hash); }

bool SceneManager::IsObjectActive(uint32_t hash) const { return g_object_manager.IsObjectActive(hash); }

// NumLoops counts repeats, as in the loop form of PlayObjectAnimByHash. NextObjectHash is handed
// on without a lookup here.
bool SceneManager::SetNextAnim(uint32_t hash, uint32_t NextObjectHash, uint32_t StartHash, uint32_t LoopStartHash,
                               uint32_t EndHash, PLAYBACKTYPE pbtype, int NumLoops)
{
    CObjectEntry* object = g_object_manager.GetSmObject(hash);
    return object != nullptr &&
           object->SetNextAnim(NextObjectHash, StartHash, LoopStartHash, EndHash, pbtype, PlaysOf(NumLoops));
}

bool SceneManager::SetOverrideType(uint32_t hash, uint8_t mask) { return g_object_manager.SetOverrideType(hash, mask); }

bool SceneManager::SetPositionAtKeyframe(uint32_t hash, uint32_t KeyHash, float xp, float yp)
{
    CObjectEntry* object = g_object_manager.GetSmObject(hash);
    if (object == nullptr)
        return false;
    Viff::KeyFrame::KeyFrameData frame0{};
    // The caller's offset is added to the object's place at frame 0. If that frame can't be read,
    // the offset is used as it stands.
    if (object->GetKeyframeDataAtFrame(frame0, 0)) {
        xp += frame0.x;
        yp += frame0.y;
    }
    // Walks out to the outermost group, taking away each one's frame-0 place. With the object at
    // (100, 50), one group at (20, 10) and a request of (5, 5), the key gets (85, 45). Only x and
    // y are used, not any other key data of the groups.
    for (CGroupObject* group = object->m_pParentPtr; group != nullptr; group = group->m_pParentPtr) {
        Viff::KeyFrame::KeyFrameData groupFrame0{};
        if (group->GetKeyframeDataAtFrame(groupFrame0, 0)) {
            xp -= groupFrame0.x;
            yp -= groupFrame0.y;
        }
    }
    return object->SetPositionAtKeyframe(KeyHash, xp, yp);
}

// vPosition is left untouched for an unknown object, so the caller should set it beforehand.
void SceneManager::GetObjectPosition(uint32_t hash, VrnVector2& vPosition) const
{
    if (CObjectEntry* object = g_object_manager.GetSmObject(hash); object != nullptr)
        object->GetObjectPosition(vPosition);
}

// Here the hash names the object that owns the area, and an object without one gives false.
// IsPointWithinPointerArea takes the hash of the area itself.
bool SceneManager::IsPointWithinObjectPointerArea(int x, int y, uint32_t hash) const
{
    const CObjectEntry* object = g_object_manager.GetSmObject(hash);
    return object != nullptr && object->m_pPointerAreaObject != nullptr &&
           object->m_pPointerAreaObject->IsPointWithinPointerArea(x, y);
}

bool SceneManager::IsPointWithinPointerArea(int x, int y, uint32_t hash) const
{
    CPointerAreaObject* area = g_object_manager.GetPointerAreaObject(hash);
    return area != nullptr && area->IsPointWithinPointerArea(x, y);
}

const char* SceneManager::GetTextString(uint32_t SceneHash, uint32_t hash) const
{
    const CSceneEntry* scene = m_sceneTree.Find(SceneHash);
    return scene != nullptr ? scene->GetTextString(hash) : nullptr;
}

bool SceneManager::ChangeTextObjectString(uint32_t hash, CStringGenerator* pStringGen)
{
    CTextObject* text = g_object_manager.GetTextObject(hash);
    if (text != nullptr)
        text->SetStringGenerator(pStringGen);
    return text != nullptr;
}

bool SceneManager::ChangeTextObjectString_Copy(uint32_t hash, CStringGenerator* pStringGen)
{
    CTextObject* text = g_object_manager.GetTextObject(hash);
    if (text != nullptr)
        text->CopyStringGenerator(pStringGen);
    return text != nullptr;
}

bool SceneManager::ChangeTextObjectString(uint32_t hash, uint32_t TextHash)
{
    CTextObject* text = g_object_manager.GetTextObject(hash);
    return text != nullptr && text->ChangeString(TextHash);
}

// The string comes from the load set of the given scene, which need only be registered, because it
// took its load set at construction.
bool SceneManager::ChangeTextObjectString(uint32_t hash, uint32_t TextHash, uint32_t SceneHash)
{
    CTextObject* text = g_object_manager.GetTextObject(hash);
    const CSceneEntry* scene = m_sceneTree.Find(SceneHash);
    return text != nullptr && scene != nullptr && text->ChangeString(TextHash, scene->m_pLoadSet);
}

bool SceneManager::SetNewFont(uint32_t hash, uint32_t FontHash)
{
    CTextObject* text = g_object_manager.GetTextObject(hash);
    if (text != nullptr)
        text->SetNewFont(FontHash);
    return text != nullptr;
}

bool SceneManager::DoesTextObjectFit(uint32_t hash, const unsigned char* StringData, uint32_t KeyframeHash)
{
    CTextObject* text = g_object_manager.GetTextObject(hash);
    return text != nullptr && text->DoesTextObjectFit(StringData, KeyframeHash);
}

// LineOverlap is not written here when the text object is unknown.
void SceneManager::CalcLinesForStringAndScissor(uint32_t hash, const unsigned char* StringData, uint32_t KeyframeHash,
                                                int& LineOverlap)
{
    if (CTextObject* text = g_object_manager.GetTextObject(hash); text != nullptr)
        text->CalcTextScissorLines(StringData, KeyframeHash, LineOverlap);
}

bool SceneManager::SetNewTexture(uint32_t hash, uint32_t NewTextureHash)
{
    CTextureObject* object = g_object_manager.GetTextureObject(hash);
    return object != nullptr && object->SetNewTexture(NewTextureHash);
}

bool SceneManager::SetNewTexture(uint32_t hash, uint32_t NewTextureHash, uint32_t SceneHash)
{
    return SetNewTextureByObjPtr(g_object_manager.GetTextureObject(hash), NewTextureHash, SceneHash);
}

// Both forms that name a scene end here, so a null from the texture lookup by hash is caught by
// the test below. The scene need not be created, only registered.
bool SceneManager::SetNewTextureByObjPtr(CTextureObject* object, uint32_t NewTextureHash, uint32_t SceneHash)
{
    const CSceneEntry* scene = m_sceneTree.Find(SceneHash);
    return object != nullptr && scene != nullptr && object->SetNewTexture(NewTextureHash, scene->m_pLoadSet);
}

void SceneManager::UpdateScenes()
{
    g_font_manager.TextEffectUpdate();
    for (CObjectListNode* node = m_ActiveObjectList.m_pStart; node != nullptr;) {
        // The link is read before Update, because the object may leave the list during it. The
        // node saved here must itself stay valid through that call.
        CObjectListNode* next = node->m_pNext;
        node->m_pObject->Update();
        node = next;
    }
}

// The same walk as UpdateScenes, limited to objects whose scene is this one. It does not advance
// the text effects.
void SceneManager::UpdateScene_v2(uint32_t SceneHash)
{
    const CSceneEntry* scene = m_sceneTree.Find(SceneHash);
    if (scene == nullptr)
        return;
    for (CObjectListNode* node = m_ActiveObjectList.m_pStart; node != nullptr;) {
        CObjectListNode* next = node->m_pNext;
        if (node->m_pObject->m_pScene == scene)
            node->m_pObject->Update();
        node = next;
    }
}

// CreateScene puts the current id back to 0, so after it this sorts the default list. A list from
// AddRenderList is sorted while a scene is created into it.
void SceneManager::UpdateScenesSort()
{
    if (VrnToolRenderList* list = CurrentRenderList(); list != nullptr) {
        list->Sort(kQUEUE_FRONT);
        list->Sort(kQUEUE_BACK);
    }
}

// m_bDisabled stops only this draw; RenderList does not test it.
void SceneManager::RenderScenes()
{
    if (!m_bDisabled)
        m_RenderList.Render(kQUEUE_FRONT);
}

void SceneManager::RenderList(uint32_t hash, bool renderFront, bool renderBack)
{
    VrnToolRenderList* list = m_RenderListTree.Find(hash);
    if (list == nullptr)
        return;
    // The back queue goes first so that the front queue is drawn over it.
    if (renderBack)
        list->Render(kQUEUE_BACK);
    if (renderFront)
        list->Render(kQUEUE_FRONT);
}

void SceneManager::AddRenderList(uint32_t hash, float windowWidth, float windowHeight, bool bWideScreen)
{
    auto* list = new VrnToolRenderList;
    list->m_key = hash;
    // With virtual and window size equal, the factors W / VW and H / VH in the scene's widescreen
    // fit are 1.
    list->m_fWindowWidth = list->m_fVirtualWidth = windowWidth;
    list->m_fWindowHeight = list->m_fVirtualHeight = windowHeight;
    list->m_bWideScreen = bWideScreen;
    if (!m_RenderListTree.Insert(list))
        delete list;
}

void SceneManager::RemoveRenderList(uint32_t hash)
{
    VrnToolRenderList* list = m_RenderListTree.Find(hash);
    if (list == nullptr)
        return;
    // Objects still counted would be left pointing at freed memory, so their scenes have to be
    // killed before the list can go.
    if (list->m_uObjectCount != 0) {
        DebugTTYPrint(tty::kVornTool | tty::kSystem,
                      "SceneManager: render list %08x kept: %u objects still draw into it\n", hash,
                      list->m_uObjectCount);
        return;
    }
    m_RenderListTree.Remove(list);
    delete list;
}

// The default list is found by id 0 without a tree search. Callers must test for null, which an
// unknown id gives.
VrnToolRenderList* SceneManager::FindRenderList(uint32_t hash)
{
    return hash == 0 ? &m_RenderList : m_RenderListTree.Find(hash);
}
