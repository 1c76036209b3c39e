#pragma once

#include <cstdint>

class ActiveAnimation;
class AnimAudioData;
class KoMatrix44;

// The racers lie above the engine: they own the playing-clip records and the
// sound events of animated objects. They set these hooks at start-up; unset,
// an animator has no clip record and no sound fires.
struct KoAnimatorHooks {
    ActiveAnimation* (*createActiveAnimation)() = nullptr;
    void (*destroyActiveAnimation)(ActiveAnimation* active) = nullptr;
    // Fires the events of `animHash` whose frames lie between the two frames
    // of a clip of `numFrames` frames.
    void (*processAudio)(AnimAudioData* data, uint32_t animHash, float fromFrame, float toFrame,
                         float numFrames) = nullptr;
    // Places the sounds at the linked branch's world matrix.
    void (*updateAudioMatrix)(AnimAudioData* data, const KoMatrix44& world) = nullptr;
};

void SetAnimatorHooks(const KoAnimatorHooks& hooks);
const KoAnimatorHooks& GetAnimatorHooks();
