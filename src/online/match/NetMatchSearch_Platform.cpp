/*
 * Finds matches by polling the friend list. Either Search starts phase 0, and each Update then
 * scans the friends once and passes the hosting ones to AddMatchFound, until the countdown moves
 * the phase to idle. Update must therefore be called every frame for a search to end.
 */
#include "online/NetLog.h"
#include "online/match/NetMatchSearch.h"
#include "online/wfc/Wfc.h"
#include "online/wfc/WfcFriend.h"

// Stops the scan but leaves the table and its count, which the next Search empties through
// InitCommon.
void NetMatchSearch::Reset()
{
    m_Phase = kPhaseIdle;
    m_IsInit = false;
}

void NetMatchSearch::Search(const NetMatchFilters& filters, const NetMatchOptions& options, const NetLocals& locals,
                            const NetMatchesBlocked* blocked)
{
    net_printf("NetMatchSearch::Search 1 (%d)\n", 64);
    InitCommon(filters, options, locals, blocked);
    m_IsInit = true;
    m_FakeSearchCountdown = kSearchFrames;
    m_TargetId = kAnyMatch;
    m_Phase = 0;
}

void NetMatchSearch::Search(NetMatchId id, const NetLocals& locals, const NetMatchesBlocked* blocked)
{
    net_printf("NetMatchSearch::Search 2\n");
    InitCommon(NetMatchFilters{}, NetMatchOptions{}, locals, blocked);
    m_IsInit = true;
    m_FakeSearchCountdown = kSearchFrames;
    m_TargetId = id;
    m_Phase = 0;
}

void NetMatchSearch::Update()
{
    if (m_Phase != 0)
        return;
    for (int32_t slot = 0; slot < kWfcFriends; ++slot) {
        // A match id is the friend's slot number here: a search for id 3 looks at slot 3 alone.
        if ((m_TargetId != kAnyMatch && slot != m_TargetId) || !wfcFriendIsOnline(slot))
            continue;
        wfcFri status{};
        wfcFriendGetOnlineStat(&status, slot);
        if (status.StatusDat != DWC_STATUS_MATCH_SC_SV || status.GameStat != kWfcGameStatHosting)
            continue;
        NetMatchFound found;
        if (!NetReadOptionsGameData(status.GameData, sizeof status.GameData, found.options))
            continue;
        found.id = slot;
        AddMatchFound(found);
    }
    // Counted down after the scan, so the 400th Update still scans before the search turns idle.
    if (m_FakeSearchCountdown > 0)
        --m_FakeSearchCountdown;
    if (m_FakeSearchCountdown == 0)
        m_Phase = kPhaseIdle;
}

bool NetMatchSearch::IsError() const { return wfcGetError() != 0; }
