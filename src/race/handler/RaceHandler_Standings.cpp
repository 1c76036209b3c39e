// The standings of a running race: the order by distance, the finishing
// order and its reasons, the decision that the race is over, the forced
// finish, the final order by the race's scoring and the points of a place.
#include <algorithm>

#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/os/HostArena.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceHandlerServices.h"
#include "race/MissionMessageType.h"
#include "race/RaceMission.h"
#include "race/RacerInfo.h"
#include "race/handler/TournamentHandler.h"
#include "track/circuit/Circuit.h"

namespace {

// Championship points by racer count − 1 and place.
constexpr uint32_t kPositionPoints[kMaxRacers][kMaxRacers] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {4, 2, 0, 0, 0, 0, 0, 0}, {5, 3, 1, 0, 0, 0, 0, 0}, {6, 4, 2, 1, 0, 0, 0, 0},
    {7, 5, 3, 2, 1, 0, 0, 0}, {8, 6, 4, 3, 2, 1, 0, 0}, {9, 7, 5, 4, 3, 2, 1, 0}, {10, 8, 6, 5, 4, 3, 2, 1},
};

// Where an eliminated racer runs: behind everyone, however far it drove.
constexpr float kEliminatedDistance = -999999.0f;

// Group bit of the receivers that hear of every finish.
constexpr uint32_t kFinishGroup = 4;

// The arrays are short (16 at most); an insertion sort keeps equal entries
// in order and stays inside the array whatever `before` answers (a NaN
// distance included).
template <typename T, typename Before>
void SortEntries(T* entries, uint32_t count, Before before)
{
    for (uint32_t i = 1; i < count; ++i) {
        const T entry = entries[i];
        uint32_t j = i;
        for (; j > 0 && before(entry, entries[j - 1]); --j)
            entries[j] = entries[j - 1];
        entries[j] = entry;
    }
}

// `compare`, then the lower racer id, so that one order holds on every
// machine.
template <typename T>
auto ThenLowerId(int (*compare)(const T&, const T&))
{
    return [compare](const T& a, const T& b) {
        const int order = compare(a, b);
        return order != 0 ? order < 0 : a.racer_id < b.racer_id;
    };
}

// Orders two finishers by a key of their records; an id without a record
// goes last.
template <typename Key>
int CompareFinishers(const FinishPosition& a, const FinishPosition& b, Key key)
{
    const RacerInfo* infoA = RaceHandler::GetRacerInfo(a.racer_id);
    const RacerInfo* infoB = RaceHandler::GetRacerInfo(b.racer_id);
    if (infoA == nullptr || infoB == nullptr)
        return static_cast<int>(infoA == nullptr) - static_cast<int>(infoB == nullptr);
    const auto keyA = key(*infoA);
    const auto keyB = key(*infoB);
    return keyA < keyB ? -1 : (keyB < keyA ? 1 : 0);
}

// The racer's arena address, for the log.
uint32_t LogAddress(const Racer* racer) { return host_arena::Contains(racer) ? ToArenaAddress(racer) : 0; }

MsgID FinishMessage(eFinishReason reason)
{
    switch (reason) {
    case eFinish_Complete:
    case eFinish_Survived:
    case eFinish_DNF:
        return MSG_RACE_COMPLETED;
    case eFinish_TimeUp:
        return MSG_RACE_TIMEUP;
    case eFinish_Eliminated:
        return MSG_RACE_ELIMINATED;
    case eFinish_Failed:
        return MSG_RACE_FAILED;
    case eFinish_None:
        break;
    }
    return MSG_Undefined;
}

} // namespace

// ---- per step -----------------------------------------------------------------

void RaceHandler::UpdateRacerInfos()
{
    for (uint32_t i = 0; i < NumRecords(); ++i)
        m_pRacerInfos[i].Update(GetRaceTimeSinceStart());
}

void RaceHandler::UpdateCurrentPositions()
{
    for (RacePosition& entry : m_RacePositions)
        entry = RacePosition{0, 0.0f};
    const uint32_t count = NumRecords();
    const bool eliminator = GetRaceMission().bIsRuleInstalled(kScoreType_Eliminator);
    for (uint32_t i = 0; i < count; ++i) {
        float distance = m_pRacerInfos[i].GetCurrentTrackDistance();
        if (eliminator && m_pRacerInfos[i].m_pMyRacer != nullptr) {
            const FinishPosition* finish = FindFinisher(i);
            if (finish != nullptr && finish->reason == eFinish_Eliminated)
                distance = kEliminatedDistance;
        }
        m_RacePositions[i] = RacePosition{static_cast<uint8_t>(i), distance};
    }
    SortEntries(m_RacePositions, count, ThenLowerId(&sort_race_positions));

    RaceHandlerServices& services = RaceHandlerServices::Get();
    for (uint32_t position = 0; position < count; ++position) {
        const uint8_t id = m_RacePositions[position].racer_id;
        RacerInfo& info = m_pRacerInfos[id];
        info.m_uCurrentPosition = position;
        // Finishers enter in running order within one step. A racer the
        // host's agreed result has placed (without counting it) keeps that
        // place: appending it here would overwrite another racer's.
        const Racer* racer = info.m_pMyRacer;
        if (info.IsMyRaceComplete() &&
            (racer == nullptr || (!services.IsGhostCar(*racer) && !services.HasReceivedArbitratedRaceResults(*racer))))
            AddFinisher(id, eFinish_Complete);
    }
}

void RaceHandler::UpdateRaceCompleteStatus()
{
    RaceMission& mission = GetRaceMission();
    const uint32_t humans = RaceHandlerServices::Get().GetNumHumanRacers();
    const uint32_t humansDone = GetNumHumanFinishers();
    // A waiting show-down begins when the time runs short; one that has
    // finished ends the race as the time running out does.
    const eShowDownStatus showDown = mission.GetShowDownStatus();
    const bool limited = m_uTimeLimit != 0;

    if (mission.lpGetScoreType() == kScoreType_BattleArena) {
        // The last 30 seconds are the show-down.
        if (limited && DivU32(m_RaceTime.Remaining(), GameTime::ms_uiLogicRate) < 30) {
            if (m_RaceTime.IsUp() || showDown == kShowDown_Finished)
                TimeUpForAll();
            else if (showDown == kShowDown_Waiting)
                mission.SetShowDownStatus(kShowDown_Begin);
            return;
        }
        if (showDown == kShowDown_Finished) {
            TimeUpForAll();
            return;
        }
        if (humans != 0 && humans == humansDone) {
            ForceRacersToFinish();
            m_eGameResult = eResult_MissionComplete;
        }
        return;
    }

    if (limited && m_RaceTime.IsUp() && (showDown == kShowDown_None || showDown == kShowDown_Waiting)) {
        if (showDown == kShowDown_None)
            TimeUpForAll();
        else
            mission.SetShowDownStatus(kShowDown_Begin);
        return;
    }
    if (showDown == kShowDown_Finished) {
        TimeUpForAll();
        return;
    }
    // The wait for the other finishers is over.
    if ((m_eGameType == kGameType_Race || m_eGameType == kGameType_NetworkRace) && m_EventTimer.IsUp()) {
        ForceRacersToFinish();
        m_eGameResult = eResult_MissionComplete;
        return;
    }
    if (humans != 0) {
        if (humans == humansDone) {
            ForceRacersToFinish();
            m_eGameResult = eResult_MissionComplete;
        }
        return;
    }
    if (m_uNumFinishers >= m_uNumActiveRacers)
        m_eGameResult = eResult_MissionComplete;
}

// Racers already in the finishing order keep the time they finished in.
void RaceHandler::TimeUpForAll()
{
    if (m_eGameType == kGameType_NetworkRace)
        return;
    const uint32_t limit = SecondsToFrames(static_cast<float>(m_uTimeLimit)) * kRaceTimeScale;
    for (uint32_t position = 0; position < NumRecords(); ++position) {
        const uint8_t id = m_RacePositions[position].racer_id;
        if (FindFinisher(id) != nullptr)
            continue;
        m_pRacerInfos[id].m_uTotalTimeForCompletedLaps = limit;
        AddFinisher(id, eFinish_TimeUp);
    }
    MissionMessage message{RaceTimeUp, nullptr, nullptr, 0.0f};
    GetRaceMission().bPostMissionMsg(&message);
    m_eGameResult = eResult_TimeUp;
}

// ---- the finishing order --------------------------------------------------------

void RaceHandler::AddFinisher(uint8_t id, eFinishReason reason)
{
    if (id >= m_uNumActiveRacers) {
        DebugTTYPrint(tty::kGame, "RaceHandler: racer %u is not in this race of %u; not added as a finisher\n", id,
                      m_uNumActiveRacers);
        return;
    }
    if (FindFinisher(id) != nullptr)
        return;
    RaceHandlerServices& services = RaceHandlerServices::Get();
    RaceMission& mission = GetRaceMission();
    Racer* racer = services.GetRacer(id);
    const MsgID message = FinishMessage(reason);
    if (message != MSG_Undefined) {
        DebugTTYPrint(tty::kGame, "SENDING %s to racer 0x%8.8x\n", MessageManager::GetName(message),
                      LogAddress(racer));
        // A lone human out of time in a mission keeps at most a B grade.
        if (reason == eFinish_TimeUp && m_eGameType == kGameType_Mission && id == 0 && !Circuit::ms_bIsArena &&
            services.GetNumHumanRacers() == 1 && !mission.bIsRuleInstalled(kScoreType_TimeGates)) {
            eRank rank = mission.eGetCurrentRank(0);
            if (rank < RANK_B)
                rank = RANK_B;
            mission.ResetMissionScores(rank);
        }
        MessageReceiver* receiver = racer != nullptr ? services.GetMessageReceiver(*racer) : nullptr;
        if (receiver != nullptr)
            MessageManager::Send(message, nullptr, receiver, 0, 1);
        if (reason == eFinish_Eliminated) {
            bool listed = false;
            for (uint32_t i = 0; i < m_uNumEliminated; ++i)
                listed = listed || m_Elimiated[i] == id;
            if (!listed)
                m_Elimiated[m_uNumEliminated++] = id;
        }
        MessageManager::Send(MSG_A_RACER_HAS_FINISHED, nullptr, nullptr, kFinishGroup, 1);
    }
    if (racer != nullptr)
        services.ResetHudMarkerArray(*racer);
    m_FinalPositions[m_uNumFinishers++] = FinishPosition{id, reason};
}

void RaceHandler::PokeFinisherData(uint8_t place, uint8_t id, eFinishReason reason)
{
    if (place < kMaxStandings)
        m_FinalPositions[place] = FinishPosition{id, reason};
}

void RaceHandler::SetReasonForFinishing(const Racer* racer, eFinishReason reason)
{
    const RacerInfo* info = GetRacerInfo(racer);
    if (info == nullptr)
        return;
    const auto id = static_cast<uint8_t>(info - m_pRacerInfos);
    for (uint32_t place = 0; place < m_uNumFinishers; ++place) {
        if (m_FinalPositions[place].racer_id == id)
            m_FinalPositions[place].reason = reason;
    }
}

const FinishPosition* RaceHandler::FindFinisher(uint32_t id)
{
    for (uint32_t place = 0; place < m_uNumFinishers; ++place) {
        if (m_FinalPositions[place].racer_id == id)
            return &m_FinalPositions[place];
    }
    return nullptr;
}

uint8_t RaceHandler::GetFinisherId(uint32_t place)
{
    return place < kMaxStandings ? m_FinalPositions[place].racer_id : kNoRacerId;
}

const FinishPosition* RaceHandler::GetFinisher(int32_t place)
{
    return place >= 0 && static_cast<uint32_t>(place) < kMaxStandings ? &m_FinalPositions[place] : nullptr;
}

eFinishReason RaceHandler::GetReasonForFinishing(uint32_t id)
{
    const FinishPosition* finish = FindFinisher(id);
    return finish != nullptr ? finish->reason : eFinish_None;
}

eFinishReason RaceHandler::GetReasonForFinishing(const Racer* racer)
{
    const RacerInfo* info = GetRacerInfo(racer);
    return info != nullptr ? GetReasonForFinishing(static_cast<uint32_t>(info - m_pRacerInfos)) : eFinish_None;
}

bool RaceHandler::GetIsFinished(const Racer* racer)
{
    const RacerInfo* info = GetRacerInfo(racer);
    return info != nullptr && FindFinisher(static_cast<uint32_t>(info - m_pRacerInfos)) != nullptr;
}

int32_t RaceHandler::GetFinalPositionForRacerId(uint32_t id)
{
    const FinishPosition* finish = FindFinisher(id);
    return finish != nullptr ? static_cast<int32_t>(finish - m_FinalPositions) : -1;
}

// ---- racers ---------------------------------------------------------------------

RacerInfo* RaceHandler::GetRacerInfo(uint32_t id) { return id < NumRecords() ? &m_pRacerInfos[id] : nullptr; }

RacerInfo* RaceHandler::GetRacerInfo(const Racer* racer)
{
    if (racer == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < NumRecords(); ++i) {
        if (m_pRacerInfos[i].m_pMyRacer == racer)
            return &m_pRacerInfos[i];
    }
    return nullptr;
}

uint32_t RaceHandler::GetCurrentPosition(uint32_t id)
{
    for (uint32_t position = 0; position < m_uNumActiveRacers; ++position) {
        if (m_RacePositions[position].racer_id == id)
            return position;
    }
    return m_uNumActiveRacers;
}

const RacePosition* RaceHandler::GetRacerInPosition(int32_t position)
{
    return position >= 0 && static_cast<uint32_t>(position) < kMaxStandings ? &m_RacePositions[position] : nullptr;
}

bool RaceHandler::IsHuman(uint32_t id)
{
    const Racer* racer = RaceHandlerServices::Get().GetRacer(id);
    return racer != nullptr && RaceHandlerServices::Get().IsControlType_Human(*racer);
}

uint8_t RaceHandler::GetNumHumanRacers()
{
    uint8_t count = 0;
    for (uint32_t position = 0; position < NumRecords(); ++position)
        count += IsHuman(m_RacePositions[position].racer_id) ? 1 : 0;
    return count;
}

uint8_t RaceHandler::GetNumHumanFinishers()
{
    uint8_t count = 0;
    for (uint32_t position = 0; position < NumRecords(); ++position) {
        const uint8_t id = m_RacePositions[position].racer_id;
        count += IsHuman(id) && m_pRacerInfos[id].IsMyRaceComplete() ? 1 : 0;
    }
    return count;
}

uint8_t RaceHandler::GetNumSuccessfulHumanFinishers()
{
    uint8_t count = 0;
    for (uint32_t position = 0; position < NumRecords(); ++position) {
        const uint8_t id = m_RacePositions[position].racer_id;
        count += IsHuman(id) && m_pRacerInfos[id].IsMyRaceComplete() && GetReasonForFinishing(id) == eFinish_Complete
                     ? 1
                     : 0;
    }
    return count;
}

// ---- forced finish ----------------------------------------------------------------

// The last finisher's total time and race distance; in a network race the
// slowest finisher that completed. Without a finisher, the leader now.
void RaceHandler::GetForcedFinishReference(bool network, uint32_t& time, float& distance)
{
    const RacerInfo* reference = nullptr;
    if (m_uNumFinishers == 0) {
        reference = GetRacerInfo(m_RacePositions[0].racer_id);
        time = GetRaceTimeSinceStart() * kRaceTimeScale;
    } else {
        reference = GetRacerInfo(m_FinalPositions[m_uNumFinishers - 1].racer_id);
        if (network) {
            uint32_t slowest = 0;
            for (uint32_t place = 0; place < m_uNumFinishers; ++place) {
                const RacerInfo* info = GetRacerInfo(m_FinalPositions[place].racer_id);
                if (info != nullptr && m_FinalPositions[place].reason == eFinish_Complete &&
                    info->m_uTotalTimeForCompletedLaps > slowest) {
                    slowest = info->m_uTotalTimeForCompletedLaps;
                    reference = info;
                }
            }
        }
        time = reference != nullptr ? reference->m_uTotalTimeForCompletedLaps : 0;
    }
    distance = reference != nullptr ? reference->GetCurrentTrackDistance() : 0.0f;
}

// The reference time scaled by how far the racer got; a racer under three
// quarters of the way is judged more kindly. Without a distance or a ratio
// to scale by, the reference time itself.
uint32_t RaceHandler::EstimateTotalTime(uint32_t referenceTime, float referenceDistance, float distance)
{
    if (!(referenceDistance > 0.0f))
        return referenceTime;
    float ratio = distance / referenceDistance;
    if (ratio < 0.75f)
        ratio = 0.5f + ratio / 3.0f;
    if (!(ratio > 0.0f))
        return referenceTime;
    return FloatToU32(static_cast<float>(referenceTime) / ratio);
}

void RaceHandler::ForceRacersToFinish()
{
    const bool network = m_eGameType == kGameType_NetworkRace;
    uint32_t referenceTime = 0;
    float referenceDistance = 0.0f;
    GetForcedFinishReference(network, referenceTime, referenceDistance);
    const bool raceRules = m_eGameType == kGameType_Race || network ||
                           GetRaceMission().lpGetScoreType() == kScoreType_Race;
    // Thirty seconds behind the winner still counts as a finish.
    const uint64_t grace = 30ull * GameTime::ms_uiLogicRate * kRaceTimeScale;
    const uint8_t humans = GetNumHumanRacers();

    for (uint32_t position = 0; position < NumRecords(); ++position) {
        const uint8_t id = m_RacePositions[position].racer_id;
        if (FindFinisher(id) != nullptr)
            continue;
        RacerInfo& info = m_pRacerInfos[id];
        // The host's agreed result, placed without being counted, stands:
        // this console's own estimate would differ from the others'.
        if (info.m_pMyRacer != nullptr && RaceHandlerServices::Get().HasReceivedArbitratedRaceResults(*info.m_pMyRacer))
            continue;
        const uint32_t estimate = EstimateTotalTime(referenceTime, referenceDistance, info.GetCurrentTrackDistance());
        info.m_uTotalTimeForCompletedLaps = estimate;
        if (!raceRules) {
            AddFinisher(id, eFinish_Complete);
            continue;
        }
        eFinishReason reason = eFinish_DNF;
        if (humans > 1) {
            const RacerInfo* winner = m_uNumFinishers != 0 ? GetRacerInfo(m_FinalPositions[0].racer_id) : nullptr;
            if (GetNumSuccessfulHumanFinishers() == humans && winner != nullptr &&
                winner->m_uTotalTimeForCompletedLaps + grace > estimate)
                reason = eFinish_Complete;
            // Behind every finisher, in running order.
            if (reason == eFinish_DNF && network) {
                const uint64_t behind = referenceTime + (position + 1ull) * kRaceTimeScale;
                info.m_uTotalTimeForCompletedLaps = static_cast<uint32_t>(behind < kNoRaceTime ? behind : kNoRaceTime - 1);
            }
        } else if (info.m_uCurrentLap == m_uNumLaps) {
            reason = eFinish_Complete;
        }
        AddFinisher(id, reason);
    }
}

void RaceHandler::ForceRaceComplete(bool resetScores)
{
    if (m_eGameType == kGameType_NetworkRace)
        return;
    if (resetScores && m_eGameType == kGameType_Mission) {
        for (uint8_t humans = GetNumHumanRacers(); humans != 0; --humans)
            GetRaceMission().ResetMissionScores(RANK_AAA);
    }
    uint32_t referenceTime = 0;
    float referenceDistance = 0.0f;
    GetForcedFinishReference(false, referenceTime, referenceDistance);
    // A racer already finished keeps its time.
    for (uint32_t position = m_uNumFinishers; position < NumRecords(); ++position) {
        const uint8_t id = m_RacePositions[position].racer_id;
        if (FindFinisher(id) != nullptr)
            continue;
        RacerInfo& info = m_pRacerInfos[id];
        info.m_uTotalTimeForCompletedLaps =
            EstimateTotalTime(referenceTime, referenceDistance, info.GetCurrentTrackDistance());
        AddFinisher(id, eFinish_Complete);
    }
    ForceRacersToFinish();
    m_eGameResult = eResult_MissionComplete;
}

// ---- final order ----------------------------------------------------------------

void RaceHandler::SortFinalPositions()
{
    int (*compare)(const FinishPosition&, const FinishPosition&) = nullptr;
    switch (m_eGameType) {
    case kGameType_Race:
    case kGameType_TimeTrial:
    case kGameType_NetworkRace:
        compare = &sort_final_positions_by_time;
        break;
    case kGameType_Mission: {
        const RaceMission& mission = GetRaceMission();
        if (mission.lpGetScoreType() == kScoreType_Race)
            compare = &sort_final_positions_by_time;
        else if (mission.lpGetScoreType() == kScoreType_Eliminator)
            compare = &sort_final_positions_by_rank;
        // The other kinds: the better grade first, then the better score,
        // whichever way the kind scores (a fixed direction would list the
        // winner of a higher-scores-win kind last).
        else if (mission.bHigherScoreIsBetter())
            compare = &sort_final_positions_by_rank_then_score_ascending;
        else
            compare = &sort_final_positions_by_rank_then_score;
        break;
    }
    default: // the viewers keep the order the racers finished in
        break;
    }
    const uint32_t count = m_uNumFinishers;
    if (compare != nullptr) {
        // Equal keys keep the order the racers arrived in, which the stable
        // sort leaves them in: the first over the line (or the host's agreed
        // place) first. In the eliminator the racer knocked out later
        // lasted longer and goes first.
        if (m_eGameType == kGameType_Mission && GetRaceMission().lpGetScoreType() == kScoreType_Eliminator)
            std::reverse(m_FinalPositions, m_FinalPositions + count);
        SortEntries(m_FinalPositions, count, [compare](const FinishPosition& a, const FinishPosition& b) {
            return compare(a, b) < 0;
        });
    }
    for (uint32_t place = 0; place < count; ++place) {
        const uint8_t id = m_FinalPositions[place].racer_id;
        RacerInfo* info = GetRacerInfo(id);
        if (info != nullptr)
            info->m_uCurrentPosition = place;
        TournamentHandler::UpdateLeaderboardEntry(static_cast<uint8_t>(place), RaceHandlerServices::Get().GetRacer(id));
    }
}

int RaceHandler::sort_race_positions(const RacePosition& a, const RacePosition& b)
{
    return a.position > b.position ? -1 : (a.position < b.position ? 1 : 0);
}

int RaceHandler::sort_final_positions_by_time(const FinishPosition& a, const FinishPosition& b)
{
    return CompareFinishers(a, b, [](const RacerInfo& info) { return info.m_uTotalTimeForCompletedLaps; });
}

int RaceHandler::sort_final_positions_by_rank(const FinishPosition& a, const FinishPosition& b)
{
    return CompareFinishers(a, b, [](const RacerInfo& info) { return info.m_uMissionRank; });
}

int RaceHandler::sort_final_positions_by_score(const FinishPosition& a, const FinishPosition& b)
{
    return CompareFinishers(a, b, [](const RacerInfo& info) { return info.m_fMissionScore; });
}

int RaceHandler::sort_final_positions_by_score_ascending(const FinishPosition& a, const FinishPosition& b)
{
    return CompareFinishers(a, b, [](const RacerInfo& info) { return -info.m_fMissionScore; });
}

int RaceHandler::sort_final_positions_by_rank_then_score(const FinishPosition& a, const FinishPosition& b)
{
    const int order = sort_final_positions_by_rank(a, b);
    return order != 0 ? order : sort_final_positions_by_score(a, b);
}

int RaceHandler::sort_final_positions_by_rank_then_score_ascending(const FinishPosition& a, const FinishPosition& b)
{
    const int order = sort_final_positions_by_rank(a, b);
    return order != 0 ? order : sort_final_positions_by_score_ascending(a, b);
}

// ---- points ---------------------------------------------------------------------

uint32_t RaceHandler::GetFinalPointsForPosition(uint32_t place)
{
    if (m_uNumActiveRacers == 0 || m_uNumActiveRacers > kMaxRacers || place >= kMaxRacers)
        return 0;
    return kPositionPoints[m_uNumActiveRacers - 1][place];
}

uint32_t RaceHandler::GetFinalPositionPoints(uint32_t id)
{
    const RacerInfo* info = GetRacerInfo(id);
    return info != nullptr ? GetFinalPointsForPosition(info->m_uCurrentPosition) : 0;
}
