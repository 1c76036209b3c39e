/*
 * Judges grand prix goals when an eCupComplete notice arrives for my racer. HandleNotification
 * unpacks the result, applies the test for the sub type and sets a flag that holds until Reset.
 * The two counted goals go through SaveGameManager, which keeps the totals, so their count
 * outlives this object; GetProgress only reads them.
 */
#include "progress/achievements/career/AchievementCupWinner.h"

#include "progress/SaveGameManager.h"
#include "race/handler/TournamentHandler.h"

namespace {

// The grand prix result as the notification packs it.
constexpr uint32_t kPositionMask = 0x0F; // 0 first
constexpr uint32_t kEveryRaceWon = 0x10;

} // namespace

bool AchievementCupWinner::HandleNotification(eAchievementTypes type, void* racer, void* result, void* grandPrix)
{
    SaveGameManager* facade = SaveGameManager::s_pInstance;
    // The mission grand prix is no grand prix of these.
    if (type != eCupComplete || !IsMine(racer) || facade == nullptr || TournamentHandler::IsMissionGP())
        return false;
    const uint32_t flags = ValueOf(result);
    // The low four bits are the place: 0x10 gives place 0 with every race won, while 0x02 gives
    // place 2 and no win.
    const bool first = (flags & kPositionMask) == 0;
    switch (m_eAchievementSubType) {
    case eWinFirstCup: m_bAchievementTriggered |= first; break;
    case eWinEveryRaceInCup: m_bAchievementTriggered |= (flags & kEveryRaceWon) != 0; break;
    case eWinEveryCup:
        // The && order matters: UpdateTournamentsWon changes the saved record, so it must run only
        // for a cup that was won.
        if (first && facade->UpdateTournamentsWon(ValueOf(grandPrix)) >= m_uNumRequired)
            m_bAchievementTriggered = true;
        break;
    // Taken part in more grand prix than required, as designed.
    case eCompleteCups:
        if (facade->UpdateTournamentsParticipatedIn() > m_uNumRequired)
            m_bAchievementTriggered = true;
        break;
    }
    return m_bAchievementTriggered;
}

bool AchievementCupWinner::GetProgress(AchievementProgress* progress)
{
    const SaveGameManager* facade = SaveGameManager::s_pInstance;
    if (facade == nullptr || IsBoolean())
        return false;
    const uint32_t done =
        m_eAchievementSubType == eWinEveryCup ? facade->GetTournamentsWon() : facade->GetTournamentsParticipatedIn();
    return Progress(progress, done, m_uNumRequired);
}
