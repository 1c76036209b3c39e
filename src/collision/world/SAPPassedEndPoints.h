#pragma once

#include <cstdint>

#include "collision/world/SAPBox.h"

// The end points that a moving end point passes outside the array it moves
// in: runs of sorted arrays, merged into the order it meets them (rising
// keys moving up, falling keys moving down).
class SAPPassedEndPoints {
public:
    static constexpr uint32_t kMaxRuns = 65;

    void Start(bool up)
    {
        m_uNumRuns = 0;
        m_bUp = up;
    }
    // Adds positions `first` up to before `stop` of a group's own array.
    void AddRun(const SAPKeyedEndPoint* points, uint32_t first, uint32_t stop);
    // The same of the shared array of `axis`, whose stamps `keys` hold.
    void AddSharedRun(const SAPEndPoint* points, const SAPBoxKeys* keys, eSAPAxis axis, uint32_t first, uint32_t stop);
    bool IsEmpty() const { return m_uNumRuns == 0; }
    // Takes the next end point met, if it is met before one at `limit`.
    bool TakeBefore(const SAPKey& limit, SAPEndPoint& out);
    // Takes the next end point met.
    bool Take(SAPEndPoint& out);

private:
    struct Run {
        const SAPKeyedEndPoint* m_pOwn; // null for the shared array
        const SAPEndPoint* m_pShared;
        const SAPBoxKeys* m_pKeys;
        uint32_t m_uAxis;
        uint32_t m_uPosition; // the end point met next
        uint32_t m_uLeft;     // end points left, that one included
        SAPKey m_key;         // its key
    };

    void Add(const Run& run, uint32_t first, uint32_t stop);
    void ReadKey(Run& run) const;
    // The run whose next end point is met first.
    uint32_t Best() const;
    SAPEndPoint Advance(uint32_t runIndex);

    Run m_runs[kMaxRuns];
    uint32_t m_uNumRuns = 0;
    bool m_bUp = true;
};
