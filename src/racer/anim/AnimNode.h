#pragma once

#include <cstdint>

#include "resources/setup/RacerAnimGraph.h"

class AnimState;
class AnimStatesController;
struct AnimLogicUpdateParams;

// One clip of a node that plays several at once, in its state's frames.
struct ConcurrentAnimation {
    float m_fCurrentFrame = 0.0f;
    float m_fPreviousFrame = 0.0f;
    float m_fNumFrames = 0.0f;
    uint32_t m_uAnimationHash = 0;
};

// What every node of one racer's graph shares: the idle selectors' common
// choice and the random selectors' choices by node hash, so that selectors
// of one hash choose alike.
struct RacerAnimUserData {
    static constexpr int32_t kMaxRandomSelectors = 8;

    int32_t m_iIdleCount = 0;
    int32_t m_iIdleBaseRepeat = 0;
    int32_t m_iNextIdleAnim = 0;
    int32_t m_iNumRandomSelectors = 0;
    uint32_t m_iRandomSelectHash[kMaxRandomSelectors] = {};
    int32_t m_iRandomSelectCount[kMaxRandomSelectors] = {};
    int32_t m_iNextRandomAnim[kMaxRandomSelectors] = {};
};

// A node of a racer's animation graph: a leaf names a clip, inner nodes
// choose or weight their children from the racer's logic inputs. Children
// are not owned: the graph owns every node.
class AnimNode {
public:
    // Node flags the racer reads.
    static constexpr uint32_t kFlagAnimatedSuspension = 0x1;
    static constexpr uint32_t kFlagAnimatesCamera = 0x2;
    static constexpr uint32_t kFlagNoInAirProcedural = 0x10;
    static constexpr uint32_t kFlagCutsAdditiveStates = 0x20;
    static constexpr uint32_t kNoState = 0xFFFFFFFF;

    AnimNode(AnimNodeTypes_t type, uint32_t maxChildren) : m_eType(type), m_uMaxChildren(maxChildren) {}
    virtual ~AnimNode() = default;
    AnimNode(const AnimNode&) = delete;
    AnimNode& operator=(const AnimNode&) = delete;

    // A new node of the same class with what a copy keeps: its tunables, not
    // its running choices, links or identity.
    virtual AnimNode* Clone() const = 0;
    // Indices past the class's capacity are ignored.
    virtual void SetChildNode(uint32_t index, AnimNode* node);
    AnimNode* GetChildNode(uint32_t index) const { return index < m_uMaxChildren ? m_apChildren[index] : nullptr; }
    uint32_t GetNumChildren() const { return m_uMaxChildren; }
    // Whole frames of the clip now chosen; -1 without one.
    virtual int32_t GetNumFrames() const;
    virtual void OnRelevance(const AnimLogicUpdateParams*) {}
    virtual void OnCeaseRelevance() {}
    virtual bool IsFlagTurnedOn(uint32_t mask) const { return (mask & m_uFlags) != 0; }
    virtual bool IsAdditive() const { return false; }
    virtual bool IsChildActive(uint32_t) const { return true; }
    virtual uint32_t GetNumConcurrentAnims() const { return 1; }
    // Fills anims[count ...] (at most `capacity` in all) from `start`.
    virtual void StartConcurrentAnimations(float, ConcurrentAnimation*, uint32_t&, uint32_t) {}
    virtual void UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state) = 0;
    // True when the node changed its choice.
    virtual bool UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state) = 0;

    // A node changes its choice only while the racer is meant to be in the
    // node's state (or the node is additive or serves no state); without params only
    // the latter.
    bool IsSafeToChangeAnim(const AnimLogicUpdateParams* params) const;
    bool IsLeaf() const { return m_eType == kAnimNodeAnimation; }
    // The copy's identity and settings from `source`.
    void CopyIdentity(const AnimNode& source, RacerAnimUserData* userData);

    AnimNodeTypes_t m_eType;
    RacerAnimUserData* m_pUserData = nullptr;
    uint32_t m_uNodeHash = 0;
    uint32_t m_uFlags = 0;
    uint32_t m_uState = kNoState;
    float m_fBlendTime = -1.0f; // below 0: the controller's default

protected:
    // Runs the child's logic when present; false.
    static bool ChildLogic(AnimNode* child, const AnimLogicUpdateParams& params, AnimState& state);

    uint32_t m_uMaxChildren;
    AnimNode* m_apChildren[kMaxAnimNodeChildren] = {};
};
