/*
 * Starts, steps and ends the play of one node. StartAnimating binds the node and wipes the clip
 * control; UpdateAnimation then advances the main clip, its fade and the concurrent clips by one
 * step, and Reset lets go of the node. The clip control is shared by all of this: its speed drives
 * the concurrent clips too, and CopyAnimControl hands out a copy of it that carries the weight
 * from GetWeight.
 */
#include "racer/anim/AnimState.h"

#include <cmath>

void AnimState::StartAnimating(AnimNode* node, float startFrame, float speed, uint32_t loopCount)
{
    // A state that starts again while marked dead would otherwise be taken off at the controller's
    // next step, and its new end would go unreported.
    m_uFlags &= ~(kFlagDead | kFlagToldEnd);
    m_animControl.Clear();
    m_pAnimNode = node;
    m_animControl.m_fNumFrames = static_cast<float>(node->GetNumFrames());
    m_animControl.m_uLoopCount = loopCount;
    m_animControl.m_fCurrentFrame = m_animControl.m_fPreviousFrame = m_animControl.m_fPreviousInterpolated = startFrame;
    m_animControl.m_fSpeed = speed;
    if (node->IsAdditive())
        m_animControl.m_uFlags |= ActiveAnimation::kFlagLayered;
    // Zeroed first, so that a node with a single clip does not step the concurrent clips of the
    // node played before.
    m_uNumConcurrentAnims = 0;
    if (node->GetNumConcurrentAnims() > 1 && m_aConcurrentAnims != nullptr)
        node->StartConcurrentAnimations(startFrame, m_aConcurrentAnims, m_uNumConcurrentAnims,
                                        m_uMaxNumConcurrentAnims);
}

void AnimState::ResetAnimation(float frame, float speed)
{
    m_animControl.m_fCurrentFrame = m_animControl.m_fPreviousFrame = frame;
    m_animControl.m_fSpeed = speed;
    m_animControl.m_uFlags &= ~ActiveAnimation::kFlagFinished;
}

void AnimState::CreateConcurrentAnimations(uint32_t count)
{
    delete[] m_aConcurrentAnims;
    m_aConcurrentAnims = new ConcurrentAnimation[count];
    m_uMaxNumConcurrentAnims = count;
    m_uNumConcurrentAnims = 0;
}

void AnimState::CopyAnimControl(ActiveAnimation& destination, int32_t concurrentIndex) const
{
    destination = m_animControl;
    destination.m_pNext = nullptr;
    if (concurrentIndex >= 0 && static_cast<uint32_t>(concurrentIndex) < m_uNumConcurrentAnims) {
        const ConcurrentAnimation& clip = m_aConcurrentAnims[concurrentIndex];
        destination.m_fCurrentFrame = clip.m_fCurrentFrame;
        destination.m_fPreviousFrame = clip.m_fPreviousFrame;
        destination.m_fNumFrames = clip.m_fNumFrames;
    }
    destination.m_fWeight = GetWeight();
}

float AnimState::GetWeight() const
{
    // Only the top override counts, and it replaces the faded weight: with a clip weight of 0.4
    // and overrides 1.0 then 0.25, the result is 0.25.
    return m_uOverrideWeightStackPos > 0 ? m_afOverrideWeightStack[m_uOverrideWeightStackPos - 1]
                                         : m_animControl.m_fWeight;
}

void AnimState::PushWeightOverride(float weight)
{
    if (m_uOverrideWeightStackPos < kMaxWeightOverrides)
        m_afOverrideWeightStack[m_uOverrideWeightStackPos++] = weight;
}

void AnimState::PopWeightOverride()
{
    if (m_uOverrideWeightStackPos > 0)
        --m_uOverrideWeightStackPos;
}

bool AnimState::UpdateAnimation()
{
    if (m_pAnimNode == nullptr)
        return false;
    m_animControl.m_fNumFrames = static_cast<float>(m_pAnimNode->GetNumFrames());
    m_animControl.Update((m_uFlags & kFlagPlayToEnd) != 0);
    m_animControl.UpdateBlendWeight();
    for (uint32_t i = 0; i < m_uNumConcurrentAnims; ++i) {
        ConcurrentAnimation& clip = m_aConcurrentAnims[i];
        clip.m_fPreviousFrame = clip.m_fCurrentFrame;
        clip.m_fCurrentFrame += m_animControl.m_fSpeed;
        // Concurrent clips loop on their own lengths: at length 10, frame 10.5 wraps to 0.5 and
        // frame -0.5 to 9.5. A clip of length 0 stays at 0, which keeps fmod from dividing by
        // zero.
        if (clip.m_fCurrentFrame >= clip.m_fNumFrames)
            clip.m_fCurrentFrame = clip.m_fNumFrames > 0.0f ? std::fmod(clip.m_fCurrentFrame, clip.m_fNumFrames) : 0.0f;
        else if (clip.m_fCurrentFrame < 0.0f)
            clip.m_fCurrentFrame += clip.m_fNumFrames;
    }
    const bool finished = m_animControl.m_fWeight == 0.0f || m_animControl.IsFinished();
    // Under a play-to-end request the caller still gets the finish, but the clip does not keep the
    // mark.
    if (finished && (m_uFlags & kFlagPlayToEnd) != 0)
        m_animControl.m_uFlags &= ~ActiveAnimation::kFlagFinished;
    return finished;
}

void AnimState::Reset()
{
    if (m_pAnimNode != nullptr)
        m_pAnimNode->OnCeaseRelevance();
    m_animControl.Clear();
    m_uFlags = 0;
    m_uFromStateId = m_uToStateId = 0;
    m_uOverrideWeightStackPos = 0;
    m_bFinished = true;
    m_pAnimNode = nullptr;
}
