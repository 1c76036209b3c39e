// The object's animator: made by kind, and the operations that pass through
// to it (the mixer's only when the animator is one).
#include "engine/animation/KoInstanceAnimator.h"
#include "engine/tree/KoRenderTree.h"
#include "objects/BKTDynamicObject.h"

// Creates the object's animator and forwards playback calls to it. The general calls go straight
// to whatever animator is there after a null check, while the mixer's own operations first pass
// through Mixer(), which gives null for any other kind. Callers therefore need no check of their
// own: without a suitable animator a call does nothing, or answers false, zero or null. Animation
// lookups take another path, through the first instance's tree, and work with no animator at all.
void BKTDynamicObject::SetAnimator(uint32_t typeHash)
{
    KoBaseAnimator* made = nullptr;
    if (typeHash == KoInstanceAnimator::kTypeHash) {
        auto* animator = new KoInstanceAnimator;
        // The instance pointer is copied once, so an instance given to the object later does not
        // reach the animator from here. The mixer branch below does the same.
        animator->m_pInstance = m_pInstance;
        made = animator;
    } else if (typeHash == AnimMixerBase::kTypeHash && GetAnimMixerCreator() != nullptr) {
        AnimMixerBase* mixer = GetAnimMixerCreator()();
        if (mixer != nullptr)
            mixer->m_pInstance = m_pInstance;
        made = mixer;
    }
    // Null here means an unknown kind, no registered mixer creator, or a creator that returned
    // nothing. Leaving before the delete keeps the present animator running in all three cases.
    if (made == nullptr)
        return;
    // The animator replaced is the object's own: it goes.
    delete m_pAnimator;
    m_pAnimator = made;
}

AnimMixerBase* BKTDynamicObject::Mixer() const
{
    // The type hash is what makes the static_cast valid, so a class answering with the mixer's
    // hash has to derive from AnimMixerBase.
    return m_pAnimator != nullptr && m_pAnimator->GetTypeHash() == AnimMixerBase::kTypeHash
               ? static_cast<AnimMixerBase*>(m_pAnimator)
               : nullptr;
}

bool BKTDynamicObject::PlayAnimation(uint32_t animHash, float speed, float blendTime, uint32_t loopCount,
                                     float startFrame)
{
    return m_pAnimator != nullptr && m_pAnimator->PlayAnimation(animHash, speed, blendTime, loopCount, startFrame);
}

void BKTDynamicObject::CeaseAllAnimations()
{
    if (m_pAnimator != nullptr)
        m_pAnimator->CeaseAllAnimations();
}

bool BKTDynamicObject::OverlayAnimationFrame(uint32_t animHash, float frame)
{
    return m_pAnimator != nullptr && m_pAnimator->OverlayAnimationFrame(animHash, frame);
}

bool BKTDynamicObject::IsAnimating() const { return m_pAnimator != nullptr && m_pAnimator->IsAnimating(); }

bool BKTDynamicObject::HasJustLooped() const { return m_pAnimator != nullptr && m_pAnimator->HasJustLooped(); }

bool BKTDynamicObject::WillLoopNext() const { return m_pAnimator != nullptr && m_pAnimator->WillLoopNext(); }

float BKTDynamicObject::GetAnimFrame() const { return m_pAnimator != nullptr ? m_pAnimator->GetCurrentFrame() : 0.0f; }

float BKTDynamicObject::GetNumFrames() const { return m_pAnimator != nullptr ? m_pAnimator->GetNumFrames() : 0.0f; }

float BKTDynamicObject::GetCurrentFrame(uint32_t) const
{
    if (m_pAnimator == nullptr)
        return 0.0f;
    const uint32_t kind = m_pAnimator->GetTypeHash();
    // Narrower than GetAnimFrame, which asks an animator of any kind: here a kind other than these
    // two reads as frame 0.
    return kind == AnimMixerBase::kTypeHash || kind == KoInstanceAnimator::kTypeHash ? m_pAnimator->GetCurrentFrame()
                                                                                     : 0.0f;
}

float BKTDynamicObject::GetLastFrame(uint32_t) const
{
    AnimMixerBase* mixer = Mixer();
    return mixer != nullptr ? mixer->GetCurrAnimLastFrame() : 0.0f;
}

float BKTDynamicObject::GetAnimSpeed(uint32_t) const
{
    AnimMixerBase* mixer = Mixer();
    return mixer != nullptr ? mixer->GetAnimSpeed() : 0.0f;
}

float BKTDynamicObject::SetAnimFrame(float frame)
{
    AnimMixerBase* mixer = Mixer();
    // Zero is also the answer without a mixer, so a returned 0 does not prove that the frame was
    // set.
    return mixer != nullptr ? mixer->SetCurrFrame(frame) : 0.0f;
}

void BKTDynamicObject::SetAnimSpeed(float speed)
{
    if (AnimMixerBase* mixer = Mixer())
        mixer->SetAnimSpeed(speed);
}

void BKTDynamicObject::SetAnimLoopCount(uint32_t count)
{
    if (AnimMixerBase* mixer = Mixer())
        mixer->SetLoopCount(count);
}

void BKTDynamicObject::RestartAnims()
{
    if (AnimMixerBase* mixer = Mixer())
        mixer->RestartAnims();
}

void BKTDynamicObject::SetAnimationCallback(AnimMixerBase::AnimationCallback callback, void* user, uint32_t a,
                                            uint32_t b)
{
    if (AnimMixerBase* mixer = Mixer())
        mixer->SetAnimationCallback(callback, user, a, b);
}

void BKTDynamicObject::UpdateActiveAnimations(AnimStatesController* controller, AnimatedObjectParams* params)
{
    // A null controller stops the call here, but params is handed on unchecked.
    if (AnimMixerBase* mixer = Mixer(); mixer != nullptr && controller != nullptr)
        mixer->UpdateActiveAnimations(controller, params);
}

uint32_t BKTDynamicObject::RenderAnimList(int x, int y)
{
    AnimMixerBase* mixer = Mixer();
    return mixer != nullptr ? mixer->RenderAnimList(x, y) : 0;
}

void BKTDynamicObject::SetupBoneMaskBasePose(uint32_t boneCount, const uint16_t* bones, KoAnimation* base)
{
    if (AnimMixerBase* mixer = Mixer())
        mixer->SetupBoneMaskBasePose(boneCount, bones, base);
}

KoAnimation* BKTDynamicObject::GetAnimByHash(uint32_t animHash) const
{
    // Only the first instance's tree is searched, not those of the instances chained behind it.
    if (m_pInstance == nullptr || m_pInstance->m_pTree == nullptr)
        return nullptr;
    return m_pInstance->m_pTree->GetAnimByHash(animHash);
}

bool BKTDynamicObject::AnimExists(uint32_t animHash) const { return GetAnimByHash(animHash) != nullptr; }
