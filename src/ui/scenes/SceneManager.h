#pragma once

#include <cstdint>

#include "foundation/VornAVLTree.h"
#include "ui/objects/CObjectEntry.h"
#include "ui/objects/CObjectList.h"
#include "ui/scenes/CSceneEntry.h"
#include "ui/system/CVornToolCallbackClass.h"
#include "ui/system/VrnToolRenderList.h"

class CStringGenerator;
class CTextureObject;

// The UI runtime's entry point: scenes registered by the file sets' "SCNE"
// chunks, created and killed by hash; objects driven by hash; the active
// objects updated each logic step; render lists sorted and drawn. Every
// operation on an unknown scene or object gives false, null or nothing.
class SceneManager {
public:
    SceneManager() = default;
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Scene library (the "SCNE" handler). A hash registered already keeps
    // its first registration; unregistering removes only this payload's
    // scenes, killing those created.
    void RegisterSceneLibrary(const char* data, uint32_t size);
    void UnregisterSceneLibrary(const char* data);

    bool CreateScene(uint32_t SceneHash, bool initially_active, uint32_t renderlist_hash);
    void KillScene(uint32_t SceneHash);
    bool IsSceneCreated(uint32_t SceneHash) const;
    CSceneEntry* GetScene(uint32_t SceneHash) const;
    void SetSceneActive(uint32_t SceneHash, bool visible);
    bool ShowScene(uint32_t SceneHash);
    bool HideScene(uint32_t SceneHash);
    bool PauseScene(uint32_t SceneHash);
    bool UnpauseScene(uint32_t SceneHash);
    void PauseAll();
    void UnpauseAll();

    CObjectEntry* GetObject(uint32_t hash) const;
    CurrentKeyFrameState* GetObjectState(uint32_t hash) const;
    bool ShowObject(uint32_t hash, bool AffectChildren);
    bool HideObject(uint32_t hash, bool AffectChildren);
    bool IsObjectVisible(uint32_t hash) const;
    bool MoveObjectToKeyFrame(uint32_t hash, uint32_t keyHash, PLAYBACKTYPE type);
    bool SetToKeyframe(uint32_t hash, uint32_t keyHash, bool AffectChildren);
    bool PlayObjectAnimByHash(uint32_t hash, uint32_t startHash, uint32_t endHash, PLAYBACKTYPE PlayBackType,
                              bool AffectChildren);
    // Loop count n plays n + 1 times (-1 for ever).
    bool PlayObjectAnimByHash(uint32_t hash, uint32_t startHash, uint32_t loopStartHash, uint32_t loopEndHash,
                              PLAYBACKTYPE type, int loops, bool AffectChildren);
    bool PlayObjectAnimByObjPtr(CObjectEntry* object, uint32_t startHash, uint32_t loopStartHash,
                                uint32_t loopEndHash, PLAYBACKTYPE type, int loops, bool AffectChildren);
    bool SetObjectKeyframeByHash(uint32_t hash, uint32_t startHash, uint32_t endHash, float proportion);
    bool SetObjectKeyFrameByObjPtr(CObjectEntry* object, uint32_t startHash, uint32_t endHash, float proportion,
                                   bool AffectChildren);
    void StopObjectAnim(uint32_t hash);
    bool IsObjectAnimFinished(uint32_t hash) const;
    bool IsObjectActive(uint32_t hash) const;
    bool SetNextAnim(uint32_t hash, uint32_t NextObjectHash, uint32_t StartHash, uint32_t LoopStartHash,
                     uint32_t EndHash, PLAYBACKTYPE pbtype, int NumLoops);
    bool SetOverrideType(uint32_t hash, uint8_t mask);
    // Moves key `KeyHash` of the object's set so that the object stands at
    // (xp, yp) relative to its frame-0 place under its groups.
    bool SetPositionAtKeyframe(uint32_t hash, uint32_t KeyHash, float xp, float yp);
    void GetObjectPosition(uint32_t hash, VrnVector2& vPosition) const;
    // Hit tests in pixels of the default list's window: the object's own
    // pointer area, or the pointer-area object of that hash.
    bool IsPointWithinObjectPointerArea(int x, int y, uint32_t hash) const;
    bool IsPointWithinPointerArea(int x, int y, uint32_t hash) const;

    // The string of that hash in the scene's file set; null for an unknown
    // scene.
    const char* GetTextString(uint32_t SceneHash, uint32_t hash) const;

    // Text objects (false, or nothing, for an unknown object or one of
    // another kind).
    bool ChangeTextObjectString(uint32_t hash, CStringGenerator* pStringGen);
    bool ChangeTextObjectString_Copy(uint32_t hash, CStringGenerator* pStringGen);
    bool ChangeTextObjectString(uint32_t hash, uint32_t TextHash);
    bool ChangeTextObjectString(uint32_t hash, uint32_t TextHash, uint32_t SceneHash);
    bool SetNewFont(uint32_t hash, uint32_t FontHash);
    bool DoesTextObjectFit(uint32_t hash, const unsigned char* StringData, uint32_t KeyframeHash);
    void CalcLinesForStringAndScissor(uint32_t hash, const unsigned char* StringData, uint32_t KeyframeHash,
                                      int& LineOverlap);

    // Texture objects (false for an unknown object, one of another kind or
    // an unknown scene): the texture of that hash in the object's own file
    // set, or in the scene's.
    bool SetNewTexture(uint32_t hash, uint32_t NewTextureHash);
    bool SetNewTexture(uint32_t hash, uint32_t NewTextureHash, uint32_t SceneHash);
    bool SetNewTextureByObjPtr(CTextureObject* object, uint32_t NewTextureHash, uint32_t SceneHash);

    // Each logic step: the text effects, then every active object's Update, in list order (an
    // object may leave the list during its own update).
    void UpdateScenes();
    void UpdateScene_v2(uint32_t SceneHash);
    // Sorts both queues of the current render list.
    void UpdateScenesSort();
    // Draws the default list's front queue unless disabled.
    void RenderScenes();
    // Draws a list made by AddRenderList (id 0 is not searched).
    void RenderList(uint32_t hash, bool renderFront, bool renderBack);
    // A list with id `hash` whose window and virtual size are the given
    // size; an id present already keeps its list.
    void AddRenderList(uint32_t hash, float windowWidth, float windowHeight, bool bWideScreen);
    // Destroys the list; refused, with a message, while objects point at it.
    void RemoveRenderList(uint32_t hash);
    // The list objects created now attach to: the current id's, the default
    // for 0, null for an unknown id.
    VrnToolRenderList* FindRenderList(uint32_t hash);
    VrnToolRenderList* CurrentRenderList() { return FindRenderList(m_uCurrentRenderList); }

    VornAVLTree<uint32_t, CSceneEntry, CSceneEntry::TreeHook> m_sceneTree;
    VornAVLTree<uint32_t, CVornToolCallbackClass, CVornToolCallbackClass::TreeHook> m_callbackTree;
    CObjectList m_ActiveObjectList;
    VrnToolRenderList m_RenderList; // the default list, id 0
    VornAVLTree<uint32_t, VrnToolRenderList, VrnToolRenderList::VrnToolRenderListHook> m_RenderListTree;
    uint32_t m_uCurrentRenderList = 0;
    bool m_bDisabled = false;
};

extern SceneManager g_scene_manager;

