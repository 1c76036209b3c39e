/*
 * Keeps a pool of states split between a free list and an active list, both linked through
 * m_pNext. Update first takes off the states marked dead in the step before, then starts a
 * transition or state node if the ideal state has changed, and last advances the active states.
 * AddAnimState fades the others out as it starts a node, and UpdateActiveStates marks states dead
 * at weight 0 and lets a finished transition hand over to its target. UpdatePlayingAnimationList
 * is a separate pass that rebuilds the clip list from the active states.
 */
#include "racer/anim/AnimStatesController.h"

#include "racer/anim/AnimLogicParams.h"
#include "racer/anim/AnimNodeGraph.h"

AnimStatesController::AnimStatesController(AnimNodeGraph* graph) : m_pAnimNodeDictionary(graph)
{
    // The arrays are made once, at the graph's largest count, so starting a node allocates nothing
    // here. With a count of 0 or 1 they stay null, which StartAnimating checks for.
    const uint32_t concurrent = graph != nullptr ? graph->GetMaxNumConcurrentAnims() : 0;
    if (concurrent > 1)
        for (AnimState& state : m_aAnimStates)
            state.CreateConcurrentAnimations(concurrent);
    Reset();
}

void AnimStatesController::Reset()
{
    m_uCurrStateId = m_uNextStateId = m_uTransitionFromStateId = m_uTransitionToStateId = 0;
    m_uNumActiveAnimations = 0;
    for (uint32_t i = 0; i < kNumStates; ++i)
        m_aAnimStates[i].m_pNext = i + 1 < kNumStates ? &m_aAnimStates[i + 1] : nullptr;
    m_pFirstFreeState = &m_aAnimStates[0];
    m_pFirstActiveState = nullptr;
}

void AnimStatesController::Report(Callback callback, void* user, uint32_t flags, uint32_t from, uint32_t to,
                                  uint32_t id)
{
    if (callback == nullptr)
        return;
    const AnimStateChanged change{flags, from, to, id};
    callback(user, &change);
}

void AnimStatesController::Update(const AnimLogicUpdateParams& params, Callback callback, void* user)
{
    RemoveDeadStates();
    const uint32_t next = params.m_Params.GetIdealStateId();
    m_uNextStateId = next;
    const bool changing = next != m_uCurrStateId;
    // While a transition plays, m_uCurrStateId keeps the old state, so the ideal differs from it
    // in every such step. With current 3 and ideal 5, the running transition 3 to 5 is recognised
    // here and not started again; if the ideal turns to 7, a new change begins.
    const bool alreadyPlaying = m_pFirstActiveState != nullptr && m_uTransitionFromStateId == m_uCurrStateId &&
                                m_uTransitionToStateId == next;
    if (changing && !alreadyPlaying) {
        AnimNode* transition =
            m_pAnimNodeDictionary != nullptr ? m_pAnimNodeDictionary->FindByStateTransition(next, m_uCurrStateId)
                                             : nullptr;
        if (transition != nullptr) {
            // The shown state stays the old one until the transition ends.
            m_uTransitionFromStateId = m_uCurrStateId;
            m_uTransitionToStateId = next;
            Report(callback, user, AnimStateChanged::kStateChanged, m_uCurrStateId, next, 0);
            AddAnimState(transition, 1.0f, 0, &params);
        } else {
            Report(callback, user, AnimStateChanged::kStateChanged, next, next, 0);
            // Cleared before StartStateNode, because AddAnimState would otherwise label the new
            // state with the ids of an abandoned transition.
            m_uTransitionFromStateId = m_uTransitionToStateId = 0;
            StartStateNode(params);
            // Read back only now, since StartStateNode puts kStateUnknown into m_uNextStateId when
            // there is no node. A later step whose ideal differs from that looks for a node again.
            m_uCurrStateId = m_uNextStateId;
        }
    }
    UpdateActiveStates(params, callback, user);
}

void AnimStatesController::StartStateNode(const AnimLogicUpdateParams& params)
{
    AnimNode* node = m_pAnimNodeDictionary != nullptr ? m_pAnimNodeDictionary->FindByState(m_uNextStateId) : nullptr;
    if (node == nullptr) {
        m_uNextStateId = kStateUnknown;
        return;
    }
    const bool once = m_pAnimNodeDictionary->IsPassThroughState(m_uNextStateId);
    AddAnimState(node, 1.0f, once ? 0 : ActiveAnimation::kLoopForever, &params);
}

void AnimStatesController::AddAnimState(AnimNode* node, float speed, uint32_t loopCount,
                                        const AnimLogicUpdateParams* params)
{
    if (m_pFirstFreeState == nullptr)
        return;
    // Comes after the check for a free state, so a node is not told of its relevance when nothing
    // can be started.
    node->OnRelevance(params);
    const float blend = node->m_fBlendTime >= 0.0f ? node->m_fBlendTime : kDefaultBlendTime;
    const bool additive = node->IsAdditive();
    AnimState* target = nullptr;
    float others = 0.0f;
    // Finds the state that already plays this node and makes room among the others. With a blend
    // time of 0, a node that is not additive cuts all others to weight 0, additive ones included.
    // With a longer blend it fades out only the non-additive ones and adds up their weights;
    // additive states go on unless the node's flag cuts them. An additive node leaves non-additive
    // states alone.
    for (AnimState* s = m_pFirstActiveState; s != nullptr; s = s->m_pNext) {
        if (s->m_pAnimNode != nullptr && s->m_pAnimNode->m_uNodeHash == node->m_uNodeHash) {
            target = s; // playing already: it starts again
            continue;
        }
        const bool stateAdditive = s->m_pAnimNode != nullptr && s->m_pAnimNode->IsAdditive();
        if (blend == 0.0f) {
            if (!additive) {
                s->m_animControl.m_fWeight = 0.0f;
                s->m_animControl.m_fBlendIn = s->m_animControl.m_fBlendOut = 0.0f;
            }
        } else if ((s->m_uFlags & AnimState::kFlagDead) == 0) {
            if (stateAdditive) {
                if (node->IsFlagTurnedOn(AnimNode::kFlagCutsAdditiveStates)) {
                    s->m_animControl.m_fWeight = 0.0f;
                    s->m_animControl.m_fBlendIn = s->m_animControl.m_fBlendOut = 0.0f;
                }
            } else if (!additive) {
                s->StartBlendOut(blend);
                others += s->GetWeight();
            }
        }
    }
    const bool reused = target != nullptr;
    if (!reused) {
        target = m_pFirstFreeState;
        // The free list's link must be read before the state joins the active list, which
        // overwrites m_pNext.
        m_pFirstFreeState = target->m_pNext;
    }
    target->StartAnimating(node, 0.0f, speed, loopCount);
    // The new state begins with what the fading ones leave: if they hold 0.7 together it starts at
    // 0.3, and if they hold 1 or more it starts at 0. If none of them has weight, no fade-in is
    // begun.
    if (others > 0.0f && m_pFirstActiveState != nullptr)
        target->StartBlendIn(blend, others >= 1.0f ? 0.0f : 1.0f - others);
    if (additive) {
        target->m_uFromStateId = target->m_uToStateId = kStateAdditive;
    } else if (m_uTransitionFromStateId != 0 || m_uTransitionToStateId != 0) {
        // Differing ids mark a state as a transition, and UpdateActiveStates compares them with
        // the controller's pair to see which transition has ended. The pair must therefore be set
        // before this call.
        target->m_uFromStateId = m_uTransitionFromStateId;
        target->m_uToStateId = m_uTransitionToStateId;
    } else {
        target->m_uFromStateId = target->m_uToStateId = m_uNextStateId;
    }
    if (!reused) {
        // New states go to the front, so one added while UpdateActiveStates walks the list is not
        // stepped until the next update. A reused state keeps its place and its link.
        target->m_pNext = m_pFirstActiveState;
        m_pFirstActiveState = target;
    }
}

void AnimStatesController::UpdateActiveStates(const AnimLogicUpdateParams& params, Callback callback, void* user)
{
    const uint32_t id = params.m_Params.GetAnimationId();
    for (AnimState* s = m_pFirstActiveState; s != nullptr; s = s->m_pNext) {
        if (s->m_pAnimNode == nullptr)
            continue;
        AnimNode& node = *s->m_pAnimNode;
        // A play-to-end request lasts one step: it is dropped here, may be made anew during
        // UpdateAnimLogic, is read by UpdateAnimation and is dropped again on the way out.
        s->ClearTempOverrides();
        if (node.UpdateAnimLogic(params, *s))
            Report(callback, user, AnimStateChanged::kChoiceChanged, s->m_uFromStateId, s->m_uToStateId, id);
        if (!s->UpdateAnimation()) {
            s->ClearTempOverrides();
            continue;
        }
        ActiveAnimation& clip = s->m_animControl;
        // While it fades, the state is neither reported nor marked dead. Once its weight is 0 it
        // passes this test and is handled below like any other. A fade already under way is not
        // begun again.
        if (node.IsAdditive() && clip.m_fWeight > 0.0f) {
            // An additive state that played through fades away.
            if (clip.m_fBlendOut <= 0.0f)
                s->StartBlendOut(node.m_fBlendTime >= 0.0f ? node.m_fBlendTime : kDefaultBlendTime);
            s->ClearTempOverrides();
            continue;
        }
        const bool playToEnd = (s->m_uFlags & AnimState::kFlagPlayToEnd) != 0;
        // A finished clip under a play-to-end request is not done while it still has weight, so a
        // transition held this way does not hand over yet.
        const bool done = clip.m_fWeight == 0.0f || !playToEnd;
        if (done && clip.m_fWeight == 0.0f)
            s->m_uFlags |= AnimState::kFlagDead;
        if (done && s->m_uFromStateId != s->m_uToStateId && s->m_uFromStateId == m_uTransitionFromStateId &&
            s->m_uToStateId == m_uTransitionToStateId) {
            // The transition played out: its target takes over.
            Report(callback, user, AnimStateChanged::kStateChanged, m_uTransitionToStateId, m_uTransitionToStateId, 0);
            // Must come before StartStateNode, so that the target's state gets equal ids. It also
            // keeps the old transition, which may still be fading out, from matching again and
            // handing over twice.
            m_uTransitionFromStateId = m_uTransitionToStateId = 0;
            StartStateNode(params);
            m_uCurrStateId = m_uNextStateId;
        }
        // The end is told once, though a finished state comes by here in each step until it is
        // removed. A state held by a play-to-end request is reported every time instead, and gets
        // the mark only at weight 0.
        if (callback != nullptr && ((s->m_uFlags & AnimState::kFlagToldEnd) == 0 || playToEnd)) {
            if (!playToEnd || clip.m_fWeight == 0.0f)
                s->m_uFlags |= AnimState::kFlagToldEnd;
            if (done)
                Report(callback, user,
                       clip.m_fCurrentFrame < clip.m_fNumFrames ? AnimStateChanged::kEnded | AnimStateChanged::kEndedEarly
                                                               : AnimStateChanged::kEnded,
                       s->m_uFromStateId, s->m_uToStateId, 0);
            else
                Report(callback, user, AnimStateChanged::kPlayingToEnd, s->m_uFromStateId, s->m_uToStateId, id);
        }
        s->ClearTempOverrides();
    }
}

void AnimStatesController::RemoveDeadStates()
{
    bool removed = false;
    AnimState* previous = nullptr;
    for (AnimState* s = m_pFirstActiveState; s != nullptr;) {
        // Saved first, because the state's link is turned to the free list below.
        AnimState* next = s->m_pNext;
        if ((s->m_uFlags & AnimState::kFlagDead) != 0) {
            s->Reset();
            (previous != nullptr ? previous->m_pNext : m_pFirstActiveState) = next;
            s->m_pNext = m_pFirstFreeState;
            m_pFirstFreeState = s;
            removed = true;
        } else {
            previous = s;
        }
        s = next;
    }
    if (!removed)
        return;
    // Each group, additive and not, sums to 1 again; a group whose weights
    // are all 0 is left as it is.
    for (const bool additive : {false, true}) {
        float sum = 0.0f;
        for (AnimState* s = m_pFirstActiveState; s != nullptr; s = s->m_pNext)
            if (s->m_pAnimNode != nullptr && s->m_pAnimNode->IsAdditive() == additive)
                sum += s->GetWeight();
        if (sum <= 0.0f)
            continue;
        const float factor = 1.0f / sum;
        for (AnimState* s = m_pFirstActiveState; s != nullptr; s = s->m_pNext) {
            if (s->m_pAnimNode == nullptr || s->m_pAnimNode->IsAdditive() != additive)
                continue;
            // Weights of 0.5 and 0.3 sum to 0.8, so the factor 1.25 makes them 0.625 and 0.375.
            // The fade values take the same factor to stay in proportion to the weights.
            s->m_animControl.m_fWeight = s->GetWeight() * factor;
            s->m_animControl.m_fBlendIn *= factor;
            s->m_animControl.m_fBlendOut *= factor;
        }
    }
}

uint32_t AnimStatesController::UpdatePlayingAnimationList()
{
    m_uNumActiveAnimations = 0;
    for (AnimState* s = m_pFirstActiveState; s != nullptr; s = s->m_pNext)
        if (s->m_pAnimNode != nullptr)
            s->m_pAnimNode->UpdatePlayingAnimationList(*this, *s);
    return m_uNumActiveAnimations;
}

ActiveAnimation* AnimStatesController::AddAnimation(uint32_t hash, const AnimState& state, int32_t concurrentIndex,
                                                    uint32_t boneMask)
{
    if (m_uNumActiveAnimations >= kMaxActiveAnimations)
        return nullptr;
    ActiveAnimation& clip = m_aActiveAnimationList[m_uNumActiveAnimations++];
    // Copies over the whole entry, so the hash, mask and animation pointer have to be set
    // afterwards.
    state.CopyAnimControl(clip, concurrentIndex);
    clip.m_uAnimationHash = hash;
    clip.m_uBoneMask = boneMask;
    clip.m_pAnimation = nullptr;
    return &clip;
}

bool AnimStatesController::PlayAdditiveState(uint32_t nodeHash)
{
    // An additive state is only laid over something that plays, so an empty active list refuses
    // it. The node's OnRelevance gets null parameters on this path.
    if (m_pAnimNodeDictionary == nullptr || m_pFirstActiveState == nullptr)
        return false;
    AnimNode* node = m_pAnimNodeDictionary->FindByHash(nodeHash);
    if (node == nullptr)
        return false;
    AddAnimState(node, 1.0f, 0, nullptr);
    return true;
}

bool AnimStatesController::IsFlagTurnedOn(uint32_t mask) const
{
    for (const AnimState* s = m_pFirstActiveState; s != nullptr; s = s->m_pNext)
        if (s->m_pAnimNode != nullptr && s->m_pAnimNode->IsFlagTurnedOn(mask))
            return true;
    return false;
}

bool AnimStatesController::IsFlagTurnedOnOnAllNodes(uint32_t mask) const
{
    // With no active state the answer is true, while a state without a node makes it false.
    for (const AnimState* s = m_pFirstActiveState; s != nullptr; s = s->m_pNext)
        if (s->m_pAnimNode == nullptr || !s->m_pAnimNode->IsFlagTurnedOn(mask))
            return false;
    return true;
}

bool AnimStatesController::IsAnimationNodeActive(uint32_t nodeHash) const
{
    for (const AnimState* s = m_pFirstActiveState; s != nullptr; s = s->m_pNext)
        if (s->m_pAnimNode != nullptr && s->m_pAnimNode->m_uNodeHash == nodeHash)
            return true;
    return false;
}
