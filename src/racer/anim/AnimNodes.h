#pragma once

#include <cstdint>

#include "foundation/VornHash.h"
#include "racer/anim/AnimNode.h"

class KoAnimation;
class KoRenderInstance;

// The node classes of a racer's animation graph.

// A leaf: one clip, by name.
class AnimNodeAnimation final : public AnimNode {
public:
    AnimNodeAnimation() : AnimNode(kAnimNodeAnimation, 0) {}
    AnimNode* Clone() const override;
    int32_t GetNumFrames() const override { return static_cast<int32_t>(m_fNumFrames); }
    bool IsAdditive() const override { return m_bAdditive; }
    void StartConcurrentAnimations(float start, ConcurrentAnimation* anims, uint32_t& count, uint32_t capacity) override;
    void UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state) override;
    bool UpdateAnimLogic(const AnimLogicUpdateParams&, AnimState&) override { return false; }
    // Copies up to 32 characters; the hash follows the name.
    void SetAnimation(const char* name);
    // The clip's frame count from the instance's tree (a debug line when
    // the tree lacks it).
    void FixupForStateController(const KoRenderInstance& instance);

    uint32_t m_uiAnimHash = Hash("");
    uint32_t m_uBoneMask = kHashNone;
    int32_t m_iConcurrentAnimIndex = -1;
    float m_fNumFrames = 0.0f;
    KoAnimation* m_pAnimation = nullptr;
    bool m_bAdditive = false;
    bool m_bReverseOrderHack = false; // stored only
    char m_sAnimationName[kAnimNameLength] = {};
};

// Alternates the base idle (child 0) with a random variant, all idle
// selectors of a racer choosing alike; the base plays twice first.
class AnimNodeIdleSelector final : public AnimNode {
public:
    AnimNodeIdleSelector() : AnimNode(kAnimNodeIdleSelect, 6) {}
    AnimNode* Clone() const override { return new AnimNodeIdleSelector(); }
    void SetChildNode(uint32_t index, AnimNode* node) override;
    int32_t GetNumFrames() const override;
    void OnRelevance(const AnimLogicUpdateParams*) override;
    void OnCeaseRelevance() override;
    void UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state) override;
    bool UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state) override;
    // The current child's clip when it is a leaf, else 0.
    uint32_t GetAnimationHash() const;

    int32_t m_iNumChildNodes = 0;
    int32_t m_iCurrID = -1;
    int32_t m_iCount = 0;
    bool m_bDoSelect = false;
    bool m_bForceIdle1 = true;

private:
    AnimNode* Current() const { return m_iCurrID >= 0 ? GetChildNode(static_cast<uint32_t>(m_iCurrID)) : nullptr; }
};

// A random child, never the same twice running, shared by the selectors of
// one hash in a racer.
class AnimNodeRandomSelector final : public AnimNode {
public:
    AnimNodeRandomSelector() : AnimNode(kAnimNodeRandomSelect, 8) {}
    AnimNode* Clone() const override;
    void SetChildNode(uint32_t index, AnimNode* node) override;
    int32_t GetNumFrames() const override;
    bool IsAdditive() const override { return m_bAdditive; }
    void OnRelevance(const AnimLogicUpdateParams* params) override;
    void OnCeaseRelevance() override { m_iCurrID = -1; }
    void UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state) override;
    bool UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state) override;

    int32_t m_iCurrID = 0;
    int32_t m_iCount = 0;
    int32_t m_iUserDataIndex = -2; // -2 not registered yet, -1 the table was full
    uint32_t m_uNumChildren = 0;
    bool m_bAdditive = false;

private:
    AnimNode* Current() const { return m_iCurrID >= 0 ? GetChildNode(static_cast<uint32_t>(m_iCurrID)) : nullptr; }
};

// Leans from the centre clip (child 0) toward child 1 (negative steering)
// or child 2 (positive), blending by the smoothed lean.
class AnimNodeDirection : public AnimNode {
public:
    AnimNodeDirection() : AnimNode(kAnimNodeDirection, 3) {}
    AnimNode* Clone() const override;
    int32_t GetNumFrames() const override;
    void OnRelevance(const AnimLogicUpdateParams*) override;
    bool IsChildActive(uint32_t index) const override
    {
        return index == 0 || static_cast<int32_t>(index) == m_iBlendNode;
    }
    uint32_t GetNumConcurrentAnims() const override { return 3; }
    void StartConcurrentAnimations(float start, ConcurrentAnimation* anims, uint32_t& count, uint32_t capacity) override;
    void UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state) override;
    bool UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state) override;

    int32_t m_iBlendNode = -1;
    float m_fLean = 0.0f;
    float m_fLeanDelta = 0.1f;
    float m_fLeanReturnDelta = 0.1f;
    float m_fDeadZone = 0.1f;
    float m_fBlendFraction = 0.0f;

protected:
    AnimNodeDirection(AnimNodeTypes_t type, uint32_t maxChildren) : AnimNode(type, maxChildren) {}
    void CopyTunables(const AnimNodeDirection& source);
};

// A direction node that blends a drift clip (child 3 to the negative side,
// child 4 to the positive) over it by the smoothed drift amount.
class AnimNodeDrift final : public AnimNodeDirection {
public:
    AnimNodeDrift() : AnimNodeDirection(kAnimNodeDrift, 5) {}
    AnimNode* Clone() const override;
    void OnRelevance(const AnimLogicUpdateParams* params) override;
    bool IsChildActive(uint32_t index) const override
    {
        return m_fDriftWeight > 0.0f && index == m_uiDriftNode;
    }
    uint32_t GetNumConcurrentAnims() const override;
    void UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state) override;
    bool UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state) override;

    uint32_t m_uiDriftNode = 0;
    uint32_t m_uiDriftState = 0;
    float m_fCurrentDrift = 0.0f;
    float m_fDriftWeight = 0.0f;
    float m_fDriftDelta = 0.2f;

private:
    AnimNode* DriftChild() const { return GetChildNode(3 + m_uiDriftNode); }
};

// Blends two leaves by the smoothed steering.
class AnimNodeDriftSubtype final : public AnimNode {
public:
    AnimNodeDriftSubtype() : AnimNode(kAnimNodeDriftSubtype, 2) {}
    AnimNode* Clone() const override { return new AnimNodeDriftSubtype(); }
    void OnRelevance(const AnimLogicUpdateParams*) override { m_fBlendFraction = 0.0f; }
    uint32_t GetNumConcurrentAnims() const override { return 2; }
    void UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state) override;
    bool UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state) override;

    float m_fSteerDelta = 0.2f;
    float m_fBlendFraction = 0.0f;
};

// Blends a slow (child 0) and a fast (child 1) child around the vehicle's
// drift-entering speed.
class AnimNodeSpeed2 final : public AnimNode {
public:
    AnimNodeSpeed2() : AnimNode(kAnimNodeSpeed2, 2) {}
    AnimNode* Clone() const override { return new AnimNodeSpeed2(); }
    int32_t GetNumFrames() const override;
    void OnRelevance(const AnimLogicUpdateParams* params) override;
    void OnCeaseRelevance() override { m_fSpeed = m_fBlendFraction = 0.0f; }
    uint32_t GetNumConcurrentAnims() const override;
    void StartConcurrentAnimations(float start, ConcurrentAnimation* anims, uint32_t& count, uint32_t capacity) override;
    void UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state) override;
    bool UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state) override;

    float m_fSpeed = 0.0f;
    float m_fSpeedDelta = 0.02f;
    float m_fBlendFraction = 0.0f;
};

// Chooses a shunt clip by severity and direction: children 0 to 8 light,
// medium and heavy from the left, right and back; 9 and 10 reversing into
// the left and right.
class AnimNodeShuntSelector final : public AnimNode {
public:
    AnimNodeShuntSelector() : AnimNode(kAnimNodeShuntSelect, 11) {}
    AnimNode* Clone() const override { return new AnimNodeShuntSelector(); }
    int32_t GetNumFrames() const override;
    void OnRelevance(const AnimLogicUpdateParams*) override { m_uiCurrTarget = -1; }
    void OnCeaseRelevance() override { m_uiCurrTarget = -1; }
    void UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state) override;
    bool UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state) override;

    int32_t m_uiCurrTarget = -1;
    float m_fShuntBlend = 0.0f;
    float m_fShuntBlendDelta = 0.5f;
};

// Plays the child the logic's animation id names (3 or more: none).
class AnimNodeLogicSelector final : public AnimNode {
public:
    AnimNodeLogicSelector() : AnimNode(kAnimNodeLogicSelect, 3) {}
    AnimNode* Clone() const override { return new AnimNodeLogicSelector(); }
    int32_t GetNumFrames() const override;
    void OnRelevance(const AnimLogicUpdateParams* params) override;
    void UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state) override;
    bool UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state) override;

    int32_t m_iCurrID = -1;

private:
    AnimNode* Current() const { return m_iCurrID >= 0 ? GetChildNode(static_cast<uint32_t>(m_iCurrID)) : nullptr; }
};

// Plays the collision kind's child, restarting the clip when the kind
// changes.
class AnimNodeCollision final : public AnimNode {
public:
    AnimNodeCollision() : AnimNode(kAnimNodeCollision, 4) {}
    AnimNode* Clone() const override { return new AnimNodeCollision(); }
    int32_t GetNumFrames() const override;
    bool IsFlagTurnedOn(uint32_t mask) const override;
    void OnRelevance(const AnimLogicUpdateParams* params) override;
    void UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state) override;
    bool UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state) override;

    int32_t m_iCollID = -1;
    uint32_t m_uCollisionType = 0;

private:
    AnimNode* Current() const { return m_iCollID >= 0 ? GetChildNode(static_cast<uint32_t>(m_iCollID)) : nullptr; }
};

// Forwards everything to its single child (the wheel-spin and wheelie nodes
// build on it).
class AnimNodeWheelspin : public AnimNode {
public:
    AnimNodeWheelspin() : AnimNode(kAnimNodeWheelspin, 1) {}
    AnimNode* Clone() const override { return new AnimNodeWheelspin(); }
    int32_t GetNumFrames() const override;
    void OnRelevance(const AnimLogicUpdateParams* params) override;
    void OnCeaseRelevance() override;
    bool IsAdditive() const override;
    uint32_t GetNumConcurrentAnims() const override;
    void StartConcurrentAnimations(float start, ConcurrentAnimation* anims, uint32_t& count, uint32_t capacity) override;
    void UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state) override;
    bool UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state) override;

protected:
    explicit AnimNodeWheelspin(AnimNodeTypes_t type) : AnimNode(type, 1) {}
};

// A wheelie stunt: plays its child to the end, again for each further stunt.
class AnimNodeWheelie final : public AnimNodeWheelspin {
public:
    AnimNodeWheelie() : AnimNodeWheelspin(kAnimNodeWheelieStunt) {}
    AnimNode* Clone() const override { return new AnimNodeWheelie(); }
    bool UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state) override;
};

// The special move's clips, chosen by the logic's animation id and steered
// by the racer's special-move animation requests.
class AnimNodeRevenge final : public AnimNode {
public:
    AnimNodeRevenge() : AnimNode(kAnimNodeRevenge, kMaxAnimNodeChildren) {}
    AnimNode* Clone() const override;
    void SetChildNode(uint32_t index, AnimNode* node) override;
    int32_t GetNumFrames() const override;
    bool IsFlagTurnedOn(uint32_t mask) const override;
    void OnCeaseRelevance() override { m_uCurrID = kNone; }
    void UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state) override;
    bool UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state) override;

    static constexpr uint32_t kNone = 0xFFFFFFFF;
    uint32_t m_auChildFlags[kMaxAnimNodeChildren] = {};
    uint32_t m_uCurrID = kNone;
    uint32_t m_uNumChildren = 0;

private:
    AnimNode* Current() const { return m_uCurrID < m_uNumChildren ? GetChildNode(m_uCurrID) : nullptr; }
};
