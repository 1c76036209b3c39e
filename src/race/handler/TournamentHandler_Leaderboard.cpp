/*
 * Keeps a tournament's standings from the first race to the cup's end. The first race fills the
 * slots; UpdateLeaderboardEntry adds points and wins racer by racer, then UpdateLeaderboard sorts
 * the slots so that a slot's index is its place. DoEndOfTournamentUnlocks reads the sorted slots
 * to unlock the next cup and record the result, so it needs the final sort behind it and the
 * tournament still current. Racers are matched by pointer, so the same Racer objects have to serve
 * all races of a tournament.
 */
#include <utility>

#include "engine/debug/KoDebugPrint.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceHandlerServices.h"
#include "race/handler/RaceProgressServices.h"
#include "race/handler/TournamentData.h"
#include "race/handler/TournamentHandler.h"
#include "resources/setup/RacerSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace {

constexpr uint32_t kCupPodiumPlaces = 3;
// Lies just above the four bits that carry the leaderboard place: place 0 with all races won is
// sent as 0x10, place 2 without them as 0x02.
constexpr uint32_t kCupAllRacesWonFlag = 0x10;
constexpr int32_t kCupLeaderboardColumn = 27;

// "SETUP_UNLOCK_TEXT" to the in-game unlock screen, its value an array of
// the unsigned `words`.
void PostCupUnlockText(std::initializer_list<uint32_t> words)
{
    VrnScriptVM::VMValue text;
    // Without the array the message is dropped, not posted empty.
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&text, static_cast<int>(words.size())))
        return;
    int i = 0;
    for (uint32_t word : words) {
        VrnScriptVM::VMValue element;
        element = static_cast<unsigned int>(word);
        VrnScriptVMArrayTypeHandler::Set(text, i++, element);
    }
    FEMessagePort::Post(Hash("TournamentHandler"), Hash("ingame_unlocks"), Hash("SETUP_UNLOCK_TEXT"), text);
}

// Falls back to an empty text for a null racer or one without a set-up, because the result goes
// straight to a %s.
const char* LeaderboardRacerName(const Racer* racer)
{
    const RacerSetup* setup = racer != nullptr ? RaceHandlerServices::Get().GetRacerSetup(*racer) : nullptr;
    return setup != nullptr ? setup->m_sName : "";
}

} // namespace

bool TournamentHandler::IsHuman(const Racer* racer)
{
    return racer != nullptr && RaceHandlerServices::Get().IsControlType_Human(*racer);
}

// The lowest human slot is the best-placed human only once UpdateLeaderboard has sorted; before
// that the slots stand in the order the racers were added.
int32_t TournamentHandler::FirstHumanSlot()
{
    for (uint8_t i = 0; i < iLeaderBoardSize; ++i)
        if (IsHuman(lpTournamentLeaderboard[i].lpRacer))
            return i;
    return -1;
}

void TournamentHandler::AddLeaderBoardEntry(uint32_t racerHash, Racer* racer, ControlType_t type)
{
    // After the first race the slots hold points and must not be filled again, so calls in later
    // rounds do nothing.
    if (lpCurrentTournament == nullptr || iGetCurrentRoundNumber() != 0 || lpTournamentLeaderboard == nullptr)
        return;
    if (iLeaderBoardSize < iLeaderBoardCapacity) {
        LeaderBoardSlot& slot = lpTournamentLeaderboard[iLeaderBoardSize++];
        slot = LeaderBoardSlot{};
        slot.lpRacer = racer;
        slot.uRacerHash = racerHash;
    }
    // Humans are registered apart from the slots, so one who finds the leaderboard full is still
    // counted, up to kMaxHumans.
    if (type == kControlType_Human && iNumberHumanPlayers < kMaxHumans) {
        DebugTTYPrint(kTTY, "Adding Human Cometitor to Tournament with Hash : %d \n", static_cast<int>(racerHash));
        oHumanPlayersCompetingArray[iNumberHumanPlayers++] = TournamentHumanPlayer{racer, racerHash};
    }
}

LeaderBoardSlot* TournamentHandler::lpGetLeadboardEntry(uint8_t i)
{
    return lpCurrentTournament != nullptr && i < iLeaderBoardSize ? &lpTournamentLeaderboard[i] : nullptr;
}

LeaderBoardSlot* TournamentHandler::lpGetLeadboardEntry(const Racer* racer)
{
    if (lpCurrentTournament == nullptr)
        return nullptr;
    for (uint8_t i = 0; i < iLeaderBoardSize; ++i)
        if (lpTournamentLeaderboard[i].lpRacer == racer)
            return &lpTournamentLeaderboard[i];
    return nullptr;
}

int32_t TournamentHandler::iGetLeaderboardPosition(uint8_t, uint8_t i)
{
    const LeaderBoardSlot* slot = lpGetLeadboardEntry(i);
    return slot != nullptr ? static_cast<int32_t>(slot->uRacerHash) : -1;
}

// A leading human and no human at all both give 0; FirstHumanSlot tells them apart with -1.
uint32_t TournamentHandler::GetHumanPosition()
{
    const int32_t slot = FirstHumanSlot();
    return slot < 0 ? 0 : static_cast<uint32_t>(slot);
}

bool TournamentHandler::AllRacesWon()
{
    const int32_t slot = lpCurrentTournament != nullptr ? FirstHumanSlot() : -1;
    // Wins are compared with the number of missions: in a cup of four, three wins are not enough.
    return slot >= 0 && lpTournamentLeaderboard[slot].iRaceWins == lpCurrentTournament->m_uMissionNameArrayCount;
}

// Adds to the totals without sorting, so the slots keep their order while the finishers are gone
// through; UpdateLeaderboard has to follow once all of them are in. `place` counts from 0, the
// winner.
void TournamentHandler::UpdateLeaderboardEntry(uint8_t place, Racer* racer)
{
    if (lpCurrentTournament == nullptr || racer == nullptr)
        return;
    const uint32_t points = RaceHandler::GetFinalPointsForPosition(place);
    RaceHandlerServices& race = RaceHandlerServices::Get();
    for (uint8_t i = 0; i < iLeaderBoardSize; ++i) {
        LeaderBoardSlot& slot = lpTournamentLeaderboard[i];
        if (slot.lpRacer != racer)
            continue;
        slot.iCurrentPoints += static_cast<int32_t>(points);
        // Only the player at the master controller earns profile points.
        if (race.IsControlType_Human(*racer) && !race.IsControlType_Remote(*racer) && race.IsOnMasterController(*racer))
            RaceProgressServices::Get().AddRacePoints(points);
        if (place == 0)
            ++slot.iRaceWins;
    }
}

void TournamentHandler::UpdateLeaderboard()
{
    if (lpCurrentTournament == nullptr)
        return;
    LeaderBoardSlot* slots = lpTournamentLeaderboard;
    const uint32_t n = iLeaderBoardSize;
    // iMoveDirection holds the old index for a while: it travels with its slot through the swaps,
    // and the last loop turns it into a direction.
    for (uint32_t i = 0; i < n; ++i)
        slots[i].iMoveDirection = static_cast<int32_t>(i);
    // Stable: equal points keep their order.
    for (uint32_t pass = 0; pass + 1 < n; ++pass)
        for (uint32_t j = 0; j + 1 < n - pass; ++j)
            if (slots[j + 1].iCurrentPoints > slots[j].iCurrentPoints)
                std::swap(slots[j], slots[j + 1]);
    // One tie-break pass, as designed: a run of three or more equal slots
    // may stay out of order.
    for (uint32_t j = 0; j + 1 < n; ++j) {
        LeaderBoardSlot& a = slots[j];
        LeaderBoardSlot& b = slots[j + 1];
        if (a.iCurrentPoints != b.iCurrentPoints)
            continue;
        // Example: at 10 points each, two wins go ahead of one; with wins equal too, a human in
        // the lower slot moves up. A slot climbs at most one place here, since the pass doesn't
        // return to slot j, while a slot pushed down is compared again with the next.
        if (b.iRaceWins > a.iRaceWins || (b.iRaceWins == a.iRaceWins && IsHuman(b.lpRacer)))
            std::swap(a, b);
    }
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t before = slots[i].iMoveDirection;
        const int32_t now = static_cast<int32_t>(i);
        // A slot that was at 3 and is now at 1 has 1 < 3 and gets 1, as a smaller index is a
        // better place.
        slots[i].iMoveDirection = now < before ? 1 : (now > before ? -1 : 0);
    }
}

void TournamentHandler::DoEndOfTournamentUnlocks()
{
    if (lpCurrentTournament == nullptr)
        return;
    RaceProgressServices& progress = RaceProgressServices::Get();
    const uint32_t unlockHash = lpCurrentTournament->m_iUnlockTournamentHash;
    if (lpTournamentLeaderboard != nullptr) {
        const int32_t human = FirstHumanSlot();
        if (human >= 0 && static_cast<uint32_t>(human) < kCupPodiumPlaces) {
            // Null when no record has the unlock hash; a podium place then unlocks nothing. A
            // target already unlocked at this difficulty is passed over as well, so no message is
            // repeated for it.
            TournamentData* target = lpGetTournament(unlockHash);
            const int32_t difficulty = progress.GetTournamentDifficulty();
            if (target != nullptr && difficulty >= 0 && difficulty < static_cast<int32_t>(TournamentData::kNumDifficulties) &&
                !target->m_bUnlocked[difficulty]) {
                target->m_bUnlocked[difficulty] = true;
                FinishingData.lpTournamentUnlocked = target;
                progress.SetTournamentUnlocked(target->m_iTournamentHash);
                PostCupUnlockText({Hash("GP_UNLOCKED"), target->m_iTournamentHash});
            }
        } else if (unlockHash != Hash("none")) {
            // Reached by a human off the podium and by a leaderboard without one. A cup that
            // unlocks none has nothing to fail, hence the test for the hash of "none".
            PostCupUnlockText({Hash("GP_FAILED")});
        }
    }
    const uint32_t allWon = AllRacesWon() ? kCupAllRacesWonFlag : 0;
    for (uint8_t i = 0; i < iLeaderBoardSize; ++i)
        if (IsHuman(lpTournamentLeaderboard[i].lpRacer))
            progress.NotifyCupComplete(lpTournamentLeaderboard[i].lpRacer, (i & 0xFu) | allWon,
                                       lpCurrentTournament->m_iTournamentHash);
    progress.SetTournamentResult(lpCurrentTournament->m_iTournamentHash, static_cast<uint8_t>(GetHumanPosition()));
}

void TournamentHandler::RenderLeaderboard(bool final)
{
    // The list starts two rows below the heading or, in the final view, two below the winner's
    // line.
    int32_t row = 21;
    if (final) {
        KoDebugPrint(kCupLeaderboardColumn, 18, "Final Tournament Leaderboard");
        KoDebugPrint(kCupLeaderboardColumn, 20, "Press (A) to Skip");
        KoDebugPrint(kCupLeaderboardColumn, 22, "Congratulations to the Winner %s ",
                     LeaderboardRacerName(iLeaderBoardSize != 0 ? lpTournamentLeaderboard[0].lpRacer : nullptr));
        row = 24;
    } else {
        KoDebugPrint(kCupLeaderboardColumn, 19, "Current Tournament Leaderboard");
    }
    for (uint8_t i = 0; i < iLeaderBoardSize; ++i)
        KoDebugPrint(kCupLeaderboardColumn, row + i, "Position %d .... %s Points %d ", static_cast<int>(i),
                     LeaderboardRacerName(lpTournamentLeaderboard[i].lpRacer),
                     static_cast<int>(lpTournamentLeaderboard[i].iCurrentPoints));
}
