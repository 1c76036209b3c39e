// The driver's voice cues, the commentary hashes and the fall-out sound.
#include <cstdio>
#include <iterator>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al2/XoAL2_Noise.h"
#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "platform/DebugChannels.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleAudioNames.h"
#include "vehicle/services/VehicleSoundHooks.h"

// Prints on the audio channel of the debug TTY, so these lines stay apart from the engine's, which
// use the game channel.
#define VOICE_LOG(...) DebugTTYPrint(tty::kAudio, __VA_ARGS__)

namespace {

struct VoiceKind {
    const char* name; // for the debug messages
    // A printf format whose one %s takes the driver's commentary suffix. With the suffix abc,
    // QX_%s_POS becomes QX_ABC_POS once SetupVoices has put it in upper case.
    const char* eventFormat;
    uint32_t lifetimeMs; // how long the speech queue keeps it waiting
};

// Indexed by VoiceIndex, so the rows must keep that enum's order. A row out of place would pair
// one cue's sound with another's name and lifetime.
constexpr VoiceKind kVoiceKinds[Vehicle::kNumVoiceKinds] = {
    {"eNOISE_CHARVO_POS", "QX_%s_POS", 3000},         {"eNOISE_CHARVO_NEG", "QX_%s_NEG", 3000},
    {"eNOISE_CHARVO_RCE_WON", "QX_%s_RCE_WON", 5000}, {"eNOISE_CHARVO_RCE_LST", "QX_%s_RCE_LST", 5000},
    {"eNOISE_CHARVO_ATTACK", "QX_%s_ATTACK", 3000},   {"eNOISE_CHARVO_VALTOR", "QX_%s_VALTOR", 10000},
    {"eNOISE_CHARVO_INTRO", "QX_%s_INTRO", 3000},
};
enum VoiceIndex : uint32_t { kVoicePos, kVoiceNeg, kVoiceWon, kVoiceLost, kVoiceAttack, kVoiceValtor, kVoiceIntro };

// Indexed by eComType, so the order must follow that enum. A new type needs its prefix here too,
// or SetupVoices would pass a null pointer to %s.
constexpr const char* kCommentaryPrefixes[eComType_MAX] = {
    "DRV_INT_", "GAIN_",    "LOST_",    "CONT_",    "LEAD_",    "TRAIL_",   "HIT_",
    "OFFTK_",   "WNGWY_",   "ALERT_",   "VALT_",    "VALTU_",   "VALTM_",   "ATTACK_",
    "ATTFAIL_", "FINISH_",  "RESULT1_", "RESULT2_", "RESULT3_", "RESULT4_", "FINFAIL_",
};

// A positional cue farther than this from the listener is not heard.
constexpr float kVoiceHearingDistanceSq = 4000000.0f;
constexpr float kVoiceMinDistance = 750.0f;
// 2000 squared is 4000000, the same as kVoiceHearingDistanceSq, so a cue is dropped just where the
// channel's range ends. Change the two together.
constexpr float kVoiceMaxDistance = 2000.0f;
constexpr uint32_t kFallOutNoise = 1;

// The result goes straight to %s and to the name lookup, so a vehicle without a setup must still
// give a string.
const char* SetupName(const RacerSetup* setup) { return setup != nullptr ? setup->m_sName : ""; }

} // namespace

void Vehicle::SetupVoices()
{
    const sAudioNameMap* row = FindAudioNameMap(SetupName(m_pRacerSetup));
    if (row == nullptr)
        return;
    // A driver marked as having no speech gets no voice events, but the commentary hashes below
    // are still built.
    if (Xo_strcmp(row->szCommentarySuffix, kNoSpeechSuffix) != 0) {
        for (uint32_t k = 0; k < kNumVoiceKinds; ++k) {
            char name[255];
            std::snprintf(name, sizeof(name), kVoiceKinds[k].eventFormat, row->szCommentarySuffix);
            Xo_strupr(name);
            m_NoiseCharVO[k] = VehicleSoundHooks::Get().FindSound(XoAL0_Hash_String(name), false);
        }
        // The special move's line is heard by its driver wherever the kart is.
        if (m_NoiseCharVO[kVoiceValtor] != nullptr)
            m_NoiseCharVO[kVoiceValtor]->SetType(XoAL1_ChannelType_2D);
    }
    for (uint32_t k = 0; k < eComType_MAX; ++k) {
        char name[64];
        std::snprintf(name, sizeof(name), "%s%s", kCommentaryPrefixes[k], row->szCommentarySuffix);
        m_CommentaryList[k] = XoAL0_Hash_String(name);
    }
    // Runs after the loop because it passes on the in-the-lead hash that the loop has just stored.
    if (Xo_strcmp(row->szCommentarySuffix, kNoSpeechSuffix) != 0)
        VehicleSoundHooks::Get().LoadAnnouncerLines(row->szCommentarySuffix, m_CommentaryList[eComType_InTheLead]);
}

// The kind indexes three arrays without a check, so it must be below kNumVoiceKinds. SetupVoices
// can leave a null noise, which ends here in a warning.
void Vehicle::PlayVoiceCue(uint32_t kind, bool positional)
{
    XoAL2_Noise* noise = m_NoiseCharVO[kind];
    if (noise == nullptr) {
        VOICE_LOG("WARNING: Failed to start VO %s for %s\n", kVoiceKinds[kind].name, SetupName(m_pRacerSetup));
        return;
    }
    VOICE_LOG("Triggering VO %s for %s\n", kVoiceKinds[kind].name, SetupName(m_pRacerSetup));
    if (m_fCharVOTime[kind] < kVoiceCueInterval)
        return;
    // Restarted before the distance test, so a positional cue that is too far away to be heard
    // still uses up the interval.
    m_fCharVOTime[kind] = 0.0f;
    VehicleSoundHooks& hooks = VehicleSoundHooks::Get();
    if (positional) {
        const KoVector3 position = m_pRacer->m_vPosition;
        const KoVector3 offset = position - hooks.GetListenerPosition();
        // Compares squared lengths to avoid a root. An offset of (1200, 0, 1600) gives 1440000 +
        // 2560000 = 4000000, which is not greater, so it is still heard.
        if (offset.GetLengthSquared() > kVoiceHearingDistanceSq)
            return;
        noise->SetType(XoAL1_ChannelType_3D);
        noise->DopplerEnable(false);
        noise->SetMinMaxDistance(kVoiceMinDistance, kVoiceMaxDistance);
        noise->SetPosition(ToXo(position), XoVector3{0.0f, 0.0f, 0.0f});
    } else {
        // The type is set again on each cue because the same noise may have been made 3D by an
        // earlier positional one.
        noise->SetType(XoAL1_ChannelType_2D);
    }
    hooks.AddSpeechCue(noise, kVoiceKinds[kind].lifetimeMs);
}

void Vehicle::VOTriggerPositive(bool positional) { PlayVoiceCue(kVoicePos, positional); }
void Vehicle::VOTriggerNegative(bool positional) { PlayVoiceCue(kVoiceNeg, positional); }
void Vehicle::VOTriggerWin() { PlayVoiceCue(kVoiceWon, false); }
void Vehicle::VOTriggerLose() { PlayVoiceCue(kVoiceLost, false); }
void Vehicle::VOTriggerAttack() { PlayVoiceCue(kVoiceAttack, true); }
void Vehicle::VOTriggerValtorx() { PlayVoiceCue(kVoiceValtor, false); }
void Vehicle::VOTriggerStart() { PlayVoiceCue(kVoiceIntro, false); }

void Vehicle::TriggerFallOutWorld()
{
    RacerBody& racer = *m_pRacer;
    if (!racer.IsRacing())
        return;
    // The movement per step, kept here: the body's own copy belongs to the
    // physics.
    const KoVector3 movement = racer.m_vLinearVelocity * GameTime::ms_fLogicTime;
    if (XoAL2_Noise* noise = m_NoiseCommon[kFallOutNoise]) {
        if (racer.GetNumViews() == 1) {
            noise->SetType(XoAL1_ChannelType_3D);
            noise->SetPosition(ToXo(racer.m_vPosition), ToXo(movement));
        } else {
            // With any other number of views the noise has no place in the world, so the distance
            // is applied by hand through the volume.
            noise->SetType(XoAL1_ChannelType_2D);
            noise->SetVolume(m_AudioDistanceAttn);
        }
        noise->Start();
    }
    PlayVoiceCue(kVoiceNeg, true);
}

uint32_t Vehicle::GetCommentaryHash(eComType kind) const
{
    // The kind is checked at both ends because it indexes the list directly; 0 stands for no line.
    return kind >= 0 && kind < eComType_MAX ? m_CommentaryList[kind] : 0;
}
