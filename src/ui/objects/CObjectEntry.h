#pragma once

#include <cstdint>

#include "foundation/VornAVLTree.h"
#include "ui/objects/CObjectList.h"
#include "ui/viff/ViffKeyFrame.h"
#include "ui/viff/ViffObject.h"
#include "ui/system/VrnMatrix.h"

class CKeyFrameEntry;
class CGroupObject;
class CScissorObject;
class CPointerAreaObject;
class CSceneEntry;
class VrnToolRenderList;
struct ViffLoadSet;
class CObjectEntry;

// The node of the object manager's tree: every object starts with one.
struct CToolTreeNode {
    VornAVLTree_TreeHook<CObjectEntry> m_VornAVLTreeHook_ToolTreeTreeHook;
    uint32_t m_key = 0; // the object hash

    struct ToolTreeTreeHook {
        static VornAVLTree_TreeHook<CObjectEntry>& Hook(CObjectEntry* e);
        static uint32_t Key(const CObjectEntry* e);
    };
};

struct ObjectAnimationTimer {
    float AnimStartTime = 0.0f;
    float AnimEndTime = 0.0f;
    float AnimCurrentTime = 0.0f;
    float AnimInterpolant = 0.0f;
    int32_t AnimType = LINEAR_PLAYBACK; // the running animation's PLAYBACKTYPE
};

// The properties evaluated at the current frame, which game code may also
// change directly (GetKeyFrameState), and the animation's type.
struct CurrentKeyFrameState {
    Viff::KeyFrame::KeyFrameData KeyframeData{};
    ObjectAnimationTimer AnimTimer;
};

// The base of every UI object kind. Objects are constructed in place in their
// scene's buffer, keyed by their definition's hash in the object manager's
// tree, and never freed one by one. Each plays an animation over its
// key-frame set (one frame per Update) and sits in its render list's queue
// while it is to be drawn.
class CObjectEntry : public CToolTreeNode {
public:
    static constexpr uint32_t kMaxStackedAnims = 3;

    explicit CObjectEntry(const Viff::Object::TableEntry* entry);
    virtual ~CObjectEntry();
    CObjectEntry(const CObjectEntry&) = delete;
    CObjectEntry& operator=(const CObjectEntry&) = delete;

    virtual void CreateObject();
    virtual void CreateObjectUnsorted();
    virtual void KillObject();
    virtual void PlayAnim(float start, float loopStart, float end, PLAYBACKTYPE pbtype, int NumLoops,
                          bool AffectChildren);
    virtual bool PlayAnimByHash(uint32_t KeyHashStart, uint32_t KeyHashLoopStart, uint32_t KeyHashLoopEnd,
                                PLAYBACKTYPE pbtype, int NumLoops, bool AffectChildren);
    virtual bool MoveToKeyFrame(uint32_t keyHash, PLAYBACKTYPE PlayBackType);
    virtual bool SetObjectKeyframeByHash(uint32_t KeyHashStart, uint32_t KeyHashEnd, float proportion,
                                         bool AffectChildren);
    virtual void StopAnim();
    virtual void Update();
    virtual bool Render() = 0;
    virtual void ActivateObject();
    virtual void DeactivateObject();
    virtual void AddToRenderQueue(bool affectChildren);
    virtual void AddToRenderQueueUnsorted(bool affectChildren);
    virtual void RemoveFromRenderQueue(bool affectChildren);
    virtual void AddToActiveList();
    virtual void RemoveFromActiveList();
    virtual void ShowObject(bool affectChildren);
    virtual void HideObject(bool affectChildren);
    virtual void ShowObject();
    virtual void HideObject();
    virtual void GetObjectPosition(VrnVector2& position);
    virtual bool GetKeyframeDataAtKeyframe(Viff::KeyFrame::KeyFrameData& Dest, uint32_t keyHash);
    virtual bool GetKeyframeDataAtFrame(Viff::KeyFrame::KeyFrameData& Dest, uint32_t frame);
    virtual bool SetPositionAtKeyframe(uint32_t keyHash, float xp, float yp);
    virtual const void* GetData() const = 0;
    virtual int GetLayer() const = 0;
    // The drawing order reads the layer: its render queue sorts again.
    void SetLayer(int layer);
    virtual void StoreLayer(int layer) = 0;
    virtual uint32_t GetObjectSize() = 0;
    virtual void ResetObject(bool bSort);
    virtual void SetOverrideType(uint8_t mask);
    virtual float GetObjectWidth() { return 0.0f; }
    virtual float GetObjectHeight() { return 0.0f; }
    virtual void FixupPointers() {}
    virtual void SetScene(const CSceneEntry* scene) { m_pScene = scene; }
    virtual float GetZPosition();
    virtual void UpdateRenderProperties() {}
    virtual void UpdateAnimation();
    virtual void GetKeyframeProperties();

    bool IsAnimFinished() const { return !m_bIsPlayingAnimation; }
    bool IsActive() const { return m_bIsPlayingAnimation; }
    // The evaluated is_on of the object and of every group above it.
    bool ShouldBeDrawn() const;
    // Marks the object dirty, queues it and hands out its evaluated state.
    CurrentKeyFrameState* GetKeyFrameState();
    // Queues an animation to start (on `objectHash`) when this one ends;
    // false when three are queued already.
    bool SetNextAnim(uint32_t objectHash, uint32_t startHash, uint32_t loopStartHash, uint32_t endHash,
                     PLAYBACKTYPE pbtype, int NumLoops);

    // Points the object at the list with id `hash` (0: the default list).
    void ResolveRenderList(uint32_t hash);

    CObjectListNode m_RenderListNode;
    CObjectListNode m_ActiveListNode;
    CurrentKeyFrameState m_KeyFrameState;
    float m_uiStartKeyFrame = 0.0f;
    float m_uiEndKeyFrame = 0.0f;
    float m_uiLoopStartKeyFrame = 0.0f;
    float m_uiCurrentKeyFrame = 0.0f;
    uint32_t m_uiNextStartKeyFrameHash[kMaxStackedAnims] = {};
    uint32_t m_uiNextEndKeyFrameHash[kMaxStackedAnims] = {};
    uint32_t m_uiNextLoopStartKeyFrameHash[kMaxStackedAnims] = {};
    PLAYBACKTYPE m_NextPlayBackType[kMaxStackedAnims] = {};
    uint32_t m_uiNextObjectHash[kMaxStackedAnims] = {};
    int32_t m_iNextLoopCount[kMaxStackedAnims] = {};
    int32_t m_iNumStackedAnims = 0;
    uint32_t m_uStage = 0;
    int32_t m_iLoopCount = 0;
    uint16_t m_bIsOn = 1;
    bool m_bIsStacked = false;
    bool m_bIsVisible = true;
    bool m_bIsInRenderQueue = false;
    bool m_bIsInActiveQueue = false;
    bool m_bIsPlayingAnimation = false;
    bool m_bDirty = false;
    bool m_bIsHiddenAtSceneLevel = false;
    uint8_t m_uOverride = 0;
    const Viff::Object::TableEntry* m_pobject_header;
    CKeyFrameEntry* m_pKeyFrameEntry = nullptr;
    CGroupObject* m_pParentPtr = nullptr;
    ViffLoadSet* m_pLoadSet = nullptr;
    CScissorObject* m_pScissorObject = nullptr;
    CPointerAreaObject* m_pPointerAreaObject = nullptr;
    const CSceneEntry* m_pScene = nullptr;
    VrnToolRenderList* m_pRenderList = nullptr;
    uint32_t m_uRenderListHash = 0;
    CObjectEntry* m_pSibling = nullptr;
    uint32_t m_uRenderQueue = 0; // the queue it joined (a QUEUE_ID), left by that queue

protected:
    // Whether a drawing kind draws now: neither it nor its parent group is
    // hidden, it is on, its alpha (times the parent's) is not 0 and the
    // parent's key frame is on.
    bool IsDrawable() const;
    // For the kinds' constructors: resolves the key-frame set `keyframeHash`
    // in the definition's file set, writing it into the payload's
    // `keyframePtr` word, checked to hold keys of `keySize` bytes; then
    // rests the object on key 0 (frame 0, no override, dirty).
    void BindKeyFrames(uint32_t keyframeHash, BEU32& keyframePtr, uint32_t keySize);
    // Rests on key 0 of the set: its values, frame 0, no override, dirty.
    void RestOnFirstKey();
    // Plays from `start` through `loopStart` to `end`, keys of the object's
    // set; any missing resets the object and gives false.
    bool PlayBetweenKeys(const Viff::KeyFrame::KeyFrameData* start, const Viff::KeyFrame::KeyFrameData* loopStart,
                         const Viff::KeyFrame::KeyFrameData* end, PLAYBACKTYPE pbtype, int NumLoops,
                         bool AffectChildren);
    // The pointer-area object of that hash, into the object and the payload
    // word (null for none).
    void BindPointerArea(uint32_t hash, BEU32& pointerAreaPtr);
    // The scissor object of that hash, into the payload word; returned.
    static CScissorObject* BindScissor(uint32_t hash, BEArenaPtr<CScissorObject>& scissorPtr);
    ViffLoadSet* DefinitionSet() const;

private:
    void StartStackedAnims();
    void SetRenderList(VrnToolRenderList* list);
};

// The room a kind takes in a scene's buffer.
template <typename Kind>
constexpr uint32_t ObjectBufferSize()
{
    return (sizeof(Kind) + 15u) & ~15u;
}

inline VornAVLTree_TreeHook<CObjectEntry>& CToolTreeNode::ToolTreeTreeHook::Hook(CObjectEntry* e)
{
    return e->m_VornAVLTreeHook_ToolTreeTreeHook;
}

inline uint32_t CToolTreeNode::ToolTreeTreeHook::Key(const CObjectEntry* e) { return e->m_key; }
