/*
 * Turns a racer's driving state into a weighted list of animation clips. Inner nodes pick one
 * child or blend several, and leaves hand their clip to the controller. UpdateAnimLogic reads the
 * logic's parameters and moves choices and smoothed blend values; UpdatePlayingAnimationList then
 * uses those values, so it shows the result of the last logic update. Blending nodes push a scaled
 * weight on the AnimState around a child's listing, and leaves below read it back. Idle and random
 * selectors agree on a choice through counters in the shared RacerAnimUserData, while the
 * special-move node takes requests from the Racer. Leaves need FixupForStateController before
 * their frame counts mean anything.
 */
#include "racer/anim/AnimNodes.h"

#include <cmath>
#include <cstring>

#include "engine/animation/KoAnimation.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/DebugTTY.h"
#include "foundation/random/MTRandom.h"
#include "platform/DebugChannels.h"
#include "racer/Racer.h"
#include "racer/anim/AnimLogicParams.h"
#include "racer/anim/AnimState.h"
#include "racer/anim/AnimStatesController.h"
#include "resources/setup/RacerSetup.h"

namespace {

// Presentation draws: the game's own stream never moves for animation.
uint32_t Draw(uint32_t n) { return RandDraw.getRandMT_uint32_t() % n; }

// A missing child reports -1, the same answer AnimNode::GetNumFrames gives for a node without a
// length of its own.
int32_t FramesOf(const AnimNode* node) { return node != nullptr ? node->GetNumFrames() : -1; }

void ListOf(AnimNode* node, AnimStatesController& controller, AnimState& state)
{
    if (node != nullptr)
        node->UpdatePlayingAnimationList(controller, state);
}

// The child's list with its weight scaled by `fraction`.
void ListScaled(AnimNode* node, float fraction, AnimStatesController& controller, AnimState& state)
{
    if (node == nullptr)
        return;
    // The override is built from the weight in force, so nested blends multiply: a 0.5 branch
    // inside a 0.4 branch lists its clips at 0.2 of the state's weight. The pop must match the
    // push, or siblings listed later would inherit this fraction.
    state.PushWeightOverride(fraction * state.GetWeight());
    node->UpdatePlayingAnimationList(controller, state);
    state.PopWeightOverride();
}

void StartOf(AnimNode* node, float start, ConcurrentAnimation* anims, uint32_t& count, uint32_t capacity)
{
    if (node != nullptr)
        node->StartConcurrentAnimations(start, anims, count, capacity);
}

// A missing child counts as 0, so parents can add up their children without testing each one.
uint32_t ConcurrentOf(const AnimNode* node) { return node != nullptr ? node->GetNumConcurrentAnims() : 0; }

} // namespace

// --- AnimNode ---

void AnimNode::SetChildNode(uint32_t index, AnimNode* node)
{
    // An index past the node's limit is ignored; the node is then neither linked nor deleted here.
    if (index < m_uMaxChildren)
        m_apChildren[index] = node;
}

int32_t AnimNode::GetNumFrames() const { return -1; }

// Tells a selector whether it may choose again. A node bound to a state may do so only while that
// state is the one the logic wants, so a state being left keeps its clip. Additive nodes and nodes
// without a state are free at any time; null params give false for the rest.
bool AnimNode::IsSafeToChangeAnim(const AnimLogicUpdateParams* params) const
{
    return IsAdditive() || m_uState == kNoState || (params != nullptr && m_uState == params->m_Params.GetIdealStateId());
}

// Gives a fresh clone the source's hash, flags, state and blend time. The user data comes from the
// argument instead of the source, because selectors share choices through it and each racer's copy
// must share only within that racer.
void AnimNode::CopyIdentity(const AnimNode& source, RacerAnimUserData* userData)
{
    m_pUserData = userData;
    m_uNodeHash = source.m_uNodeHash;
    m_uFlags = source.m_uFlags;
    m_uState = source.m_uState;
    m_fBlendTime = source.m_fBlendTime;
}

// Runs the child's logic but drops its result and returns false, so a node that returns this value
// doesn't report changes made below it. AnimNodeWheelspin calls its child directly to pass the
// result up.
bool AnimNode::ChildLogic(AnimNode* child, const AnimLogicUpdateParams& params, AnimState& state)
{
    if (child != nullptr)
        child->UpdateAnimLogic(params, state);
    return false;
}

// --- AnimNodeAnimation ---

AnimNode* AnimNodeAnimation::Clone() const
{
    // The frame count and the concurrent slot are not copied: a clone has 0 frames and slot -1
    // until FixupForStateController and StartConcurrentAnimations have run on it.
    auto* copy = new AnimNodeAnimation();
    std::memcpy(copy->m_sAnimationName, m_sAnimationName, sizeof m_sAnimationName);
    copy->m_uiAnimHash = m_uiAnimHash;
    copy->m_pAnimation = m_pAnimation;
    copy->m_bAdditive = m_bAdditive;
    copy->m_bReverseOrderHack = m_bReverseOrderHack;
    copy->m_uBoneMask = m_uBoneMask;
    return copy;
}

void AnimNodeAnimation::SetAnimation(const char* name)
{
    const size_t length = strnlen(name, kAnimNameLength - 1);
    std::memcpy(m_sAnimationName, name, length);
    m_sAnimationName[length] = '\0';
    // Hashes the stored copy, not the argument, so a name that was cut short gets the hash of its
    // shortened form.
    m_uiAnimHash = Hash(m_sAnimationName);
}

void AnimNodeAnimation::StartConcurrentAnimations(float start, ConcurrentAnimation* anims, uint32_t& count,
                                                  uint32_t capacity)
{
    if (count >= capacity)
        return; // the state holds no more: this clip plays in the state's own frames
    // The slot is remembered because UpdatePlayingAnimationList passes it along with the clip.
    // Slots are handed out in the order the tree is walked, and the entry takes the frame count as
    // it stands now, so the fix-up has to come first.
    m_iConcurrentAnimIndex = static_cast<int32_t>(count);
    anims[count] = {start, start, m_fNumFrames, m_uiAnimHash};
    ++count;
}

void AnimNodeAnimation::UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state)
{
    // A branch scaled to zero adds no entry, so parents may list faded-out children without a test
    // of their own.
    if (state.GetWeight() > 0.0f)
        controller.AddAnimation(m_uiAnimHash, state, m_iConcurrentAnimIndex, m_uBoneMask);
}

void AnimNodeAnimation::FixupForStateController(const KoRenderInstance& instance)
{
    const KoRenderTree& tree = *instance.m_pTree;
    if (const KoAnimation* clip = tree.GetAnimByHash(m_uiAnimHash); clip != nullptr) {
        m_fNumFrames = static_cast<float>(clip->GetNumFrames());
        return;
    }
    // The frame count keeps its earlier value here, which is 0 for a new leaf. The first branch's
    // name only serves to identify the tree in the message.
    DebugTTYPrint(tty::kGraphics, "ERROR: Failed to fixup for state controller: %s 0x%08x %s\n",
                  tree.m_uNumBranches > 0 ? tree.GetBranch(0)->m_pName.get() : "none", m_uiAnimHash,
                  m_sAnimationName);
}

// --- AnimNodeIdleSelector ---

void AnimNodeIdleSelector::SetChildNode(uint32_t index, AnimNode* node)
{
    // The first node given for a slot stays; a second one or a null is ignored, so the count is
    // raised once per filled slot. Choices are drawn from that count, so slots should be filled
    // from 0 without gaps.
    if (index < m_uMaxChildren && m_apChildren[index] == nullptr && node != nullptr) {
        m_apChildren[index] = node;
        ++m_iNumChildNodes;
    }
}

int32_t AnimNodeIdleSelector::GetNumFrames() const { return FramesOf(Current()); }

void AnimNodeIdleSelector::OnRelevance(const AnimLogicUpdateParams*)
{
    // The base idle plays at once, and the flag makes the next choice the base again if this
    // selector is the one that makes it.
    m_bForceIdle1 = true;
    m_iCurrID = 0;
}

void AnimNodeIdleSelector::OnCeaseRelevance()
{
    // With -1 there is no current child, so nothing is listed, and the next permitted logic update
    // chooses anew without waiting for a wrap.
    m_bForceIdle1 = false;
    m_iCurrID = -1;
}

uint32_t AnimNodeIdleSelector::GetAnimationHash() const
{
    const AnimNode* child = Current();
    return child != nullptr && child->IsLeaf() ? static_cast<const AnimNodeAnimation*>(child)->m_uiAnimHash : 0;
}

void AnimNodeIdleSelector::UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state)
{
    if (m_iCurrID < m_iNumChildNodes)
        ListOf(Current(), controller, state);
}

bool AnimNodeIdleSelector::UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state)
{
    bool changed = false;
    if (IsSafeToChangeAnim(&params) && m_pUserData != nullptr) {
        RacerAnimUserData& d = *m_pUserData;
        // A current frame behind the previous one means the clip has looped, which is the moment
        // to switch idles without cutting one off.
        if (state.m_animControl.m_fPreviousFrame > state.m_animControl.m_fCurrentFrame)
            m_bDoSelect = true;
        if (m_bDoSelect || m_iCurrID < 0) {
            // The first selector to reach the wrap chooses for all.
            if (m_iCount == d.m_iIdleCount) {
                // Raising the shared count marks the choice as made. With two selectors both at 5,
                // the first raises it to 6 and chooses; the second finds 5 against 6, skips this
                // block and takes the stored choice.
                ++d.m_iIdleCount;
                // A variant is followed by the base idle, since any non-zero last choice goes back
                // to 0 here. Only after a base play with no repeats left is a new variant drawn.
                if (d.m_iNextIdleAnim != 0 || m_bForceIdle1) {
                    d.m_iNextIdleAnim = 0;
                    d.m_iIdleBaseRepeat = 0;
                } else if (d.m_iIdleBaseRepeat > 0) {
                    --d.m_iIdleBaseRepeat;
                    d.m_iNextIdleAnim = 0;
                } else {
                    // Child 0 is kept out of the draw: with four children, Draw(3) gives 0 to 2
                    // and the choice is 1 to 3. With one child or none the draw is skipped, as a
                    // modulo by zero would follow.
                    d.m_iNextIdleAnim =
                        m_iNumChildNodes > 1 ? 1 + static_cast<int32_t>(Draw(static_cast<uint32_t>(m_iNumChildNodes - 1)))
                                             : 0;
                }
            }
            m_iCount = d.m_iIdleCount;
            // The choice may have been drawn by a selector with more children, so a slot that is
            // empty here falls back to the base idle.
            m_iCurrID = GetChildNode(static_cast<uint32_t>(d.m_iNextIdleAnim)) != nullptr ? d.m_iNextIdleAnim : 0;
            m_bForceIdle1 = m_bDoSelect = false;
            changed = true;
        }
    }
    ChildLogic(Current(), params, state);
    return changed;
}

// --- AnimNodeRandomSelector ---

AnimNode* AnimNodeRandomSelector::Clone() const
{
    // The additive flag is copied so that the clone already answers IsAdditive before its children
    // are attached.
    auto* copy = new AnimNodeRandomSelector();
    copy->m_bAdditive = m_bAdditive;
    return copy;
}

void AnimNodeRandomSelector::SetChildNode(uint32_t index, AnimNode* node)
{
    if (index >= m_uMaxChildren || node == nullptr)
        return;
    m_apChildren[index] = node;
    // This is the highest filled index plus one, not a count of nodes: children at 0 and 3 give 4.
    // A draw that lands on a gap falls back to child 0 in OnRelevance.
    if (index + 1 > m_uNumChildren)
        m_uNumChildren = index + 1;
    // One additive child makes the whole selector additive for good, which also lets it choose
    // whatever state the logic wants.
    if (node->IsAdditive())
        m_bAdditive = true;
}

int32_t AnimNodeRandomSelector::GetNumFrames() const { return FramesOf(Current()); }

// Makes or adopts the choice shared by selectors with the same node hash. The first call looks up
// or claims a slot in the user data; after that the counts work as in the idle selector, where the
// node whose count equals the shared one draws and the others follow. If changing isn't safe or
// there is no user data, the current choice stays.
void AnimNodeRandomSelector::OnRelevance(const AnimLogicUpdateParams* params)
{
    if (!IsSafeToChangeAnim(params) || m_pUserData == nullptr)
        return;
    RacerAnimUserData& d = *m_pUserData;
    // -2 is left behind on the first pass, so the search runs once. A node that finds the table
    // full stays at -1 and doesn't try again.
    if (m_iUserDataIndex == -2) {
        m_iUserDataIndex = -1;
        for (int32_t k = 0; k < d.m_iNumRandomSelectors; ++k)
            if (d.m_iRandomSelectHash[k] == m_uNodeHash)
                m_iUserDataIndex = k;
        if (m_iUserDataIndex < 0 && d.m_iNumRandomSelectors < RacerAnimUserData::kMaxRandomSelectors) {
            m_iUserDataIndex = d.m_iNumRandomSelectors++;
            d.m_iRandomSelectHash[m_iUserDataIndex] = m_uNodeHash;
        }
    }
    if (m_iUserDataIndex < 0)
        return; // the table was full: the first choice stays
    const int32_t k = m_iUserDataIndex;
    if (m_iCount == d.m_iRandomSelectCount[k] && m_uNumChildren > 0) {
        ++d.m_iRandomSelectCount[k];
        // Two draws, then a step to the next child, rule out a repeat when there are at least two
        // children. With three children and a previous choice of 2, drawing 2 twice ends at (2 +
        // 1) % 3 = 0. A single child gives 0 each time.
        const int32_t previous = d.m_iNextRandomAnim[k];
        auto choice = static_cast<int32_t>(Draw(m_uNumChildren));
        if (choice == previous)
            choice = static_cast<int32_t>(Draw(m_uNumChildren));
        if (choice == previous)
            choice = (previous + 1) % static_cast<int32_t>(m_uNumChildren);
        d.m_iNextRandomAnim[k] = choice;
    }
    m_iCount = d.m_iRandomSelectCount[k];
    m_iCurrID = GetChildNode(static_cast<uint32_t>(d.m_iNextRandomAnim[k])) != nullptr ? d.m_iNextRandomAnim[k] : 0;
}

void AnimNodeRandomSelector::UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state)
{
    ListOf(Current(), controller, state);
}

bool AnimNodeRandomSelector::UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state)
{
    // After OnCeaseRelevance the id is -1. The choice is retried on each update until OnRelevance
    // is allowed to make one.
    if (m_iCurrID < 0)
        OnRelevance(&params);
    return ChildLogic(Current(), params, state);
}

// --- AnimNodeDirection ---

void AnimNodeDirection::CopyTunables(const AnimNodeDirection& source)
{
    // Only the tuning values are copied; the lean and blend state of the clone start from their
    // defaults.
    m_fLeanDelta = source.m_fLeanDelta;
    m_fLeanReturnDelta = source.m_fLeanReturnDelta;
    m_fDeadZone = source.m_fDeadZone;
}

AnimNode* AnimNodeDirection::Clone() const
{
    auto* copy = new AnimNodeDirection();
    copy->CopyTunables(*this);
    return copy;
}

// The centre clip's length stands for the whole node.
int32_t AnimNodeDirection::GetNumFrames() const { return FramesOf(GetChildNode(0)); }

void AnimNodeDirection::OnRelevance(const AnimLogicUpdateParams*)
{
    m_iBlendNode = -1;
    m_fLean = 0.0f;
    m_fBlendFraction = 0.0f;
}

void AnimNodeDirection::StartConcurrentAnimations(float start, ConcurrentAnimation* anims, uint32_t& count,
                                                  uint32_t capacity)
{
    // All three clips start at the same frame, whether or not they have weight yet, so a lean clip
    // that fades in later has a slot of its own.
    for (uint32_t i = 0; i < 3; ++i)
        StartOf(GetChildNode(i), start, anims, count, capacity);
}

bool AnimNodeDirection::UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state)
{
    float s = params.m_Params.GetSteering();
    const float k = params.m_Params.GetDrifting();
    // While drifting the lean follows the drift's side.
    if (std::fabs(k) > 0.001f)
        s = k > 0.001f ? 0.5f * (1.0f + s) : -0.5f * (1.0f + s);
    // Outside the dead zone the lean closes a fixed share of the gap per update: at 0.1 and full
    // steering it goes 0, 0.1, 0.19. Inside it the lean is multiplied by the return factor, so a
    // smaller factor centres faster; at 0.1 a lean of 0.5 falls to 0.05 and then 0.005.
    if (std::fabs(s) > m_fDeadZone)
        m_fLean += m_fLeanDelta * (s - m_fLean);
    else
        m_fLean *= m_fLeanReturnDelta;
    m_iBlendNode = m_fLean < -0.01f ? 1 : m_fLean > 0.01f ? 2 : -1;
    float fraction = m_iBlendNode < 0 ? 0.0f : std::fabs(m_fLean);
    fraction = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
    // Both ends snap because the smoothing only approaches its target. Below 0.02 the side child
    // is dropped altogether, and above 0.98 the centre clip gets weight 0 and is no longer listed.
    if (fraction < 0.02f) {
        fraction = 0.0f;
        m_iBlendNode = -1;
    } else if (fraction > 0.98f) {
        fraction = 1.0f;
    }
    m_fBlendFraction = fraction;
    for (uint32_t i = 0; i < 3; ++i)
        ChildLogic(GetChildNode(i), params, state);
    return false;
}

void AnimNodeDirection::UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state)
{
    // The two fractions add up to 1, so the blend keeps the state's total weight.
    ListScaled(GetChildNode(0), 1.0f - m_fBlendFraction, controller, state);
    if (m_iBlendNode >= 0)
        ListScaled(GetChildNode(static_cast<uint32_t>(m_iBlendNode)), m_fBlendFraction, controller, state);
}

// --- AnimNodeDrift ---

AnimNode* AnimNodeDrift::Clone() const
{
    auto* copy = new AnimNodeDrift();
    copy->CopyTunables(*this);
    copy->m_fDriftDelta = m_fDriftDelta;
    return copy;
}

void AnimNodeDrift::OnRelevance(const AnimLogicUpdateParams* params)
{
    // The base class resets only its own lean, so the drift amounts are cleared here and the two
    // drift children are told separately.
    m_fCurrentDrift = m_fDriftWeight = 0.0f;
    AnimNodeDirection::OnRelevance(params);
    for (uint32_t i = 3; i < 5; ++i)
        if (AnimNode* child = GetChildNode(i))
            child->OnRelevance(params);
}

uint32_t AnimNodeDrift::GetNumConcurrentAnims() const
{
    return 3 + ConcurrentOf(GetChildNode(3)) + ConcurrentOf(GetChildNode(4));
}

bool AnimNodeDrift::UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state)
{
    m_uiDriftState = params.m_Params.GetDriftState();
    // Closes a share of the gap per update, then snaps near 0 and 1. With the default 0.2 and full
    // drift the value runs 0.2, 0.36, 0.488 and so on, and becomes exactly 1 once it passes
    // 0.9375.
    m_fCurrentDrift += (params.m_Params.GetDrifting() - m_fCurrentDrift) * m_fDriftDelta;
    const float size = std::fabs(m_fCurrentDrift);
    if (size < 0.0625f)
        m_fCurrentDrift = 0.0f;
    else if (size > 0.9375f)
        m_fCurrentDrift = m_fCurrentDrift > 0.0f ? 1.0f : -1.0f;
    if (m_fCurrentDrift < -0.0625f || m_fCurrentDrift > 0.0625f) {
        // The side is changed only while there is a drift to show; at zero weight the last side
        // stays selected but is neither updated nor listed.
        m_uiDriftNode = m_fCurrentDrift < 0.0f ? 0 : 1;
        m_fDriftWeight = std::fabs(m_fCurrentDrift);
    } else {
        m_fDriftWeight = 0.0f;
    }
    AnimNodeDirection::UpdateAnimLogic(params, state);
    if (m_fDriftWeight > 0.0f)
        ChildLogic(DriftChild(), params, state);
    return false;
}

void AnimNodeDrift::UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state)
{
    // The steering blend gets what the drift clip leaves over. With a state weight of 0.8 and a
    // drift weight of 0.25, the direction children share 0.6 and the drift child gets 0.2. The pop
    // has to come before ListScaled, which reads the state's weight again.
    state.PushWeightOverride((1.0f - m_fDriftWeight) * state.GetWeight());
    AnimNodeDirection::UpdatePlayingAnimationList(controller, state);
    state.PopWeightOverride();
    if (m_fDriftWeight > 0.0f)
        ListScaled(DriftChild(), m_fDriftWeight, controller, state);
}

// --- AnimNodeDriftSubtype ---

bool AnimNodeDriftSubtype::UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState&)
{
    // Maps steering from -1..1 to 0..1, so straight ahead is an even blend of 0.5, and eases
    // toward it. Snapping to 0 lets the listing leave out the second clip.
    m_fBlendFraction += (0.5f * (1.0f + params.m_Params.GetSteering()) - m_fBlendFraction) * m_fSteerDelta;
    if (m_fBlendFraction < 0.001f)
        m_fBlendFraction = 0.0f;
    else if (m_fBlendFraction > 0.999f)
        m_fBlendFraction = 1.0f;
    return false;
}

void AnimNodeDriftSubtype::UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state)
{
    const AnimNode* first = GetChildNode(0);
    if (first == nullptr || !first->IsLeaf())
        return;
    const auto& leaf = static_cast<const AnimNodeAnimation&>(*first);
    // The leaves are added directly, not through their own listing, so that both can use the first
    // leaf's concurrent slot and run on the same frame. Their weights are scaled on the returned
    // entries, which may be null.
    ActiveAnimation* added = controller.AddAnimation(leaf.m_uiAnimHash, state, leaf.m_iConcurrentAnimIndex, kHashNone);
    if (m_fBlendFraction <= 0.0f)
        return;
    if (added != nullptr)
        added->m_fWeight *= 1.0f - m_fBlendFraction;
    const AnimNode* second = GetChildNode(1);
    if (second == nullptr || !second->IsLeaf())
        return;
    const auto& other = static_cast<const AnimNodeAnimation&>(*second);
    if (ActiveAnimation* blended = controller.AddAnimation(other.m_uiAnimHash, state, leaf.m_iConcurrentAnimIndex,
                                                           kHashNone))
        blended->m_fWeight *= m_fBlendFraction;
}

// --- AnimNodeSpeed2 ---

namespace {

// Below the vehicle's drift-entering speed the slow child plays.
bool IsSlow(const AnimLogicUpdateParams& params)
{
    // Without set-up data the threshold is 0.5. A speed exactly at the threshold counts as fast.
    const float threshold =
        params.m_pRacerSetup != nullptr ? params.m_pRacerSetup->m_VehicleParams.fDriftEnteringMinSpeed.GetAsFloat() : 0.5f;
    return params.m_Params.GetSpeed() < threshold;
}

} // namespace

int32_t AnimNodeSpeed2::GetNumFrames() const
{
    // Both children are required, as in the listing, and the slow child's length stands for the
    // node.
    return GetChildNode(0) != nullptr && GetChildNode(1) != nullptr ? GetChildNode(0)->GetNumFrames() : -1;
}

void AnimNodeSpeed2::OnRelevance(const AnimLogicUpdateParams* params)
{
    // The blend starts fully at one end, without a ramp, so a racer entering the state at speed
    // doesn't fade through the slow clip. Null params count as slow.
    m_fSpeed = params == nullptr || IsSlow(*params) ? 0.0f : 1.0f;
    m_fBlendFraction = m_fSpeed;
    for (uint32_t i = 0; i < 2; ++i)
        if (AnimNode* child = GetChildNode(i))
            child->OnRelevance(params);
}

uint32_t AnimNodeSpeed2::GetNumConcurrentAnims() const
{
    return ConcurrentOf(GetChildNode(0)) + ConcurrentOf(GetChildNode(1));
}

void AnimNodeSpeed2::StartConcurrentAnimations(float start, ConcurrentAnimation* anims, uint32_t& count,
                                               uint32_t capacity)
{
    count = 0;
    StartOf(GetChildNode(0), start, anims, count, capacity);
    StartOf(GetChildNode(1), start, anims, count, capacity);
}

bool AnimNodeSpeed2::UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state)
{
    ChildLogic(GetChildNode(0), params, state);
    ChildLogic(GetChildNode(1), params, state);
    // Moves in equal steps and clamps at the ends: with the default 0.02, a full change from slow
    // to fast takes about 50 updates.
    if (IsSlow(params))
        m_fSpeed = m_fSpeed - m_fSpeedDelta < 0.0f ? 0.0f : m_fSpeed - m_fSpeedDelta;
    else
        m_fSpeed = m_fSpeed + m_fSpeedDelta > 1.0f ? 1.0f : m_fSpeed + m_fSpeedDelta;
    m_fBlendFraction = m_fSpeed;
    return false;
}

void AnimNodeSpeed2::UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state)
{
    if (GetChildNode(0) == nullptr || GetChildNode(1) == nullptr)
        return;
    ListScaled(GetChildNode(0), 1.0f - m_fBlendFraction, controller, state);
    ListScaled(GetChildNode(1), m_fBlendFraction, controller, state);
}

// --- AnimNodeShuntSelector ---

int32_t AnimNodeShuntSelector::GetNumFrames() const
{
    return GetChildNode(0) != nullptr && GetChildNode(1) != nullptr ? GetChildNode(0)->GetNumFrames() : -1;
}

bool AnimNodeShuntSelector::UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state)
{
    bool changed = false;
    // The clip is chosen once and kept until OnRelevance or OnCeaseRelevance clears the target, so
    // later changes in severity or direction don't switch it midway.
    if (m_uiCurrTarget == -1) {
        constexpr int32_t kColumn[4] = {0, 0, 3, 6}; // unknown, light, medium, heavy
        constexpr int32_t kOffset[4] = {0, 0, 1, 2}; // unknown, left, right, back
        const int32_t offset = kOffset[params.m_Params.GetShuntDirection()];
        if (params.m_Params.GetIsReversing())
            m_uiCurrTarget = offset == 2 ? -1 : offset + 9; // no clip for reversing into the back
        else
            m_uiCurrTarget = kColumn[params.m_Params.GetShuntSeverity()] + offset;
        changed = true;
    }
    if (m_uiCurrTarget >= 0)
        ChildLogic(GetChildNode(static_cast<uint32_t>(m_uiCurrTarget)), params, state);
    return changed;
}

void AnimNodeShuntSelector::UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state)
{
    if (m_uiCurrTarget >= 0)
        ListOf(GetChildNode(static_cast<uint32_t>(m_uiCurrTarget)), controller, state);
}

// --- AnimNodeLogicSelector ---

int32_t AnimNodeLogicSelector::GetNumFrames() const { return FramesOf(Current()); }

void AnimNodeLogicSelector::OnRelevance(const AnimLogicUpdateParams* params)
{
    m_iCurrID = params != nullptr ? static_cast<int32_t>(params->m_Params.GetAnimationId()) : -1;
}

void AnimNodeLogicSelector::UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state)
{
    ListOf(Current(), controller, state);
}

bool AnimNodeLogicSelector::UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state)
{
    // The id is read only while none is held, so a later change of the logic's id has no effect
    // until OnRelevance runs again.
    if (IsSafeToChangeAnim(&params) && m_iCurrID < 0)
        OnRelevance(&params);
    return ChildLogic(Current(), params, state);
}

// --- AnimNodeCollision ---

int32_t AnimNodeCollision::GetNumFrames() const { return FramesOf(Current()); }

bool AnimNodeCollision::IsFlagTurnedOn(uint32_t mask) const
{
    const AnimNode* child = Current();
    // A flag counts as set if either the playing child or this node has it, so the answer can
    // change with the current child.
    return (child != nullptr && child->IsFlagTurnedOn(mask)) || AnimNode::IsFlagTurnedOn(mask);
}

void AnimNodeCollision::OnRelevance(const AnimLogicUpdateParams* params)
{
    // An id above 3 keeps the earlier child. The collision type isn't recorded here, so the first
    // logic update can still see a change and restart the clip.
    if (params != nullptr && params->m_Params.GetAnimationId() <= 3)
        m_iCollID = static_cast<int32_t>(params->m_Params.GetAnimationId());
}

void AnimNodeCollision::UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state)
{
    ListOf(Current(), controller, state);
}

bool AnimNodeCollision::UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state)
{
    bool changed = false;
    const uint32_t id = params.m_Params.GetAnimationId();
    // The last id is compared, not the child: an id above 3 restarts the state and reports a
    // change, yet the current child goes on playing.
    if (IsSafeToChangeAnim(&params) && id != m_uCollisionType) {
        m_uCollisionType = id;
        state.ResetAnimation(0.0f, 1.0f);
        if (id <= 3)
            m_iCollID = static_cast<int32_t>(id);
        changed = true;
    }
    ChildLogic(Current(), params, state);
    return changed;
}

// --- AnimNodeWheelspin, AnimNodeWheelie ---

int32_t AnimNodeWheelspin::GetNumFrames() const { return FramesOf(GetChildNode(0)); }

void AnimNodeWheelspin::OnRelevance(const AnimLogicUpdateParams* params)
{
    if (AnimNode* child = GetChildNode(0))
        child->OnRelevance(params);
}

void AnimNodeWheelspin::OnCeaseRelevance()
{
    if (AnimNode* child = GetChildNode(0))
        child->OnCeaseRelevance();
}

bool AnimNodeWheelspin::IsAdditive() const { return GetChildNode(0) != nullptr && GetChildNode(0)->IsAdditive(); }

uint32_t AnimNodeWheelspin::GetNumConcurrentAnims() const
{
    // Without a child the node still reports one animation, although StartConcurrentAnimations
    // then fills no slot.
    return GetChildNode(0) != nullptr ? GetChildNode(0)->GetNumConcurrentAnims() : 1;
}

void AnimNodeWheelspin::StartConcurrentAnimations(float start, ConcurrentAnimation* anims, uint32_t& count,
                                                  uint32_t capacity)
{
    StartOf(GetChildNode(0), start, anims, count, capacity);
}

void AnimNodeWheelspin::UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state)
{
    ListOf(GetChildNode(0), controller, state);
}

bool AnimNodeWheelspin::UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state)
{
    AnimNode* child = GetChildNode(0);
    // Returns the child's own result, so a change inside the child reaches the caller.
    return child != nullptr && child->UpdateAnimLogic(params, state);
}

bool AnimNodeWheelie::UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state)
{
    // The clip starts over only once it stands on its last frame and the logic still counts a
    // stunt. The play-to-end request below is renewed on every update.
    if (state.m_animControl.m_fCurrentFrame == state.m_animControl.m_fNumFrames &&
        params.m_Params.GetWheelyStuntCount() != 0)
        state.ResetAnimation(0.0f, 1.0f);
    const bool changed = AnimNodeWheelspin::UpdateAnimLogic(params, state);
    state.RequestPlayToEnd();
    return changed;
}

// --- AnimNodeRevenge ---

AnimNode* AnimNodeRevenge::Clone() const
{
    auto* copy = new AnimNodeRevenge();
    // The child count isn't copied, because SetChildNode rebuilds it as the clone's children are
    // attached; the flags have no such path.
    std::memcpy(copy->m_auChildFlags, m_auChildFlags, sizeof m_auChildFlags);
    return copy;
}

void AnimNodeRevenge::SetChildNode(uint32_t index, AnimNode* node)
{
    if (index >= m_uMaxChildren || node == nullptr)
        return;
    m_apChildren[index] = node;
    if (index + 1 > m_uNumChildren)
        m_uNumChildren = index + 1;
}

int32_t AnimNodeRevenge::GetNumFrames() const { return FramesOf(Current()); }

bool AnimNodeRevenge::IsFlagTurnedOn(uint32_t mask) const
{
    const AnimNode* child = Current();
    return (child != nullptr && child->IsFlagTurnedOn(mask)) || AnimNode::IsFlagTurnedOn(mask);
}

void AnimNodeRevenge::UpdatePlayingAnimationList(AnimStatesController& controller, AnimState& state)
{
    ListOf(Current(), controller, state);
}

bool AnimNodeRevenge::UpdateAnimLogic(const AnimLogicUpdateParams& params, AnimState& state)
{
    Racer::RevengeAnimControl none;
    // Without a racer the requests go to a local default, so the code below can read and clear
    // flags without testing for null.
    Racer::RevengeAnimControl& c = params.m_pRacer != nullptr ? params.m_pRacer->m_revengeAnimationControl : none;
    const bool safe = IsSafeToChangeAnim(&params);
    const uint32_t id = params.m_Params.GetAnimationId();
    bool changed = false;
    // Bit 4 asks for a restart. Clearing the current id makes the test below choose again even if
    // the id is unchanged. The bit is cleared only when it is acted on, so an unsafe moment leaves
    // the request pending.
    if (safe && (c.m_uFlags & 4) != 0) {
        state.ResetAnimation(0.0f, 1.0f);
        m_uCurrID = kNone;
        c.m_uFlags &= ~4u;
    }
    // Bit 2 isn't cleared here, so the requested speed is applied again on each update while it is
    // set.
    if ((c.m_uFlags & 2) != 0)
        state.m_animControl.m_fSpeed = c.m_fAnimSpeed;
    // Bit 1 forces the same id to be chosen again. An id without a clip doesn't become the current
    // one, so this branch runs again on each safe update and holds the speed at 0 until a usable
    // id arrives.
    if ((m_uCurrID != id || (c.m_uFlags & 1) != 0) && safe) {
        // Frozen until a clip of that id exists.
        state.m_animControl.m_fSpeed = 0.0f;
        if (id < m_uNumChildren) {
            changed = true;
            if (GetChildNode(id) != nullptr) {
                m_uCurrID = id;
                state.ResetAnimation(0.0f, 1.0f);
            }
        }
        c.m_uFlags &= ~1u;
    } else if (m_uCurrID < m_uNumChildren && (m_auChildFlags[m_uCurrID] & 1) != 0) {
        state.RequestPlayToEnd();
    }
    // The count itself is out of range too.
    if (m_uCurrID >= m_uNumChildren)
        m_uCurrID = kNone;
    ChildLogic(Current(), params, state);
    return changed;
}
