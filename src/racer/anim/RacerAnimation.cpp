/*
 * Connects the engine's animation hooks to the racer's own types and keeps a copy of the caller's
 * hooks for GetRacerAnimationHooks. InstallRacerAnimation sets all three, and RemoveRacerAnimation
 * empties them again.
 */
#include "racer/anim/RacerAnimation.h"

#include "engine/animation/KoAnimatorHooks.h"
#include "racer/anim/AAE_Loader.h"
#include "racer/anim/AnimMixer.h"

namespace {

RacerAnimationHooks s_hooks;

} // namespace

void InstallRacerAnimation(const RacerAnimationHooks& hooks)
{
    s_hooks = hooks;
    SetAnimMixerCreator([]() -> AnimMixerBase* { return new AnimMixer(); });
    KoAnimatorHooks animator;
    // These two belong together: what one makes with new, the other frees with delete, so a change
    // of allocation must touch both.
    animator.createActiveAnimation = []() { return new ActiveAnimation(); };
    animator.destroyActiveAnimation = [](ActiveAnimation* active) { delete active; };
    animator.processAudio = [](AnimAudioData* data, uint32_t animHash, float from, float to, float frames) {
        data->Process(animHash, from, to, frames);
    };
    animator.updateAudioMatrix = [](AnimAudioData* data, const KoMatrix44& world) { data->UpdateMatrix(world); };
    SetAnimatorHooks(animator);
}

void RemoveRacerAnimation()
{
    SetAnimatorHooks({});
    SetAnimMixerCreator(nullptr);
    s_hooks = {};
}

const RacerAnimationHooks& GetRacerAnimationHooks() { return s_hooks; }
