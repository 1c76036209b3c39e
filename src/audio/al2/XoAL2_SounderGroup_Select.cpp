// The sounder group's choices that draw or read a parameter: random picks,
// the member a parameter names, and the cross-fade.
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al2/XoAL2_SounderGroup.h"
#include "platform/ConsoleArithmetic.h"

namespace {

// A draw equal to this value scales to an index equal to the member count, one past the last
// member, so each user has to cope with that.
constexpr uint32_t kSelectRandMax = 32767;
// Shuffle draws that may land on played members before one is taken anyway.
constexpr int32_t kSelectShuffleTries = 5;

// The member's level (0 .. 1) at parameter value x inside its envelope.
float EnvelopeLevel(const XoAL2_SoundGroup_NoisePerfInfo_XFade& envelope, float x)
{
    // Interpolates between the two points around x. With positions 0 and 1000 and levels 0 and 1,
    // x = 500 gives 0 + 1 / (1000 / 500) = 0.5.
    const float* position = envelope.m_Position;
    const float* level = envelope.m_Attenuation;
    if (x >= position[3])
        return level[3];
    for (int32_t k = 0; k < 3; ++k) {
        // The upper end is left out, so two equal positions form an empty segment and the level
        // jumps there without a division by zero.
        if (position[k] <= x && x < position[k + 1]) {
            // At the segment's start x - position[k] is zero and must not be divided by.
            if (x == position[k])
                return level[k];
            return level[k] + (level[k + 1] - level[k]) / ((position[k + 1] - position[k]) / (x - position[k]));
        }
    }
    return 0.0f;
}

} // namespace

// Needs at least one member, which Start checks: with a count of 0 the shuffle loop would never
// end.
uint32_t XoAL2_SounderGroup::StartRandom()
{
    XoAL2_SounderGroup_PerfInfo_Random& random = m_PerfInfo.random;
    if (random.m_MasterProbability < 100) {
        const auto percent = static_cast<int8_t>(static_cast<uint32_t>(Xo_rand()) * 100u / kSelectRandMax);
        // With a probability of 25, a draw of 8191 gives 24 and plays, while 8192 gives 25 and
        // stays silent. Staying silent counts as success.
        if (percent >= random.m_MasterProbability)
            return 0;
    }
    const auto count = static_cast<uint32_t>(m_NoiseEntries.GetSize());
    if (random.m_Type == XoAL2_SounderGroup_PerfInfo_Random_Type_Shuffle) {
        bool unplayedLeft = false;
        for (const Entry* entry : m_NoiseEntries)
            unplayedLeft = unplayedLeft || !entry->noisePerfInfo.random.m_Played;
        // Once every member has had its turn, a new round begins with all of them available.
        if (!unplayedLeft)
            for (Entry* entry : m_NoiseEntries)
                entry->noisePerfInfo.random.m_Played = false;
        Entry* taken = nullptr;
        for (int32_t tries = kSelectShuffleTries; taken == nullptr;) {
            const uint32_t index =
                FloatToU32(static_cast<float>(count) * (static_cast<float>(Xo_rand()) / static_cast<float>(kSelectRandMax)));
            if (index >= count)
                continue; // the top draw names no member and costs no try
            Entry* entry = m_NoiseEntries.Get(static_cast<int32_t>(index));
            // Each draw that lands on a played member costs a try, and the fifth one is taken as
            // it is. This bounds the search when few are left, so a member can repeat within a
            // round.
            if (!entry->noisePerfInfo.random.m_Played || --tries == 0)
                taken = entry;
        }
        taken->noisePerfInfo.random.m_Played = true;
        return PrepareAndStart(*taken->noise);
    }
    const auto draw = [count] { return static_cast<uint32_t>(Xo_rand()) * count / kSelectRandMax; };
    uint32_t index = 0;
    // A single member cannot avoid repeating, and redrawing would not end, so it keeps index 0.
    // The redraw loop needs two or more.
    if (random.m_NoRepeat && count > 1) {
        do
            index = draw();
        while (static_cast<int32_t>(index) == random.m_LastSelectedIndex);
    } else if (!random.m_NoRepeat) {
        index = draw();
    }
    random.m_LastSelectedIndex = static_cast<int32_t>(index);
    XoAL2_Noise* member = GetNoise(index);
    // With four members, a draw of 16384 gives index 2, and 32767 gives 4, which names no member
    // and returns 1.
    return member != nullptr ? PrepareAndStart(*member) : 1;
}

uint32_t XoAL2_SounderGroup::StartIndex()
{
    const XoAL2_SounderGroup_PerfInfo_Index& info = m_PerfInfo.index;
    float value = 0.0f;
    if (GetParameter(info.m_ParamIndex, value) != 0)
        return 0;
    uint32_t index = 0;
    if (info.m_IndexType == XoAL2_SounderGroup_PerfInfo_IndexType_Index) {
        index = FloatToU32(value);
    } else {
        const float percent = Xo_clamp(value, 0.0f, 100.0f);
        // Scaled by the last index, not the count, so 100 percent still names a member: with five
        // members, 50 gives 2 and 100 gives 4.
        index = FloatToU32(percent / 100.0f * static_cast<float>(m_NoiseEntries.GetSize() - 1));
        XoOutput("Index Selected %i\n\n", static_cast<int32_t>(index));
    }
    if (XoAL2_Noise* member = GetNoise(index); member != nullptr)
        PrepareAndStart(*member);
    // Returns 0 whether or not a member was found or started.
    return 0;
}

uint32_t XoAL2_SounderGroup::ProcessXFade(bool restart)
{
    float x = 0.0f;
    GetParameter(m_PerfInfo.xfade.m_ParamIndex, x);
    for (Entry* entry : m_NoiseEntries) {
        XoAL2_Noise& member = *entry->noise;
        const XoAL2_SoundGroup_NoisePerfInfo_XFade& envelope = entry->noisePerfInfo.xfade;
        if (restart)
            member.Stop();
        // Written as a negated test so that a parameter that is not a number also counts as
        // outside and silences the member.
        if (!(x >= envelope.m_Position[0] && x <= envelope.m_Position[3])) {
            if (member.IsPlaying()) {
                member.SetVolume(kXoSilentLevel);
                member.Stop();
            }
            continue;
        }
        const float level = EnvelopeLevel(envelope, x);
        uint16_t volume = kXoSilentLevel;
        // Turns the level into an attenuation in hundredths of a decibel: 1 gives 0, 0.5 gives
        // 602, 0.1 gives 2000. Level 0 has no logarithm and keeps the silent level.
        if (level != 0.0f)
            volume = XoAddLevels(XoAddLevels(FloatToU32(-2000.0f * Xo_log10f(level)), GetBaseVolume()), GetVolume());
        // With a base of 1500, a parameter of 750 halves the frequency offset. A base of 0 leaves
        // the pitch alone instead of dividing by zero.
        const float ratio =
            envelope.m_UsePitch && envelope.m_BasePitchValue != 0.0f ? x / envelope.m_BasePitchValue : 1.0f;
        member.SetFrequencyOffset(GetFrequencyOffset() * ratio * m_LocalData_PlaybackItem.m_BaseFrequencyOffset);
        member.SetVolume(volume);
        // A playing member needs only the new pitch and level; the rest is for members entering
        // their envelope or being restarted.
        if (member.IsPlaying() && !restart)
            continue;
        Prepare(member);
        // Prepare has just overwritten the level with the group's own, so the faded one is set
        // again before the start.
        member.SetVolume(volume);
        member.Start();
    }
    return 0;
}
