#pragma once

#include <cstdint>

#include "engine/animation/KoBaseAnimator.h"

class AnimStatesController;
struct AnimatedObjectParams;
class KoAnimation;
class KoRenderInstance;

// What a dynamic object asks of the racers' mixing animator beyond the
// common animator interface. The racers derive their mixer from this and
// set its creator at start-up; objects make it by kTypeHash.
class AnimMixerBase : public KoBaseAnimator {
public:
    static constexpr uint32_t kTypeHash = 0x8E729927; // the name hash of "AnimMixer"

    using AnimationCallback = void (*)(void* user, uint32_t a, uint32_t b);

    uint32_t GetTypeHash() const override { return kTypeHash; }

    // The frame set, as the mixer took it.
    virtual float SetCurrFrame(float frame) = 0;
    virtual void SetAnimSpeed(float speed) = 0;
    virtual void SetLoopCount(uint32_t count) = 0;
    virtual void RestartAnims() = 0;
    virtual float GetCurrAnimLastFrame() = 0;
    virtual float GetAnimSpeed() = 0;
    virtual void SetAnimationCallback(AnimationCallback callback, void* user, uint32_t a, uint32_t b) = 0;
    virtual void UpdateActiveAnimations(AnimStatesController* controller, AnimatedObjectParams* params) = 0;
    // Lists the active clips as debug text at (x, y); the lines used.
    virtual uint32_t RenderAnimList(int x, int y) = 0;
    virtual void SetupBoneMaskBasePose(uint32_t boneCount, const uint16_t* bones, KoAnimation* base) = 0;

    KoRenderInstance* m_pInstance = nullptr; // set by its creator
};

// Makes a mixer; unset, objects asking for one get none.
using AnimMixerCreator = AnimMixerBase* (*)();
void SetAnimMixerCreator(AnimMixerCreator creator);
AnimMixerCreator GetAnimMixerCreator();
