/*
 * Keeps running numbers for a race and prints them as text. Adds change a value or a total, and
 * UpdateFrame then works on it: the heat subtracts its cooling, the frequency divides its total by
 * the time kept. m_bEnabled gates adds, sets and frame updates, while Reset and Render ignore it.
 */
#include "race/HostStat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/debug/KoDebugPrint.h"

namespace {

// Unpacks the lowest byte first: 0x80402010 gives 0x10, 0x20, 0x40, 0x80.
KoDebugPrintColour ColourOf(uint32_t col)
{
    return {static_cast<uint8_t>(col), static_cast<uint8_t>(col >> 8), static_cast<uint8_t>(col >> 16),
            static_cast<uint8_t>(col >> 24)};
}

} // namespace

HostStat::HostStat(float value, uint32_t colour, const char* name)
    : m_fValue(value), m_fDefaultValue(value), m_uiCol(colour)
{
    SetName(name);
}

void HostStat::SetName(const char* name) { std::snprintf(m_name, sizeof m_name, "%s", name); }

void HostStat::AddValue(float v)
{
    if (m_bEnabled)
        m_fValue += v;
}

void HostStat::SetValue(float v)
{
    if (m_bEnabled)
        m_fValue = v;
}

void HostStat::Reset() { m_fValue = m_fDefaultValue; }

void HostStat::UpdateFrame(float) {}

void HostStat::UpdateInterval(float) {}

KoVector2 HostStat::Render(const KoVector2& position)
{
    const int column = static_cast<int>(position.x) / kCellPixels;
    const int row = static_cast<int>(position.y) / kCellPixels;
    const int nameLength = static_cast<int>(std::strlen(m_name));
    // With the value at column 10, a four-letter name starts in column 5 and leaves column 9
    // blank.
    KoDebugPrint(column - (nameLength + 1), row, ColourOf(m_uiCol), "%s", m_name);
    KoDebugPrint(column, row, ColourOf(m_uiCol), ": %2.2f", static_cast<double>(m_fValue));
    return {128.0f, 16.0f};
}

HostStatHeat::HostStatHeat(float value, uint32_t colour, const char* name, float cooldownSpeed, float max)
    : HostStat(value, colour, name), m_fCooldownSpeed(cooldownSpeed), m_fMax(max)
{
}

void HostStatHeat::AddValue(float v)
{
    HostStat::AddValue(v);
    // Clamped even while disabled: a cap lowered since stays honoured.
    m_fValue = std::clamp(m_fValue, 0.0f, m_fMax);
}

void HostStatHeat::UpdateFrame(float dt)
{
    if (m_bEnabled)
        m_fValue = std::clamp(m_fValue - m_fCooldownSpeed * dt, 0.0f, m_fMax);
}

HostStatFrequency::HostStatFrequency(float value, uint32_t colour, const char* name, bool fixedTimeReset,
                                     float maxTime, float resetTime)
    : HostStat(value, colour, name), m_bFixedTimeReset(fixedTimeReset), m_fMaxTime(maxTime), m_fResetTime(resetTime)
{
}

// Leaves m_fValue alone; the rate takes in the add at the next UpdateFrame.
void HostStatFrequency::AddValue(float v)
{
    if (m_bEnabled)
        m_fValueTotal += v;
}

void HostStatFrequency::Reset()
{
    // The total and the time must go too, or the next UpdateFrame would put the old rate back over
    // the default.
    HostStat::Reset();
    m_fValueTotal = 0.0f;
    m_fTotalTime = 0.0f;
}

void HostStatFrequency::UpdateFrame(float dt)
{
    if (!m_bEnabled)
        return;
    m_fTotalTime += dt;
    if (m_bFixedTimeReset && m_fTotalTime > m_fMaxTime) {
        // With a maximum of 10 and a reset of 5, a total of 40 becomes 20 and the clock 5, so the
        // rate stays about 4.
        m_fValueTotal *= m_fResetTime / m_fMaxTime;
        m_fTotalTime = m_fResetTime;
    }
    // No time yet (a zero step) keeps the last rate rather than dividing by 0.
    if (m_fTotalTime > 0.0f)
        m_fValue = m_fValueTotal / m_fTotalTime;
}
