#pragma once

#include <cstdint>

// The per-frame budgets of the expensive navigation searches: a count
// against a limit, with its peak and its recent peak (reset every 120
// frames), cleared once a frame.
namespace NavSearchBudget {

// Counts one search; false, counting nothing, once the limit is reached.
inline bool Take(int& requests, int limit, int& peak, int& recentPeak)
{
    if (requests >= limit)
        return false;
    ++requests;
    if (requests > peak)
        peak = requests;
    if (requests > recentPeak)
        recentPeak = requests;
    return true;
}

// Once a frame, with the frame count.
inline void Clear(int& requests, int& recentPeak, uint32_t frameCount)
{
    requests = 0;
    if (frameCount % 120 == 0)
        recentPeak = 0;
}

} // namespace NavSearchBudget
