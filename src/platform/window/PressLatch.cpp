/*
 * Keeps each key's changes as a count, since they alternate: Change raises it, and Next flips the
 * shown bit to use one up.
 */
#include "platform/window/PressLatch.h"

namespace host_window {

void PressLatch::Change(int key, bool down)
{
    if (key < 0 || key >= 32)
        return;
    const bool shownDown = (m_shown >> key & 1u) != 0;
    // Changes alternate: an odd number pending ends opposite the shown state.
    const bool lastDown = shownDown != ((m_pending[key] & 1u) != 0);
    if (down == lastDown)
        return;
    ++m_pending[key];
    // Taking off two keeps the count odd or even, and so the final state: a ninth change makes 9,
    // which becomes 7.
    if (m_pending[key] > kMaxPending)
        m_pending[key] -= 2;
}

void PressLatch::ReleaseAll()
{
    for (int key = 0; key < 32; ++key)
        Change(key, false);
}

uint32_t PressLatch::Next(bool read)
{
    for (int key = 0; key < 32; ++key) {
        if (read && m_waits[key] > 0)
            --m_waits[key];
        if (m_pending[key] == 0 || m_waits[key] > 0)
            continue;
        m_shown ^= 1u << key;
        --m_pending[key];
        m_waits[key] = (m_slow >> key & 1u) != 0 ? kSlowReads : 1;
    }
    return m_shown;
}

} // namespace host_window
