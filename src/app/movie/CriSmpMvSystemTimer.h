#pragma once

#include <cstdint>

#include "platform/movie/CriMovie.h"

// The movie player's system timer, in microseconds of the console's time
// base; pausing keeps the time counted so far.
class CriSmpMvSystemTimer final : public CriMvSystemTimerInterface {
public:
    void Start() override;
    void Stop() override;
    // Stopped: frozen at the stop; running: the time since the start.
    void GetElapseTime(uint64_t& count, uint64_t& unit) const;
    // The time played, pauses left out.
    void GetTime(uint64_t& count, uint64_t& unit) override;
    void Pause(bool on) override;
    bool IsPaused() const { return m_pauseFlag; }

private:
    bool m_pauseFlag = false;
    uint64_t m_startCount = 0;
    uint64_t m_stopCount = 0;
    bool m_counting = false;
    uint64_t m_timeCount = 0;
    uint64_t m_timeUnit = 1000000;
    uint64_t m_totalCount = 0;
};
