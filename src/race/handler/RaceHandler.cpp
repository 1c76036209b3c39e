/*
 * Runs a race as a table-driven state machine held in static data. The game type picks a table;
 * SetTo finds a state's row there, applies the row's HUD message, event timer and control state,
 * and requests the state from the machine. Two clocks, one for the race and one for events, count
 * logic frames. SetInitialRaceState builds the racer records and arms the race clock from the lap
 * count and time limit, so both should be set before it: SetNumLaps also resizes records that
 * exist, but SetTimeLimit does not touch a clock already armed.
 */
#include "race/handler/RaceHandler.h"

#include <algorithm>

#include "engine/debug/KoDebugPrint.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "framework/StateBase.h"
#include "platform/ConsoleArithmetic.h"
#include "race/handler/RaceHandlerServices.h"
#include "race/RaceMission.h"
#include "race/states/RaceStateLists.h"
#include "race/RacerInfo.h"
#include "race/handler/TournamentHandler.h"
#include "track/nav/NavData.h"
#include "track/circuit/RaceSwitches.h"

namespace {

constexpr uint32_t kHudSender = Hash("RaceManager");
constexpr uint32_t kHudReceiver = Hash("hud");

// The mission of a race whose mission framework has not installed one.
RaceMission g_inertMission;

} // namespace

StateMachine RaceHandler::m_StateMachine;
// The table and row pointers start on real entries because SetTo and the state getters read them
// without a null test.
const sGameModeStateList* RaceHandler::g_pCurrentStateList = &g_sStateLists[0];
const sGameState* RaceHandler::m_pState = &g_sStateLists[0].eStateList[0];
const sGameState* RaceHandler::m_pBackupState = &g_sStateLists[0].eStateList[0];
uint32_t RaceHandler::m_eGameType = kGameType_Race;
uint8_t RaceHandler::m_uNumLaps = 0;
uint8_t RaceHandler::m_uNumActiveRacers = 0;
uint8_t RaceHandler::m_uNumFinishers = 0;
uint8_t RaceHandler::m_uNumEliminated = 0;
uint32_t RaceHandler::m_uTimeLimit = 0;
EventTimer RaceHandler::m_RaceTime;
uint32_t RaceHandler::m_uRaceTimeBeforeRestarts = 0;
RaceProgressWatch RaceHandler::m_ProgressWatch;
EventTimer RaceHandler::m_EventTimer;
bool RaceHandler::m_bRaceTimerActive = true;
bool RaceHandler::m_bReadyToStart = false;
bool RaceHandler::m_bIsRacing = false;
bool RaceHandler::m_bIsPreRaceBuildup = false;
bool RaceHandler::m_bIsCountdown = false;
bool RaceHandler::m_bCanPause = false;
EGameResult RaceHandler::m_eGameResult = eResult_None;
// Owned here: SetInitialRaceState allocates the array and FreeRacerInfos deletes it. Null means
// there are no records.
RacerInfo* RaceHandler::m_pRacerInfos = nullptr;
RacePosition RaceHandler::m_RacePositions[kMaxStandings] = {};
FinishPosition RaceHandler::m_FinalPositions[kMaxStandings] = {};
uint8_t RaceHandler::m_Elimiated[kMaxStandings] = {};
RaceMission* RaceHandler::m_pMission = nullptr;

// ---- life cycle ---------------------------------------------------------------

void RaceHandler::Construct()
{
    m_StateMachine.m_pOwnerObject = nullptr;
    m_StateMachine.SetDebugName("RaceHandler");
    Init();
}

void RaceHandler::Init()
{
    Reset();
    // The mission rule store is cleared here too once the mission framework
    // provides it.
}

void RaceHandler::Destroy()
{
    // Tested before Reset, which sets the game type back to kGameType_Race.
    if (m_eGameType == kGameType_Mission)
        RaceSwitches::g_bShowDebugHud = false;
    GetRaceMission().Destruct();
    Reset(); // frees the racer records
    // Comes after Reset, so the idle state is looked up in the race table that Reset has selected.
    SetTo(STATE_Idle);
}

void RaceHandler::Cleanup(bool keepGameType)
{
    if (m_eGameType == kGameType_Mission)
        RaceSwitches::g_bShowDebugHud = false;
    FreeRacerInfos();
    GetRaceMission().Destruct();
    // Keeping the game type also keeps the state table, the lap count and the racer count, but the
    // records are gone either way.
    if (!keepGameType) {
        SelectTable(sGameModeStateList::FindStateListForRace(kGameType_Race), kGameType_Race);
        m_uNumLaps = 0;
        m_uNumActiveRacers = 0;
    }
    // The time limit itself is not cleared, so the clock is armed with the last one set.
    m_RaceTime.Arm(SecondsToFrames(static_cast<float>(m_uTimeLimit)));
    m_uRaceTimeBeforeRestarts = 0;
    m_bRaceTimerActive = true;
    m_uNumFinishers = 0;
    m_uNumEliminated = 0;
    m_bReadyToStart = false;
    m_bIsRacing = false;
    m_eGameResult = eResult_None;
    m_EventTimer = EventTimer{};
    RaceHandlerServices::Get().SetDisableCommentary(false);
    SetTo(STATE_Idle);
}

void RaceHandler::Reset()
{
    SelectTable(sGameModeStateList::FindStateListForRace(kGameType_Race), kGameType_Race);
    m_RaceTime.Arm(SecondsToFrames(static_cast<float>(m_uTimeLimit)));
    m_uRaceTimeBeforeRestarts = 0;
    m_EventTimer = EventTimer{};
    m_bRaceTimerActive = true;
    m_uNumLaps = 0;
    m_uNumActiveRacers = 0;
    m_uNumFinishers = 0;
    m_uNumEliminated = 0;
    FreeRacerInfos();
    m_bReadyToStart = false;
    m_bIsRacing = false;
    m_eGameResult = eResult_None;
    RaceHandlerServices::Get().SetDisableCommentary(false);
}

void RaceHandler::SelectTable(const sGameModeStateList* list, uint32_t gameType)
{
    m_eGameType = gameType;
    g_pCurrentStateList = list;
    // The first row is taken without SetTo, so its HUD message, event timer and control state are
    // not applied.
    m_pState = &list->eStateList[0];
    m_StateMachine.Flush();
    m_StateMachine.ReqGoto(m_pState->eState);
}

void RaceHandler::FreeRacerInfos()
{
    delete[] m_pRacerInfos;
    // Makes a second call harmless, since deleting null does nothing, and lets NumRecords report
    // none.
    m_pRacerInfos = nullptr;
}

void RaceHandler::SetGameType(uint32_t gameType, uint32_t)
{
    const sGameModeStateList* list = sGameModeStateList::FindStateListForRace(gameType);
    if (list == nullptr) {
        DebugTTYPrint(tty::kGame, "RaceHandler: no state table for game type %u, game type %u kept\n", gameType,
                      m_eGameType);
        return;
    }
    SelectTable(list, gameType);
}

// The count is kept in 8 bits; a race of no laps ends at its first line
// crossing, so a count out of 1..255 (from a script, a set-up or a peer) is
// brought into it rather than wrapped.
void RaceHandler::SetNumLaps(int32_t laps)
{
    if (laps < 1 || laps > 255)
        DebugTTYPrint(tty::kGame, "SetNumLaps: %d laps, taken as %d\n", laps, laps < 1 ? 1 : 255);
    m_uNumLaps = static_cast<uint8_t>(std::clamp(laps, 1, 255));
    // Records that exist get new, zeroed buffers, so the lap times they held are lost.
    for (uint32_t i = 0; i < NumRecords(); ++i)
        m_pRacerInfos[i].AllocateBuffers(m_uNumLaps);
}

// A limit below 0 (from a script or a set-up) is none rather than the
// years its unsigned form would be.
void RaceHandler::SetTimeLimit(int32_t seconds)
{
    if (seconds < 0)
        DebugTTYPrint(tty::kGame, "SetTimeLimit: %d s, taken as no limit\n", seconds);
    m_uTimeLimit = static_cast<uint32_t>(std::max(seconds, 0));
}

void RaceHandler::AlterTimeLimit(int32_t deltaSeconds)
{
    m_uTimeLimit += static_cast<uint32_t>(deltaSeconds);
    // The race clock counts frames: the new limit is converted like the one
    // the race began with.
    m_RaceTime.m_uDuration = SecondsToFrames(static_cast<float>(m_uTimeLimit));
}

void RaceHandler::SetInitialRaceState(uint8_t numRacers)
{
    // Passing 0 keeps the racer count set earlier, and the records are rebuilt for that many.
    if (numRacers != 0) {
        if (numRacers > kMaxRacers) {
            DebugTTYPrint(tty::kGame, "RaceHandler: %u racers asked for, %u take part\n", numRacers, kMaxRacers);
            numRacers = kMaxRacers;
        }
        m_uNumActiveRacers = numRacers;
    }
    m_uNumFinishers = 0;
    m_uNumEliminated = 0;
    m_ProgressWatch.Reset();
    m_EventTimer.Arm(SecondsToFrames(3.0f));
    m_RaceTime.Arm(SecondsToFrames(static_cast<float>(m_uTimeLimit)));
    m_uRaceTimeBeforeRestarts = 0;
    m_bRaceTimerActive = true;
    if (m_uNumActiveRacers != 0) {
        FreeRacerInfos();
        m_pRacerInfos = new RacerInfo[m_uNumActiveRacers];
        // The grid runs against the ids: with 8 racers, id 0 starts at position 7, the last, and
        // id 7 at position 0, in the lead. Each record also takes its buffer size from m_uNumLaps
        // here.
        for (uint32_t i = 0; i < m_uNumActiveRacers; ++i)
            m_pRacerInfos[i].Init(RaceHandlerServices::Get().GetRacer(i), m_uNumActiveRacers - 1 - i, m_uNumLaps);
        // Fills the whole table, past the active racers too, so no standing of an earlier race
        // remains.
        for (uint32_t i = 0; i < kMaxStandings; ++i) {
            m_RacePositions[i] = RacePosition{static_cast<uint8_t>(i), 0.0f};
            m_FinalPositions[i] = FinishPosition{kNoRacerId, eFinish_None};
        }
    }
    m_eGameResult = eResult_None;
}

void RaceHandler::Update() { m_StateMachine.OnUpdate(); }

void RaceHandler::Render()
{
    m_StateMachine.OnRenderDebug();
    if (!RaceSwitches::g_bShowDebugHud)
        return;
    TournamentHandler::RenderDebug();
    if (NumRecords() != 0)
        m_pRacerInfos[0].Render();
}

uint32_t RaceHandler::SecondsToFrames(float seconds)
{
    // The clocks advance by one per logic step, so at 60 steps a second a limit of 3 s is 180.
    return FloatToU32(seconds * static_cast<float>(GameTime::ms_uiLogicRate));
}

// The racer count can outlive the records, as after Cleanup with the game type kept, so loops over
// the array take their bound from here.
uint32_t RaceHandler::NumRecords() { return m_pRacerInfos != nullptr ? m_uNumActiveRacers : 0; }

// ---- state changes ------------------------------------------------------------

void RaceHandler::SetTo(StateID state)
{
    const sGameState* row = g_pCurrentStateList->Get(state);
    // The lookup comes before any change, so a state the table lacks leaves row, timer, HUD and
    // machine as they were.
    if (row == nullptr) {
        DebugTTYPrint(tty::kGame, "RaceHandler: %s has no row in the table of game type %u; still in %s\n",
                      StateBase::GetName(state), m_eGameType, m_pState->szState);
        return;
    }
    m_pState = row;
    DebugTTYPrint(tty::kGame, "New state = <%s>\n", row->szState);
    if (row->hudMsg != 0)
        FEMessagePort::Post(kHudSender, kHudReceiver, row->hudMsg);
    // A row with 0 here does not stop the event timer: it keeps the time and limit it had.
    if (row->eventTimer != 0)
        m_EventTimer.Arm(SecondsToFrames(static_cast<float>(row->eventTimer)));
    RaceHandlerServices::Get().ChangeControlState(row->controlState, -1);
    m_StateMachine.ReqGoto(row->eState);
}

void RaceHandler::GotoNext() { SetTo(m_pState->eNextState); }

void RaceHandler::GotoVexaMiles() { SetTo(STATE_VexaMiles); }

void RaceHandler::GotoCorrectResults()
{
    switch (m_eGameType) {
    case kGameType_Race:
    case kGameType_NetworkRace:
        SetTo(STATE_Race_Results);
        break;
    case kGameType_TimeTrial:
        SetTo(STATE_TimeTrial_Results);
        break;
    default:
        // Other game types, missions among them, go by the mission's score type, and a mission
        // scored as a race shares the race's results state.
        SetTo(GetRaceMission().lpGetScoreType() == kScoreType_Race ? STATE_Race_Results : STATE_Mission_Results);
        break;
    }
}

void RaceHandler::SaveCurrentState() { m_pBackupState = m_pState; }

// Puts back the row alone: unlike SetTo, it requests nothing from the machine and applies none of
// the row's settings.
void RaceHandler::RestoreCurrentState() { m_pState = m_pBackupState; }

StateID RaceHandler::GetCurrentState() { return m_pState->eState; }

const char* RaceHandler::GetCurrentStateName() { return m_pState->szState; }

StateID RaceHandler::GetRaceState()
{
    // Read from the machine's stack, so it can differ from GetCurrentState, which gives the row
    // last chosen.
    return m_StateMachine.m_pStack != nullptr ? m_StateMachine.m_pStack->m_eState : STATE_Undefined;
}

// ---- clocks -------------------------------------------------------------------

void RaceHandler::UpdateTimer()
{
    if (m_bRaceTimerActive && !RaceSwitches::g_bDisableRaceTimer)
        ++m_RaceTime.m_uTime;
}

bool RaceHandler::UpdateEventTimer()
{
    // Each call advances the timer, so it has to be called once per step; a second call in the
    // same step would run it at double speed.
    ++m_EventTimer.m_uTime;
    return m_EventTimer.IsUp();
}

void RaceHandler::SetEventTimeLimit(int32_t seconds) { m_EventTimer.Arm(SecondsToFrames(static_cast<float>(seconds))); }

void RaceHandler::SetEventTimeLimitInFrames(int32_t frames) { m_EventTimer.Arm(static_cast<uint32_t>(frames)); }

float RaceHandler::GetEventTimeInSeconds()
{
    return static_cast<float>(m_EventTimer.m_uTime) / static_cast<float>(GameTime::ms_uiLogicRate);
}

uint32_t RaceHandler::GetRaceTimeRemainingInSeconds()
{
    return DivU32(m_RaceTime.Remaining(), GameTime::ms_uiLogicRate);
}

void RaceHandler::ResetRaceTime(uint32_t seconds)
{
    // The time run so far is banked before the clock goes back to 0: restarts after 300 and then
    // 200 frames leave 500 in the sum. With 0 seconds the clock keeps the duration it had.
    m_uRaceTimeBeforeRestarts += m_RaceTime.m_uTime;
    if (seconds != 0)
        m_RaceTime.Arm(SecondsToFrames(static_cast<float>(seconds)));
    m_RaceTime.m_uTime = 0;
}

void RaceHandler::ResetRaceTime(float seconds)
{
    m_uRaceTimeBeforeRestarts += m_RaceTime.m_uTime;
    if (seconds > 0.0f)
        m_RaceTime.Arm(SecondsToFrames(seconds));
    m_RaceTime.m_uTime = 0;
}

void RaceHandler::ExtendRaceTime(uint32_t)
{
    // The new end is counted from now, not from the old end. With an initial duration of 1800, a
    // call at frame 900 sets 2700, so the full 1800 frames remain.
    m_RaceTime.m_uDuration = m_RaceTime.m_uTime + m_RaceTime.m_uInitialDuration;
}

// ---- flags, queries -------------------------------------------------------------

void RaceHandler::SetIsRacing(bool racing)
{
    m_bIsRacing = racing;
    RaceHandlerServices& services = RaceHandlerServices::Get();
    for (uint32_t i = 0; i < m_uNumActiveRacers; ++i) {
        Racer* racer = services.GetRacer(i);
        if (racer == nullptr)
            continue;
        if (racing)
            services.CalculateGadgetAttachmentPoint(*racer);
        else
            services.ResetRumble(*racer);
    }
}

float RaceHandler::GetTotalRaceLength()
{
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    // Without navigation data there is no lap length to multiply, so a large fixed length is
    // returned instead of 0.
    if (RaceHandlerServices::Get().IsCarViewerActive() || nav == nullptr)
        return 1000000.0f;
    return static_cast<float>(m_uNumLaps) * nav->m_fTotalTrackDist;
}

// The fallback lets callers use the result without a null test, as Destroy and Cleanup do.
RaceMission& RaceHandler::GetRaceMission() { return m_pMission != nullptr ? *m_pMission : g_inertMission; }

// Only the pointer is stored. Destroy and Cleanup call Destruct on the mission but neither delete
// it nor clear this pointer, so the mission must stay alive until another or null is set.
void RaceHandler::SetRaceMission(RaceMission* mission) { m_pMission = mission; }

void RaceHandler::PrintLapTime(const char* label, uint32_t time, int32_t x, int32_t y)
{
    const uint32_t rate = GameTime::ms_uiLogicRate;
    // At 60 steps a second, 90.5 s is 5430 frames or 22241280 units. Divided by 60 that is 370688,
    // and by 4096 it is 90 whole seconds, shown as 01:30.
    const uint32_t seconds = DivU32(time, rate) / kRaceTimeScale;
    // The remainder is taken before multiplying by 100, which keeps the product small enough for
    // 32 bits. In the same example 122880 units are left, giving 12288000, then 204800 and finally
    // 50.
    const uint32_t hundredths = DivU32(RemU32(time, rate * kRaceTimeScale) * 100u, rate) / kRaceTimeScale;
    KoDebugPrint(x, y, "%s: %02u:%02u:%02u", label, (seconds / 60u) % 60u, seconds % 60u, hundredths);
}
