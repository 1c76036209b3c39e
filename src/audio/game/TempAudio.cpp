/*
 * Calls over the audio facade that take a name hash, look the noise or mix group up afresh and act
 * on it, keeping no state of their own. A hash that finds nothing ends in 1 or null, and no sound
 * is touched.
 */
#include "audio/game/TempAudio.h"

#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"

// The facade keeps no noise: its look-up searches every time too.
XoAL2_Noise* TempAudio_GetNoiseFromEventID(uint32_t eventHash) { return XoAudioInterface::GetNoiseFromEventID(eventHash); }

uint32_t TempAudio_StartEvent(uint32_t eventHash, uint32_t groupHash, bool restart)
{
    XoAL2_Noise* noise = TempAudio_GetNoiseFromEventID(eventHash);
    if (noise == nullptr)
        return 1;
    // A noise was found, so the audio manager exists: the facade's look-up gives null without one.
    // The group goes on before any start, so a new sound begins in it.
    if (XoAL1_Group* group = XoAudioInterface::m_AudioManager->GetGroup(groupHash); group != nullptr)
        noise->SetGroup(group);
    if (restart) {
        noise->Stop();
        return noise->Start();
    }
    return noise->IsPlaying() ? 0 : noise->Start();
}

uint32_t TempAudio_StopEvent(uint32_t eventHash)
{
    if (XoAL2_Noise* noise = XoAudioInterface::GetNoiseFromEventID(eventHash); noise != nullptr)
        noise->Stop();
    return 1;
}

uint32_t TempAudio_SetVolume(uint32_t eventHash, uint16_t level)
{
    XoAL2_Noise* noise = XoAudioInterface::GetNoiseFromEventID(eventHash);
    return noise != nullptr ? noise->SetVolume(level) : 1;
}

XoAL1_Group* TempAudio_GetMixGroupFromEventID(uint32_t groupHash)
{
    XoAL1_AudioManager* manager = XoAudioInterface::m_AudioManager;
    return manager != nullptr ? manager->GetGroup(groupHash) : nullptr;
}
