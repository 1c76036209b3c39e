#pragma once

#include <algorithm>
#include <cstdint>

#include "online/NetLocals.h"
#include "online/match/NetMatchFilters.h"
#include "online/match/NetMatchFound.h"
#include "online/match/NetMatchOptions.h"

class NetMatchesBlocked;

// The table of matches a search found. The shared half keeps the table; the
// console half starts a search and fills it: on this console it lists, for
// 400 frames, every friend hosting a friend server, rescanning each frame.
class NetMatchSearch {
public:
    static constexpr uint8_t kMaxMatchesFound = 50;
    static constexpr uint32_t kSearchFrames = 400;

    NetMatchSearch() = default;
    void Reset();

    // Shared half.
    // Takes the search's parameters and empties the table; the blocked list
    // (may be null) is consulted on every add.
    void InitCommon(const NetMatchFilters& filters, const NetMatchOptions& options, const NetLocals& locals,
                    const NetMatchesBlocked* blocked);
    // Adds `found`, or refreshes the entry with its id in place; a full
    // table (logged) or a blocked id drops it.
    void AddMatchFound(const NetMatchFound& found);
    uint8_t GetFoundNum() const { return m_uMatchFoundNum; }
    // The caller keeps `index` below GetFoundNum().
    const NetMatchFound* GetMatchFound(uint32_t index) const { return &m_MatchesFound[index]; }
    // Rewrites the table so that entry k is a copy of what order[k] points
    // at; the GetFoundNum() pointers may point into the table itself.
    void ReorderMatchesFound(const NetMatchFound* const* order);
    // Puts each found match, in the order found, into the group `group`
    // names for it (below Group::kNumGroups), orders each group by `before`
    // (equals keep the order found) and rewrites the table group 0 first.
    template <typename Group, typename Before>
    void GroupSort(Group group, Before before);

    // Console half.
    void Search(const NetMatchFilters& filters, const NetMatchOptions& options, const NetLocals& locals,
                const NetMatchesBlocked* blocked);
    // A search for one match by id: the friend hosting it, if it hosts.
    void Search(NetMatchId id, const NetLocals& locals, const NetMatchesBlocked* blocked = nullptr);
    void Update();
    bool IsInitialised() const { return m_IsInit; }
    bool IsBusy() const { return m_Phase < kPhaseIdle; }
    bool IsDone() const { return m_Phase >= kPhaseIdle; }
    bool IsError() const;

private:
    static constexpr uint32_t kPhaseIdle = 1000;

    NetMatchFilters m_Filters;
    NetMatchOptions m_SearchOptions;
    NetLocals m_Locals;
    const NetMatchesBlocked* m_pMatchesBlocked = nullptr;
    NetMatchFound m_MatchesFound[kMaxMatchesFound];
    uint8_t m_uMatchFoundNum = 0;

    bool m_IsInit = false;
    uint32_t m_Phase = kPhaseIdle; // below 1000 searching
    uint32_t m_FakeSearchCountdown = 0; // frames left
    NetMatchId m_TargetId = kAnyMatch;   // the one match looked for

    static constexpr NetMatchId kAnyMatch = -1;
};

template <typename Group, typename Before>
void NetMatchSearch::GroupSort(Group group, Before before)
{
    if (m_uMatchFoundNum < 2)
        return;
    const NetMatchFound* grouped[Group::kNumGroups][kMaxMatchesFound];
    uint32_t sizes[Group::kNumGroups] = {};
    for (uint8_t i = 0; i < m_uMatchFoundNum; ++i) {
        const uint32_t g = group(m_MatchesFound[i]);
        grouped[g][sizes[g]++] = &m_MatchesFound[i];
    }
    const NetMatchFound* order[kMaxMatchesFound];
    uint32_t n = 0;
    for (uint32_t g = 0; g < Group::kNumGroups; ++g) {
        std::stable_sort(grouped[g], grouped[g] + sizes[g],
                         [&before](const NetMatchFound* a, const NetMatchFound* b) { return before(*a, *b); });
        for (uint32_t i = 0; i < sizes[g]; ++i)
            order[n++] = grouped[g][i];
    }
    ReorderMatchesFound(order);
}
