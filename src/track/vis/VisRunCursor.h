#pragma once

#include <cstdint>

#include "foundation/ByteOrder.h"
#include "track/vis/VisData.h"

// One view's visibility runs read alongside rising indices: pairs of
// (hidden count, visible count) up to the end mark, everything past the
// last run visible.
class VisRunCursor {
public:
    VisRunCursor() = default;
    explicit VisRunCursor(const BEU16* runs) : m_pRuns(runs), m_bDone(false) { Load(0); }

    // Indices must not fall from one call to the next.
    bool Visible(uint32_t index)
    {
        while (!m_bDone && index >= m_visibleEnd)
            Load(m_visibleEnd);
        return m_bDone || index >= m_hiddenEnd;
    }

private:
    void Load(uint64_t start)
    {
        if (m_pRuns[0] == VisList::kRunsEnd) {
            m_bDone = true;
            return;
        }
        m_hiddenEnd = start + m_pRuns[0];
        m_visibleEnd = m_hiddenEnd + m_pRuns[1];
        m_pRuns += 2;
    }

    const BEU16* m_pRuns = nullptr;
    uint64_t m_hiddenEnd = 0;
    uint64_t m_visibleEnd = 0;
    bool m_bDone = true;
};
