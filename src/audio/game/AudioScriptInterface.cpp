/*
 * Carries out the scripts' audio requests by looking up the noise or mix group behind a hash and
 * acting on it; in the music, ducking and object-sound calls an unknown hash does nothing. Object
 * sounds first go through PlaceAtBody, which chooses between 3D and 2D by the number of views, and
 * collisions also get an attenuation from the body's speed. ClearGameHeap is the one call that
 * waits.
 */
#include "audio/game/AudioScriptInterface.h"

#include <cmath>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al0/XoAL0_Wait.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/AudioGameState.h"
#include "audio/game/CommentaryManager.h"
#include "audio/game/TempAudio.h"
#include "audio/interface/XoAudioInterface.h"
#include "collision/body/CollidableBody.h"
#include "framework/GameTime.h"
#include "platform/os/OSClock.h"

namespace {

// Null until the application sets it; DuckMusic then ducks without asking for a release.
AudioScriptInterface::DuckTimerHook s_duckTimer = nullptr;

XoVector3 ToXo(const KoVector3& v) { return {v.GetXAsFloat(), v.GetYAsFloat(), v.GetZAsFloat()}; }

} // namespace

void AudioScriptInterface::SetDuckTimerHook(DuckTimerHook hook) { s_duckTimer = hook; }

uint32_t AudioScriptInterface::Start(uint32_t eventHash, uint32_t /*unused*/, bool restart)
{
    return TempAudio_StartEvent(eventHash, 0, restart);
}

uint32_t AudioScriptInterface::Stop(uint32_t eventHash) { return TempAudio_StopEvent(eventHash); }

void AudioScriptInterface::StartSpeech(uint32_t commentHash)
{
    CommentaryManager::TriggerHUDComment(commentHash, kSpeechRelevanceMs, false);
}

void AudioScriptInterface::StartMusic(uint32_t eventHash, uint32_t /*unused*/, bool /*unusedFlag*/)
{
    // The playing test keeps a repeated request from starting the music again.
    if (XoAL2_Noise* noise = TempAudio_GetNoiseFromEventID(eventHash); noise != nullptr && !noise->IsPlaying())
        noise->Start();
}

void AudioScriptInterface::StopMusic(uint32_t eventHash)
{
    if (XoAL2_Noise* noise = TempAudio_GetNoiseFromEventID(eventHash); noise != nullptr)
        noise->Stop();
}

void AudioScriptInterface::DuckMusic(uint32_t groupHash)
{
    XoAL1_Group* group = TempAudio_GetMixGroupFromEventID(groupHash);
    if (group == nullptr)
        return;
    group->SetDuckVolume(kDuckLevel, kDuckSteps);
    // Reached only when a group was ducked, so an unknown name starts no release timer.
    if (s_duckTimer != nullptr)
        s_duckTimer(kDuckMs);
}

void AudioScriptInterface::AddMusicCue(uint32_t eventHash)
{
    XoAL2_Noise* noise = TempAudio_GetNoiseFromEventID(eventHash);
    // Tested before the music state changes, so an unknown event does not start an empty cue.
    if (noise == nullptr)
        return;
    XoAudioInterface::SetMusicState(XoAudioInterface_Command_Start, false);
    XoAudioInterface::AddMusicCue(noise);
}

void AudioScriptInterface::ClearMusicCue() { XoAudioInterface::SetMusicState(XoAudioInterface_Command_Stop, true); }

void AudioScriptInterface::ClearGameHeap()
{
    XoAudioInterface::ClearGameHeap();
    // A load waiting on a drive problem could hold the caller for ever.
    const OSTime start = OSGetTime();
    // The caller is held in this loop, so the loop runs the audio update itself and reports the 20
    // ms just waited. At 20 ms a round the limit allows about 200 rounds.
    while (!XoAudioInterface::IsAsyncFinished()) {
        if (OSGetTime() - start >= OSMillisecondsToTicks(kClearHeapLimitMs)) {
            XoOutput("XoA: AudioScriptInterface::ClearGameHeap - the audio queue is still busy after %u ms\n",
                     kClearHeapLimitMs);
            return;
        }
        XoAL0_Wait(kClearHeapWaitMs);
        XoAudioInterface::Update(kClearHeapWaitMs);
    }
}

// A displacement of 2.5 gives ratio 0.5 and attenuation 600; from 5 upwards the attenuation is 0,
// the full level. On false the output is left unwritten.
bool AudioScriptInterface::CollisionAttenuation(float displacement, uint16_t& attenuation)
{
    const float ratio = displacement / kVelocityDivisor;
    // Written as a negated comparison so that a NaN displacement is refused too.
    if (!(ratio > kMinVelocity))
        return false;
    attenuation = ratio < 1.0f ? static_cast<uint16_t>(static_cast<float>(kMaxAttenuation) * (1.0f - ratio)) : 0;
    return true;
}

void AudioScriptInterface::PlaceAtBody(XoAL2_Noise& noise, CollidableBody& body)
{
    if (GetAudioGameState().GetNumViews() == 1) {
        if (noise.GetType() != XoAL1_ChannelType_3D) {
            // The noise is stopped before its channel type changes, and only when the type
            // differs, so a sound already of the right type plays on.
            noise.Stop();
            noise.SetType(XoAL1_ChannelType_3D);
        }
        // The velocity is scaled to one logic step and stored in the body itself, so this call
        // changes the body as well as the noise.
        body.m_vScaledLinearVelocity = body.m_vLinearVelocity * GameTime::ms_fLogicTime;
        noise.SetPosition(ToXo(body.m_vPosition), ToXo(body.m_vScaledLinearVelocity));
    } else if (noise.GetType() != XoAL1_ChannelType_2D) {
        noise.Stop();
        noise.SetType(XoAL1_ChannelType_2D);
    }
}

void AudioScriptInterface::StartObjCollision(uint32_t /*unusedEvent*/, bool /*unusedFlag*/, CollidableBody* body)
{
    static const uint32_t kGenericCollision = XoAL0_Hash_String("COL_GEN_M");
    XoAL2_Noise* noise = TempAudio_GetNoiseFromEventID(kGenericCollision);
    if (noise == nullptr || body == nullptr)
        return;
    PlaceAtBody(*noise, *body);
    // Needed although PlaceAtBody does the same for one view: in split screen it leaves the field
    // alone, and the speed below would be an old one.
    body->m_vScaledLinearVelocity = body->m_vLinearVelocity * GameTime::ms_fLogicTime;
    uint16_t attenuation = 0;
    if (!CollisionAttenuation(std::sqrt(body->m_vScaledLinearVelocity.GetLengthSquared().v), attenuation))
        return;
    noise->SetVolume(attenuation);
    noise->Start();
}

void AudioScriptInterface::StartObjectSfx(uint32_t eventHash, bool /*unusedFlag*/, CollidableBody* body)
{
    XoAL2_Noise* noise = TempAudio_GetNoiseFromEventID(eventHash);
    if (noise == nullptr || body == nullptr)
        return;
    PlaceAtBody(*noise, *body);
    noise->Start();
}

void AudioScriptInterface::SelectLevelMusic(uint32_t eventHash)
{
    // An event without a noise passes null on, which clears the level music.
    GetAudioGameState().SetLevelMusic(TempAudio_GetNoiseFromEventID(eventHash));
}

void AudioScriptInterface::FadeOut(uint32_t milliseconds)
{
    if (XoAL1_Group* music = XoAudioInterface::GetMixGroupFromEventID(kMasterMusicGroup); music != nullptr)
        music->SetFadeDown(milliseconds, nullptr, nullptr, kXoSilentLevel, kXoKeepLevel);
}

void AudioScriptInterface::ResetAudioForFrontend()
{
    // Level 0 is no attenuation, and a time of 0 asks for no gradual fade. This undoes what
    // FadeOut did to the same group.
    if (XoAL1_Group* music = XoAudioInterface::GetMixGroupFromEventID(kMasterMusicGroup); music != nullptr)
        music->SetFadeUp(0, nullptr, nullptr, 0, kXoKeepLevel);
    XoAudioInterface::ResetAllDucking();
    XoAudioInterface::SetSpeechState(XoAudioInterface_Command_UnPause, false);
    XoAudioInterface::SetSpeechState(XoAudioInterface_Command_Start, false);
}

bool AudioScriptInterface::HasAllSpeechFinished() { return XoAudioInterface::HasAllStreamingFinished() != 0; }
