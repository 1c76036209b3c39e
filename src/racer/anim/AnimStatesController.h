#pragma once

#include <cstdint>

#include "racer/anim/AnimStateChanged.h"
#include "racer/anim/ActiveAnimation.h"
#include "racer/anim/AnimState.h"

class AnimNodeGraph;
struct AnimLogicUpdateParams;

// Runs one racer's animation graph: each logic step it plays the node of the
// racer's ideal state (or of the transition into it), cross-fading the
// states that played before, with additive states on top, and reports every
// change to its owner. On request it collects the clips the playing nodes
// want, with their weights, for the racer's mixers to mirror.
class AnimStatesController {
public:
    static constexpr uint32_t kNumStates = 8;
    static constexpr uint32_t kMaxActiveAnimations = 12;
    static constexpr float kDefaultBlendTime = 0.5f;

    using Callback = void (*)(void* user, const AnimStateChanged* change);

    explicit AnimStatesController(AnimNodeGraph* graph);

    void Reset();
    void Update(const AnimLogicUpdateParams& params, Callback callback, void* user);
    uint32_t UpdatePlayingAnimationList();
    // A copy of the state's clip control under `hash`; null when the list
    // is full.
    ActiveAnimation* AddAnimation(uint32_t hash, const AnimState& state, int32_t concurrentIndex, uint32_t boneMask);
    bool PlayAdditiveState(uint32_t nodeHash);
    bool IsFlagTurnedOn(uint32_t mask) const;
    bool IsFlagTurnedOnOnAllNodes(uint32_t mask) const;
    bool IsAnimationNodeActive(uint32_t nodeHash) const;

    uint32_t GetNumActiveAnimations() const { return m_uNumActiveAnimations; }
    const ActiveAnimation& GetActiveAnimation(uint32_t i) const { return m_aActiveAnimationList[i]; }
    AnimState* GetFirstActiveState() const { return m_pFirstActiveState; }

    uint32_t m_uCurrStateId = 0;
    uint32_t m_uNextStateId = 0;
    uint32_t m_uTransitionFromStateId = 0;
    uint32_t m_uTransitionToStateId = 0;
    uint32_t m_uNumActiveAnimations = 0;

private:
    void AddAnimState(AnimNode* node, float speed, uint32_t loopCount, const AnimLogicUpdateParams* params);
    // The state node of m_uNextStateId, or shown state 0 without one.
    void StartStateNode(const AnimLogicUpdateParams& params);
    void RemoveDeadStates();
    void UpdateActiveStates(const AnimLogicUpdateParams& params, Callback callback, void* user);
    static void Report(Callback callback, void* user, uint32_t flags, uint32_t from, uint32_t to, uint32_t id);

    AnimNodeGraph* m_pAnimNodeDictionary;
    AnimState m_aAnimStates[kNumStates];
    AnimState* m_pFirstFreeState = nullptr;
    AnimState* m_pFirstActiveState = nullptr;
    ActiveAnimation m_aActiveAnimationList[kMaxActiveAnimations];
};
