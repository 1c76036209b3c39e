#include "app/input/VrnController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

using namespace input_state;

int32_t VrnController::ms_eChannel = eIChan_Total;

namespace {

// What a held input becomes when it is let go of from outside the device:
// one release, then inhibited.
constexpr uint8_t kForcedRelease = kInhibited | kReleased | kChanged | kEvent;
constexpr uint8_t kRelease = kReleased | kChanged | kEvent;
constexpr uint8_t kPress = kFirstPress | kPressed | kChanged | kEvent | kHeld;
constexpr uint8_t kRepeatPulse = kPressed | kEvent;

// Lets go of every state byte packed in `states`: a held one gets the
// release, the repeat setting stays, the rest clears. Without branches, a
// word of eight at a time: the held bit times kRelease stays inside its byte.
template <typename Word>
Word Released(Word states)
{
    constexpr Word kOnes = std::numeric_limits<Word>::max() / 0xFF;
    return static_cast<Word>((states & kOnes * kRepeat) | (states & kOnes * kHeld) * kRelease);
}

} // namespace

VrnController::VrnController(int32_t controller) : iController(controller) {}

VrnController::~VrnController()
{
    for (float*& buffer : m_pPhysicalInputs) {
        delete[] buffer;
        buffer = nullptr;
    }
    delete[] m_pPhysFlags;
}

void VrnController::SetPhysicalInputCount(uint32_t count)
{
    for (float*& buffer : m_pPhysicalInputs) {
        delete[] buffer;
        buffer = new float[count]();
    }
    delete[] m_pPhysFlags;
    m_pPhysFlags = new uint8_t[count]();
    m_uPhysicalInputsCount = count;
    memset(StateFlags, 0, sizeof StateFlags);
    RepointPhysTab();
}

void VrnController::InitPhysFlags(const uint8_t* list, uint32_t from)
{
    memset(m_pPhysFlags, 0, m_uPhysicalInputsCount);
    for (; *list != 0xFF; ++list) {
        if (*list < m_uPhysicalInputsCount)
            m_pPhysFlags[*list] |= kNeverInhibited;
    }
    for (uint32_t i = from; i < m_uPhysicalInputsCount; ++i)
        m_pPhysFlags[i] |= kNeverInhibited;
}

void VrnController::SwitchBuffer()
{
    const int32_t previous = iToggle;
    iToggle = (iToggle + 1) & 1;
    if (m_uPhysicalInputsCount > 0)
        memcpy(m_pPhysicalInputs[iToggle], m_pPhysicalInputs[previous], m_uPhysicalInputsCount * sizeof(float));
    RepointPhysTab();
}

void VrnController::RepointPhysTab()
{
    m_pPhysTab = m_pPhysicalInputs[ms_eChannel == eIChan_ErrorBox ? iPerFrameToggle : iToggle];
}

float VrnController::Physical(const float* table, int32_t vi) const
{
    const int32_t p = MappedInputs[vi];
    if (table == nullptr || p < 0 || static_cast<uint32_t>(p) >= m_uPhysicalInputsCount)
        return 0.0f;
    return table[p];
}

bool VrnController::AtRest(const float* table) const
{
    if (table == nullptr)
        return true;
    // The values' bits but their signs' gathered two at a time and without an
    // early way out, which the compiler can widen: only +0 and -0 leave none,
    // so a NaN is not at rest, as `value != 0.0f` has it.
    constexpr uint64_t kMagnitudes = 0x7FFFFFFF7FFFFFFFull;
    uint64_t bits = 0;
    uint32_t i = 0;
    for (; i + 2 <= m_uPhysicalInputsCount; i += 2) {
        uint64_t pair;
        memcpy(&pair, table + i, sizeof pair);
        bits |= pair;
    }
    if (i < m_uPhysicalInputsCount) {
        uint32_t last;
        memcpy(&last, table + i, sizeof last);
        bits |= last;
    }
    return (bits & kMagnitudes) == 0;
}

void VrnController::ApplyStates(int32_t channel, const float* table, bool atRest)
{
    // With every physical input at zero each input lets go, exactly as the
    // rule below has it; only the repeat delay still starts over. Devices
    // that nobody touches take this path every step.
    if (atRest) {
        ReleaseChannels(channel, 1);
        if (table != nullptr)
            std::fill(std::begin(RepeatCount), std::end(RepeatCount), RepeatDelay);
        return;
    }
    uint8_t* states = &StateFlags[channel * kNumVirtualInputs];
    for (int32_t vi = 0; vi < EVI_MAX; ++vi) {
        const uint8_t state = states[vi];
        const uint8_t keep = state & kRepeat;
        bool active = Physical(table, vi) != 0.0f;
        uint8_t next = keep;
        if (active && (state & kInhibited) != 0 && (m_pPhysFlags[MappedInputs[vi]] & kNeverInhibited) == 0) {
            next = keep | kInhibited;
            active = false;
        }
        if (active) {
            if ((state & kHeld) != 0) {
                next = keep | kHeld;
                if (keep != 0 && RepeatCount[vi]-- == 0) {
                    RepeatCount[vi] = RepeatRate;
                    next |= kRepeatPulse;
                }
            } else {
                RepeatCount[vi] = RepeatDelay;
                next = keep | kPress;
            }
        } else {
            if (table != nullptr)
                RepeatCount[vi] = RepeatDelay;
            if ((state & kHeld) != 0)
                next |= kRelease;
        }
        states[vi] = next;
    }
}

void VrnController::ReleaseChannels(int32_t first, int32_t count)
{
    // The channels' state bytes lie end to end.
    uint8_t* states = &StateFlags[first * kNumVirtualInputs];
    const int32_t total = count * kNumVirtualInputs;
    int32_t i = 0;
    for (; i + 8 <= total; i += 8) {
        uint64_t word;
        memcpy(&word, states + i, sizeof word);
        word = Released(word);
        memcpy(states + i, &word, sizeof word);
    }
    if (i + 4 <= total) {
        uint32_t word;
        memcpy(&word, states + i, sizeof word);
        word = Released(word);
        memcpy(states + i, &word, sizeof word);
        i += 4;
    }
    for (; i < total; ++i)
        states[i] = Released(states[i]);
}

void VrnController::Update(uint32_t, uint32_t)
{
    m_bDoneAnUpdate = true;
    const float* table = m_pPhysicalInputs[iToggle];
    // The per-frame buffer that is not current collects each input's value of
    // largest magnitude over the frame's logic steps; zeros raise none.
    const bool atRest = AtRest(table);
    if (atRest) {
        // Both logic channels let go, the current one as ApplyStates has it
        // at rest: in one pass over their state bytes.
        ReleaseChannels(eIChan_Base, eIChan_Dialogue + 1);
        if (table != nullptr && (ms_eChannel == eIChan_Base || ms_eChannel == eIChan_Dialogue))
            std::fill(std::begin(RepeatCount), std::end(RepeatCount), RepeatDelay);
        return;
    }
    float* maxima = m_pPhysicalInputs[iPerFrameToggle ^ 1];
    for (uint32_t i = 0; i < m_uPhysicalInputsCount; ++i)
        maxima[i] = std::fabs(table[i]) > std::fabs(maxima[i]) ? table[i] : maxima[i];
    for (int32_t channel = eIChan_Base; channel <= eIChan_Dialogue; ++channel) {
        if (channel != ms_eChannel)
            ReleaseChannels(channel, 1);
        else
            ApplyStates(channel, table, false);
    }
}

void VrnController::PerFrameUpdate()
{
    if (m_bDoneAnUpdate) {
        m_bDoneAnUpdate = false;
        if (m_uPhysicalInputsCount > 0)
            memset(m_pPhysicalInputs[iPerFrameToggle], 0, m_uPhysicalInputsCount * sizeof(float));
        iPerFrameToggle ^= 1;
    }
    if (ms_eChannel == eIChan_ErrorBox) {
        const float* maxima = m_pPhysicalInputs[iPerFrameToggle];
        ApplyStates(eIChan_ErrorBox, maxima, AtRest(maxima));
    } else {
        ReleaseChannels(eIChan_ErrorBox, 1);
    }
    RepointPhysTab();
}

void VrnController::SetInputRepeat(eVirtualInputs vi, bool on)
{
    if (!InRange(vi, eIChan_Base))
        return;
    for (int32_t channel = 0; channel < eIChan_Total; ++channel) {
        uint8_t& state = StateFlags[channel * kNumVirtualInputs + vi];
        state = on ? (state | kRepeat) : (state & ~kRepeat);
    }
}

void VrnController::UnpressButton(eVirtualInputs vi, bool releaseEdge)
{
    if (!InRange(vi, eIChan_Base))
        return;
    for (int32_t channel = 0; channel < eIChan_Total; ++channel) {
        uint8_t& state = StateFlags[channel * kNumVirtualInputs + vi];
        if (releaseEdge && (state & kHeld) != 0)
            state = (state & kRepeat) | kForcedRelease;
        else
            state |= kInhibited;
    }
}

void VrnController::UnpressButtons(bool releaseEdge)
{
    for (int32_t vi = 0; vi < EVI_MAX; ++vi)
        UnpressButton(static_cast<eVirtualInputs>(vi), releaseEdge);
}

void VrnController::SetInput(eVirtualInputs vi, float value)
{
    if (ms_eChannel < 0 || ms_eChannel >= eIChan_Total || !InRange(vi, eIChan_Base) || MappedInputs[vi] == 0)
        return;
    const int32_t p = MappedInputs[vi];
    if (m_pPhysTab == nullptr || p < 0 || static_cast<uint32_t>(p) >= m_uPhysicalInputsCount)
        return;
    m_pPhysTab[p] = value;
    uint8_t& state = StateFlags[ms_eChannel * kNumVirtualInputs + vi];
    if (value != 0.0f)
        state = (state & kRepeat) | kPress | kInhibited;
    else if ((state & kHeld) != 0)
        state = (state & kRepeat) | kForcedRelease;
    else
        state |= kInhibited;
}

float VrnController::GetValue(int32_t vi, int32_t channel) const
{
    if (!IsHeld(vi, channel))
        return 0.0f;
    return Physical(m_pPhysTab, vi);
}
