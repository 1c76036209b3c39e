/*
 * Counts calls until kPeriodNs has passed and divides by the time that really passed, so a late
 * last frame does not distort the rate.
 */
#include "platform/window/FrameRateMeter.h"

namespace host_window {

bool FrameRateMeter::Frame(int64_t nowNs)
{
    if (!m_started) { // the first frame opens the first period
        m_started = true;
        m_periodStartNs = nowNs;
        m_frames = 0;
        return false;
    }
    ++m_frames;
    const int64_t elapsed = nowNs - m_periodStartNs;
    if (elapsed < kPeriodNs)
        return false;
    // Sixty frames over 1.2 s give 50.
    m_rate = static_cast<double>(m_frames) * 1e9 / static_cast<double>(elapsed);
    m_periodStartNs = nowNs;
    m_frames = 0;
    return true;
}

} // namespace host_window
