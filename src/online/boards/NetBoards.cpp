#include "online/boards/NetBoards.h"

#include "online/match/NetMatch.h"
#include "online/match/NetMatchPeer.h"
#include "online/match/NetMatchSetup.h"
#include "online/wfc/Wfc.h"

NetBoardsLocalStore s_BoardsLocalStore;

bool NetBoardsReadRanks::IsBusy() const { return wfcIsBusy(nullptr); }

bool NetBoardsReadRanks::IsError() const { return wfcGetError() != 0; }

bool NetBoardsRankingsWrite::CanInit(const NetMatch& match)
{
    if (!match.IsRunning() || !match.HasRoundStarted())
        return false;
    const NetMatchSetup& setup = match.GetSetup();
    uint32_t counted = 0;
    bool local = false;
    for (uint32_t slot = 0; slot < NetMatchSetup::kMaxPlayers; ++slot) {
        if (!setup.IsHumanPlayer(slot))
            continue;
        const NetId id = setup.GetPlayerId(slot);
        const NetMatchPeer* peer = match.GetPeer(id.GetPeerId());
        if (peer == nullptr || id.GetUserNum() >= peer->GetNumPlayers())
            return false;
        const NetMatchPlayer& player = peer->GetPlayer(id.GetUserNum());
        if (!player.HasRankingRecords())
            return false;
        ++counted;
        uint32_t index = 0;
        local = local || match.GetLocals().IsLocal(player.GetOnlineId(), index);
    }
    return counted > 0 && local;
}
