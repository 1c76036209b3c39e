/*
 * Merges several sorted runs of end points into one stream without copying them: a run keeps a
 * cursor and the key under it, and a take scans those keys for the one met first. Start has to
 * come before the runs are added, since the direction decides at which end a cursor begins.
 */
#include "collision/world/SAPPassedEndPoints.h"

#include "foundation/Assert.h"

void SAPPassedEndPoints::AddRun(const SAPKeyedEndPoint* points, uint32_t first, uint32_t stop)
{
    Add(Run{points, nullptr, nullptr, 0, 0, 0, {}}, first, stop);
}

void SAPPassedEndPoints::AddSharedRun(const SAPEndPoint* points, const SAPBoxKeys* keys, eSAPAxis axis, uint32_t first,
                                      uint32_t stop)
{
    Add(Run{nullptr, points, keys, axis, 0, 0, {}}, first, stop);
}

void SAPPassedEndPoints::Add(const Run& run, uint32_t first, uint32_t stop)
{
    if (first >= stop)
        return;
    KART_ASSERT(m_uNumRuns < kMaxRuns);
    Run& added = m_runs[m_uNumRuns++] = run;
    // For positions 4 up to before 7, the cursor starts at 4 moving up and at 6 moving down.
    added.m_uPosition = m_bUp ? first : stop - 1;
    added.m_uLeft = stop - first;
    ReadKey(added);
}

void SAPPassedEndPoints::ReadKey(Run& run) const
{
    if (run.m_pOwn != nullptr) {
        run.m_key = run.m_pOwn[run.m_uPosition].Key();
        return;
    }
    const SAPEndPoint& point = run.m_pShared[run.m_uPosition];
    // A shared end point holds only its value, so the stamp that orders equal values comes from
    // its box's keys.
    run.m_key = SAPKey{point.m_fValue, run.m_pKeys[point.GetIndex()].m_iStamp[point.IsMax()][run.m_uAxis]};
}

uint32_t SAPPassedEndPoints::Best() const
{
    uint32_t best = 0;
    for (uint32_t r = 1; r < m_uNumRuns; ++r)
        if (m_bUp ? m_runs[r].m_key < m_runs[best].m_key : m_runs[best].m_key < m_runs[r].m_key)
            best = r;
    return best;
}

SAPEndPoint SAPPassedEndPoints::Advance(uint32_t runIndex)
{
    Run& run = m_runs[runIndex];
    const SAPEndPoint point = run.m_pOwn != nullptr ? run.m_pOwn[run.m_uPosition].m_point : run.m_pShared[run.m_uPosition];
    if (--run.m_uLeft == 0) {
        // The last run fills the gap, so no spent run is left for Best to compare; `point` was
        // copied beforehand because this overwrites the run.
        run = m_runs[--m_uNumRuns];
    } else {
        run.m_uPosition = m_bUp ? run.m_uPosition + 1 : run.m_uPosition - 1;
        ReadKey(run);
    }
    return point;
}

bool SAPPassedEndPoints::TakeBefore(const SAPKey& limit, SAPEndPoint& out)
{
    if (m_uNumRuns == 0)
        return false;
    const uint32_t best = Best();
    if (m_bUp ? !(m_runs[best].m_key < limit) : !(limit < m_runs[best].m_key))
        return false;
    out = Advance(best);
    return true;
}

bool SAPPassedEndPoints::Take(SAPEndPoint& out)
{
    if (m_uNumRuns == 0)
        return false;
    out = Advance(Best());
    return true;
}
