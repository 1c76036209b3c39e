#include "platform/audio/AXCompressor.h"

#include <algorithm>
#include <cstdlib>

namespace host_ax {

void Compressor::Apply(int32_t* left, int32_t* right, uint32_t count)
{
    count = std::min(count, kMaxFrame);
    // The gain each sample may have at most: what keeps it at the threshold,
    // and, reaching back from each peak, no more than the attack can bring
    // down in time.
    float allowed[kMaxFrame];
    float next = 1.0f;
    bool over = false;
    for (uint32_t i = count; i-- > 0;) {
        const int32_t peak = std::max(std::abs(left[i]), std::abs(right[i]));
        float limit = 1.0f;
        if (peak > kThreshold) {
            limit = static_cast<float>(kThreshold) / static_cast<float>(peak);
            over = true;
        }
        next = std::min(limit, next + kAttackStep);
        allowed[i] = next;
    }
    if (!over && m_gain >= 1.0f)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        m_gain = std::min({allowed[i], m_gain + kReleaseStep, 1.0f});
        left[i] = static_cast<int32_t>(static_cast<float>(left[i]) * m_gain);
        right[i] = static_cast<int32_t>(static_cast<float>(right[i]) * m_gain);
    }
}

} // namespace host_ax
