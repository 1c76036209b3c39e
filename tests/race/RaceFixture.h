#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "GameTimeScope.h"
#include "foundation/DebugTTY.h"
#include "framework/FEMessagePort.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "framework/MessageReceiver.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceHandlerServices.h"
#include "race/RaceMission.h"
#include "race/handler/RaceProgressServices.h"
#include "race/RacerInfo.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/circuit/RaceSwitches.h"

// A racer as the race flow sees one: where it is on the track, who drives
// it, and every message it was sent. Its address stands for a racer's, so
// it keeps a racer's alignment (its vectors' 16 bytes).
struct alignas(16) FakeRacer : MessageReceiver {
    float trackDist = 0.0f;
    float lastTrackDist = 0.0f;
    bool human = false;
    bool remote = false;
    bool ghost = false;
    bool onMasterPad = false;
    bool resultsReceived = false;
    bool arbitrated = false;
    StateID controlState = STATE_Undefined;
    const RacerSetup* setup = nullptr;
    int gadgetPointsWorkedOut = 0;
    int rumbleResets = 0;
    int hudMarkerResets = 0;
    std::vector<MsgID> received;

    void OnMsg(Message* message) override { received.push_back(message->m_eType); }
    // Moves along the track by `metres`, wrapping at the lap's end.
    void Drive(float metres, float lap)
    {
        trackDist = std::fmod(trackDist + metres, lap);
        if (trackDist < 0.0f)
            trackDist += lap;
    }
};

// The race manager and its racers: eight slots, the race's circuit, the
// control-state changes asked for.
class FakeRaceManager : public RaceHandlerServices {
public:
    FakeRacer racers[8];
    uint32_t numRacers = 8; // slots that hold a racer
    uint32_t humans = 0;    // as the manager counts them
    bool carViewer = false;
    bool commentaryDisabled = true;
    const Circuit* circuit = nullptr;
    std::vector<std::pair<RacerBody::RacerControlsState_t, int32_t>> controlChanges;

    // The race flow holds racers only as handles; a fake's address stands
    // in for one.
    Racer* Handle(uint32_t id) { return id < numRacers ? reinterpret_cast<Racer*>(&racers[id]) : nullptr; }
    static FakeRacer& Of(const Racer& racer) { return *reinterpret_cast<FakeRacer*>(const_cast<Racer*>(&racer)); }

    Racer* GetRacer(uint32_t id) override { return Handle(id); }
    void ChangeControlState(RacerBody::RacerControlsState_t state, int32_t racer) override
    {
        controlChanges.emplace_back(state, racer);
    }
    uint32_t GetNumHumanRacers() const override { return humans; }
    bool IsCarViewerActive() const override { return carViewer; }
    void SetDisableCommentary(bool disable) override { commentaryDisabled = disable; }
    const Circuit* GetCircuit() const override { return circuit; }
    float GetTrackDist(const Racer& racer) const override { return Of(racer).trackDist; }
    float GetLastTrackDist(const Racer& racer) const override { return Of(racer).lastTrackDist; }
    void SetLastTrackDist(Racer& racer, float distance) override { Of(racer).lastTrackDist = distance; }
    MessageReceiver* GetMessageReceiver(Racer& racer) override { return &Of(racer); }
    bool IsControlType_Human(const Racer& racer) const override { return Of(racer).human; }
    bool IsControlType_Remote(const Racer& racer) const override { return Of(racer).remote; }
    bool IsGhostCar(const Racer& racer) const override { return Of(racer).ghost; }
    bool IsOnMasterController(const Racer& racer) const override { return Of(racer).onMasterPad; }
    bool HasReceivedRaceResults(const Racer& racer) const override { return Of(racer).resultsReceived; }
    bool HasReceivedArbitratedRaceResults(const Racer& racer) const override { return Of(racer).arbitrated; }
    StateID GetControlStateID(const Racer& racer) const override { return Of(racer).controlState; }
    void ResetHudMarkerArray(Racer& racer) override { ++Of(racer).hudMarkerResets; }
    const RacerSetup* GetRacerSetup(const Racer& racer) const override { return Of(racer).setup; }
    void CalculateGadgetAttachmentPoint(Racer& racer) override { ++Of(racer).gadgetPointsWorkedOut; }
    void ResetRumble(Racer& racer) override { ++Of(racer).rumbleResets; }
};

// A mission whose answers a test sets.
class FakeMission : public RaceMission {
public:
    uint32_t scoreType = 0;
    std::vector<uint32_t> rules;
    eRank rank = RANK_E;
    bool higherScoreIsBetter = true;
    std::vector<eRank> resets;
    std::vector<uint32_t> posted;
    eShowDownStatus showDown = kShowDown_None;
    int destructs = 0;

    uint32_t lpGetScoreType() const override { return scoreType; }
    bool bIsRuleInstalled(uint32_t type) const override
    {
        for (uint32_t rule : rules)
            if (rule == type)
                return true;
        return false;
    }
    eRank eGetCurrentRank(uint32_t) const override { return rank; }
    bool bHigherScoreIsBetter() const override { return higherScoreIsBetter; }
    void ResetMissionScores(eRank r) override { resets.push_back(r); }
    bool bPostMissionMsg(MissionMessage* message) override
    {
        posted.push_back(message->eMessageType);
        return true;
    }
    eShowDownStatus GetShowDownStatus() const override { return showDown; }
    void SetShowDownStatus(eShowDownStatus status) override { showDown = status; }
    void Destruct() override { ++destructs; }
};

// Race time of logic frame `frame`.
constexpr uint32_t At(uint32_t frame) { return frame * kRaceTimeScale; }

// One message the front-end scripts were posted.
struct HudPost {
    uint32_t sender;
    uint32_t target;
    uint32_t message;
};

// The race flow against a fake race manager, on a circuit of four
// checkpoints at 0, 250, 500 and 750 m of a 1000 m lap, at 50 logic steps a
// second, with the message bus running.
class RaceTest : public ::testing::Test {
protected:
    static constexpr float kLap = 1000.0f;

    RaceTest()
    {
        g_activeTTYOutputTypes &= ~tty::kGame; // the race flow's log lines, asked for where a test reads them
        MessageManager::Init();
        s_posts.clear();
        FEMessagePort::Connect(&RecordPost);
        m_nav.m_fTotalTrackDist = kLap;
        Viff::NavData::Navigation::s_pNavigation = &m_nav;
        m_circuit.m_pNavigation = &m_nav;
        m_circuit.m_uNumCheckpoints = 4;
        const float checkpoints[4] = {0.0f, 250.0f, 500.0f, 750.0f};
        std::copy(checkpoints, checkpoints + 4, m_circuit.m_afCheckpoints);
        manager.circuit = &m_circuit;
        RaceHandlerServices::Set(&manager);
        RaceHandler::Construct();
    }
    ~RaceTest() override
    {
        RaceHandler::Cleanup(false);
        RaceHandler::SetTimeLimit(0);
        RaceHandler::SetRaceMission(nullptr);
        RaceHandlerServices::Set(nullptr);
        RaceProgressServices::Set(nullptr);
        FEMessagePort::Disconnect();
        Viff::NavData::Navigation::s_pNavigation = nullptr;
        m_circuit.m_pNavigation = nullptr;
        Circuit::ms_bIsArena = false;
        RaceSwitches::g_bDisableRaceTimer = false;
        RaceSwitches::g_bShowDebugHud = false;
        MessageManager::Shutdown();
        g_activeTTYOutputTypes = m_savedTTY;
    }

    // A race of `racers` racers and `laps` laps of `gameType`, set up as
    // the race manager sets one up, the racers waiting behind the line.
    void SetUpRace(uint32_t gameType, uint8_t racers, int32_t laps, int32_t timeLimit = 0)
    {
        RaceHandler::Init();
        RaceHandler::SetGameType(gameType, 0);
        RaceHandler::SetNumLaps(laps);
        RaceHandler::SetTimeLimit(timeLimit);
        for (uint32_t i = 0; i < racers; ++i)
            manager.racers[i].trackDist = manager.racers[i].lastTrackDist = 990.0f - 10.0f * i;
        RaceHandler::SetInitialRaceState(racers);
    }

    // Installs the fixture's mission as the race's.
    FakeMission& UseMission()
    {
        RaceHandler::SetRaceMission(&m_mission);
        return m_mission;
    }

    // Racer `id`'s record.
    static RacerInfo& Info(uint32_t id)
    {
        RacerInfo* info = RaceHandler::GetRacerInfo(id);
        EXPECT_NE(info, nullptr) << id;
        return *info;
    }

    // Puts racer `id` at `distance` and runs its record's step at race
    // frame `frame`.
    void StepRacer(uint32_t id, float distance, uint32_t frame)
    {
        manager.racers[id].trackDist = distance;
        Info(id).Update(frame);
    }

    // The ids in running order, position by position.
    static std::vector<uint32_t> RunningOrder()
    {
        std::vector<uint32_t> ids;
        for (int32_t position = 0; position < RaceHandler::GetNumRacers(); ++position)
            ids.push_back(RaceHandler::GetRacerInPosition(position)->racer_id);
        return ids;
    }
    // The ids of the finishing order, place by place.
    static std::vector<uint32_t> FinishingOrder()
    {
        std::vector<uint32_t> ids;
        for (uint32_t place = 0; place < RaceHandler::GetNumFinishers(); ++place)
            ids.push_back(RaceHandler::GetFinisherId(place));
        return ids;
    }

    // Delivers what was sent for the next step (messages go one step late).
    static void DeliverMessages()
    {
        MessageManager::Update();
        MessageManager::Update();
    }

    static bool RecordPost(uint32_t sender, uint32_t target, uint32_t message, const VrnScriptVM::VMValue&)
    {
        s_posts.push_back(HudPost{sender, target, message});
        return true;
    }

    static inline std::vector<HudPost> s_posts;
    const uint32_t m_savedTTY = g_activeTTYOutputTypes;
    GameTimeScope m_time;
    Viff::NavData::Navigation m_nav{};
    Circuit m_circuit;
    FakeRaceManager manager;
    FakeMission m_mission;
};
