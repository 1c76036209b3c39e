/*
 * Fills and rewrites the table that both kinds of search share. InitCommon empties it by count
 * alone, AddMatchFound then keeps one entry per id, and GroupSort hands its finished order to
 * ReorderMatchesFound.
 */
#include "online/match/NetMatchSearch.h"

#include "online/NetLog.h"
#include "online/match/NetMatchesBlocked.h"

void NetMatchSearch::InitCommon(const NetMatchFilters& filters, const NetMatchOptions& options,
                                const NetLocals& locals, const NetMatchesBlocked* blocked)
{
    m_Filters = filters;
    m_SearchOptions = options;
    m_Locals = locals;
    // Only the pointer is kept, so the list must outlive the search; ids blocked while it runs
    // count from the next add.
    m_pMatchesBlocked = blocked;
    m_uMatchFoundNum = 0;
}

void NetMatchSearch::AddMatchFound(const NetMatchFound& found)
{
    if (m_uMatchFoundNum >= kMaxMatchesFound) {
        net_printf("NetMatchSearch::AddMatchFound - Warning no space for match found\n");
        return;
    }
    if (m_pMatchesBlocked && m_pMatchesBlocked->IsBlocked(found.id))
        return;
    // Refreshing in place keeps the entry's index, and so the order found that GroupSort preserves
    // among equals.
    for (uint8_t i = 0; i < m_uMatchFoundNum; ++i) {
        if (m_MatchesFound[i].id == found.id) {
            m_MatchesFound[i] = found;
            return;
        }
    }
    m_MatchesFound[m_uMatchFoundNum++] = found;
}

void NetMatchSearch::ReorderMatchesFound(const NetMatchFound* const* order)
{
    // Copied out first: the pointers may point into the table being rewritten.
    NetMatchFound scratch[kMaxMatchesFound];
    for (uint8_t i = 0; i < m_uMatchFoundNum; ++i)
        scratch[i] = *order[i];
    for (uint8_t i = 0; i < m_uMatchFoundNum; ++i)
        m_MatchesFound[i] = scratch[i];
}
