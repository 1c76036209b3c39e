/*
 * Turns stored sound and brightness options into calls on the progress hooks, and tells whether
 * two sets of options differ. A stored percentage becomes a level from 0 to 1, a volume level
 * becomes an attenuation, and that goes to the mixer hook with the event id of its group. A hook
 * that is null is skipped, so the options can be applied without a mixer or a display.
 */
#include "progress/SaveOptionsData.h"

#include "platform/ConsoleArithmetic.h"
#include "progress/ProgressHooks.h"

namespace {

constexpr float kVolumeFloor = 3600.0f; // attenuation just above silence
constexpr uint16_t kSilence = 10000;

// The mixer's groups, by the audio event that names each.
constexpr uint32_t kMusicGroup = 0x6A6A861Cu;
constexpr uint32_t kEffectsGroup = 0x4AFBBB6Eu;
constexpr uint32_t kSpeechGroup = 0x0DCB6852u;
constexpr uint32_t kCommentatorGroup = 0xA2E41095u;

// Volume changes pass setMute as false and so carry no mute request; only the commentary switch
// sends one.
void SetGroup(uint32_t eventId, uint16_t attenuation, bool setMute, bool mute)
{
    if (GetProgressHooks().setMixGroup != nullptr)
        GetProgressHooks().setMixGroup(eventId, attenuation, setMute, mute);
}

void SetGroupLevel(uint32_t eventId, float level)
{
    SetGroup(eventId, SaveAudioData::VolumeAttenuation(level), false, false);
}

// A stored 90 becomes 0.9, which VolumeAttenuation turns into 360.
float Level(int32_t volume) { return static_cast<float>(static_cast<double>(volume) / 100.0); }

} // namespace

uint16_t SaveAudioData::VolumeAttenuation(float level)
{
    // Zero has to be caught first, as the formula would give it 3,600. The lowest stored volume
    // above it, 1, gives 3,564.
    if (level == 0.0f)
        return kSilence;
    // Truncated toward zero to an integer, then to 16 bits.
    return static_cast<uint16_t>(FloatToS32(kVolumeFloor * (1.0f - level)));
}

void SaveAudioData::SetMusicVolume(float level) { SetGroupLevel(kMusicGroup, level); }
void SaveAudioData::SetEffectsVolume(float level) { SetGroupLevel(kEffectsGroup, level); }
void SaveAudioData::SetSpeechVolume(float level) { SetGroupLevel(kSpeechGroup, level); }

void SaveAudioData::SetCommentatorEnabled(bool enabled)
{
    // setMute is true both ways, so switching the commentary back on also sends the unmute.
    SetGroup(kCommentatorGroup, enabled ? 0 : kSilence, true, !enabled);
}

void SaveAudioData::ApplyOptions() const
{
    SetMusicVolume(Level(m_iMusicVolume));
    SetEffectsVolume(Level(m_iEffectsVolume));
    SetSpeechVolume(Level(m_iSpeechVolume));
    SetCommentatorEnabled(m_bCommentatorEnabled);
}

void SaveDisplayData::ApplyOptions() const
{
    if (GetProgressHooks().setBrightness != nullptr)
        GetProgressHooks().setBrightness(static_cast<float>(static_cast<double>(m_iBrightness) / 100.0));
}

bool SaveOptionsData::DiffersFrom(const SaveOptionsData& o) const
{
    const SaveRuleData& r = m_RuleData;
    const SaveAudioData& a = m_AudioData;
    // Fields are compared one by one: a new option must be added here, or a change to it goes
    // unnoticed.
    return r.m_iNumRacers != o.m_RuleData.m_iNumRacers || r.m_iNumLaps != o.m_RuleData.m_iNumLaps ||
           r.m_eDifficulty != o.m_RuleData.m_eDifficulty || r.m_eItemTypes != o.m_RuleData.m_eItemTypes ||
           r.m_bGimmicksEnabled != o.m_RuleData.m_bGimmicksEnabled ||
           r.m_bCatchUpEnabled != o.m_RuleData.m_bCatchUpEnabled || a.m_iMusicVolume != o.m_AudioData.m_iMusicVolume ||
           a.m_iEffectsVolume != o.m_AudioData.m_iEffectsVolume || a.m_iSpeechVolume != o.m_AudioData.m_iSpeechVolume ||
           a.m_bCommentatorEnabled != o.m_AudioData.m_bCommentatorEnabled ||
           a.m_iPlayList != o.m_AudioData.m_iPlayList || m_DisplayData.m_iBrightness != o.m_DisplayData.m_iBrightness;
}
