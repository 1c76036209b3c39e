#include "progress/SaveOptionsData.h"

#include "platform/ConsoleArithmetic.h"
#include "progress/ProgressHooks.h"

namespace {

constexpr float kVolumeFloor = 3600.0f; // attenuation just above silence
constexpr uint16_t kSilence = 10000;

} // namespace

uint16_t SaveAudioData::VolumeAttenuation(float level)
{
    if (level == 0.0f)
        return kSilence;
    // Truncated toward zero to an integer, then to 16 bits.
    return static_cast<uint16_t>(FloatToS32(kVolumeFloor * (1.0f - level)));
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
    return r.m_iNumRacers != o.m_RuleData.m_iNumRacers || r.m_iNumLaps != o.m_RuleData.m_iNumLaps ||
           r.m_eDifficulty != o.m_RuleData.m_eDifficulty || r.m_eItemTypes != o.m_RuleData.m_eItemTypes ||
           r.m_bGimmicksEnabled != o.m_RuleData.m_bGimmicksEnabled ||
           r.m_bCatchUpEnabled != o.m_RuleData.m_bCatchUpEnabled || a.m_iMusicVolume != o.m_AudioData.m_iMusicVolume ||
           a.m_iEffectsVolume != o.m_AudioData.m_iEffectsVolume || a.m_iSpeechVolume != o.m_AudioData.m_iSpeechVolume ||
           a.m_bCommentatorEnabled != o.m_AudioData.m_bCommentatorEnabled ||
           a.m_iPlayList != o.m_AudioData.m_iPlayList || m_DisplayData.m_iBrightness != o.m_DisplayData.m_iBrightness;
}
