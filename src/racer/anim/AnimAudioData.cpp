/*
 * Starts and places the sounds tied to an animation clip. Process scans the entry table for the
 * clip's hash, triggers non-looping sounds whose frame lies in the span just played, and moves 3D
 * ones along; both calls pass on the place UpdateMatrix last stored.
 */
#include "racer/anim/AAE_Loader.h"
#include "racer/anim/RacerAnimation.h"

void AnimAudioData::Process(uint32_t animHash, float previous, float current, float numFrames) const
{
    if (m_AnimAudioEntryData == nullptr || m_NumAnimEntries == 0)
        return;
    const RacerAnimationHooks& hooks = GetRacerAnimationHooks();
    for (uint16_t i = 0; i < m_NumAnimEntries; ++i) {
        const AnimAudioEntry& e = m_AnimAudioEntryData[i];
        if (e.animHash != animHash)
            continue;
        // The file counts 30 frames a second, the clips 60.
        const float frame = 2.0f * e.frameIndex;
        // A current below previous is read as a wrap: with 60 frames, going from 58 to 3 catches
        // entries at 58 to 60 and at 0 to 3.
        const bool crossed = previous <= current ? previous <= frame && frame <= current
                                                 : (previous <= frame && frame <= numFrames) ||
                                                       (0.0f <= frame && frame <= current);
        const bool is3D = (e.flags & AnimAudioEntry::kFlag3D) != 0;
        if (crossed && (e.flags & AnimAudioEntry::kFlagLooping) == 0 && hooks.triggerAnimSound != nullptr)
            hooks.triggerAnimSound(e.hash, is3D, (e.flags & AnimAudioEntry::kFlag2DDistance) != 0, false, m_Position,
                                   m_Velocity);
        // Kept apart from the crossing test, so 3D sounds, looping ones included, follow the
        // position on each call for their clip.
        if (is3D && hooks.updateAnimAudioPositions != nullptr)
            hooks.updateAnimAudioPositions(e.hash, m_Position, m_Velocity);
    }
}

void AnimAudioData::UpdateMatrix(const KoMatrix44& world)
{
    m_Position = KoVector3(world.m_vTran.x, world.m_vTran.y, world.m_vTran.z);
    m_Velocity = KoVector3(0.0f, 0.0f, 0.0f);
}
