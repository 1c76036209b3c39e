/*
 * Measures elapsed microseconds on the console's time base, leaving pauses out. The total holds
 * the stretches ended by earlier pauses, and reading adds the running one. Pause reuses Stop and
 * Start, which both clear that total, so it carries the total across them.
 */
#include "app/movie/CriSmpMvSystemTimer.h"

#include "platform/os/OSClock.h"

namespace {

constexpr uint64_t kMicroseconds = 1000000;

// The time base ticks at a quarter of the bus clock; this scales ticks to microseconds.
uint64_t Now() { return static_cast<uint64_t>(OSGetTime()) * 8 / (OS_BUS_CLOCK / 500000); }

} // namespace

void CriSmpMvSystemTimer::Start()
{
    m_startCount = Now();
    m_counting = true;
    m_totalCount = 0;
}

void CriSmpMvSystemTimer::Stop()
{
    m_stopCount = Now();
    m_counting = false;
    m_totalCount = 0;
}

void CriSmpMvSystemTimer::GetElapseTime(uint64_t& count, uint64_t& unit) const
{
    unit = kMicroseconds;
    count = (m_counting ? Now() : m_stopCount) - m_startCount;
}

void CriSmpMvSystemTimer::GetTime(uint64_t& count, uint64_t& unit)
{
    if (m_pauseFlag) {
        count = m_totalCount;
    } else {
        GetElapseTime(m_timeCount, m_timeUnit);
        count = m_totalCount + m_timeCount;
    }
    unit = m_timeUnit;
}

void CriSmpMvSystemTimer::Pause(bool on)
{
    if (on == m_pauseFlag)
        return;
    if (on) {
        // Stop clears the total: keep it across the stop.
        const uint64_t total = m_totalCount;
        Stop();
        uint64_t unit = 0;
        // m_pauseFlag must still be false here, or GetTime would return the total that Stop has
        // just cleared.
        GetTime(m_timeCount, unit);
        m_totalCount = total + m_timeCount;
    } else {
        const uint64_t total = m_totalCount;
        Start();
        m_totalCount = total;
    }
    m_pauseFlag = on;
}
