#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../racer/RacerFixture.h"
#include "ExcelTableWriter.h"
#include "control/ai/AIProfileManager.h"
#include "control/Control.h"
#include "control/ControlGameServices.h"
#include "control/states/State_Control_Base.h"
#include "framework/StateMachine.h"
#include "racer/services/RacerRaceServices.h"
#include "resources/formats/ExcelData.h"
#include "vehicle/services/VehicleInputHooks.h"

// A control state for every control id: it writes what the test asks into
// the record, keeps the messages it gets and then hands them to the base.
class ScriptedState : public State_Control_Base {
public:
    void OnMsg(Message* msg) override
    {
        received.push_back(msg->m_eType);
        State_Control_Base::OnMsg(msg);
    }
    void OnUpdate() override
    {
        ++updates;
        if (s_pWrite != nullptr)
            s_pWrite(*m_pControlData);
        State_Control_Base::OnUpdate();
    }

    // What every scripted state writes into the record each step.
    static inline void (*s_pWrite)(ControlData&) = nullptr;

    std::vector<MsgID> received;
    int updates = 0;
};

// Registers ScriptedState for every control id while it lives.
class ScriptedStates {
public:
    ScriptedStates()
    {
        for (uint32_t id = STATE_Control_AIOffTrack; id <= STATE_Control_MissionOver_Invisible; ++id)
            m_saved.emplace_back(static_cast<StateID>(id),
                                 StateBase::SetCreator(static_cast<StateID>(id), &StateBase::New<ScriptedState>));
    }
    ~ScriptedStates()
    {
        for (const auto& [id, creator] : m_saved)
            StateBase::SetCreator(id, creator);
        ScriptedState::s_pWrite = nullptr;
    }
    ScriptedStates(const ScriptedStates&) = delete;
    ScriptedStates& operator=(const ScriptedStates&) = delete;

private:
    std::vector<std::pair<StateID, StateBase::Creator>> m_saved;
};

// The race as the control states see it, answering what the test sets.
class TestRace : public ControlGameServices {
public:
    StateID GetCurrentRaceState() const override { return raceState; }
    int32_t GetGameType() const override { return gameType; }
    float GetTotalRaceLength() const override { return totalLength; }
    float GetCurrentTrackDistance(uint32_t racerId) const override
    {
        const auto it = trackDistances.find(racerId);
        return it != trackDistances.end() ? it->second : 0.0f;
    }
    uint32_t GetCurrentPosition(uint32_t racerId) const override
    {
        const auto it = positions.find(racerId);
        return it != positions.end() ? it->second : 0;
    }
    bool GetIsFinished(uint32_t racerId) const override { return finished.count(racerId) != 0; }
    Racer* GetRacer(uint32_t id) const override { return id < racers.size() ? racers[id] : nullptr; }
    uint32_t GetNumRacers() const override { return static_cast<uint32_t>(racers.size()); }
    uint32_t GetNumHumanRacers() const override { return humans; }
    Racer* GetFirstHumanRacer() const override { return firstHuman; }
    Racer* GetFirstAIRacer() const override { return firstAI; }
    uint32_t GetNumTraffic() const override { return traffic; }
    Racer* GetLead(ControlType_t type, float* distance) const override { return Standing(leads, type, distance); }
    Racer* GetLast(ControlType_t type, float* distance) const override { return Standing(lasts, type, distance); }
    bool PostMissionMessage(uint32_t type, void* dataA, void* dataB, float value) override
    {
        missionMessages.push_back({type, dataA, dataB, value});
        return true;
    }

    struct MissionNote {
        uint32_t type;
        void* dataA;
        void* dataB;
        float value;
    };
    StateID raceState = STATE_Racing;
    int32_t gameType = 1;
    float totalLength = 0.0f;
    std::map<uint32_t, float> trackDistances; // by racer id; 0 for others
    std::map<uint32_t, uint32_t> positions;   // race positions by racer id (0 leads); 0 for others
    std::vector<Racer*> racers;               // the race's racers by id
    std::set<uint32_t> finished;
    uint32_t humans = 0;
    Racer* firstHuman = nullptr;
    Racer* firstAI = nullptr;
    uint32_t traffic = 0; // cars at racers[8] on
    // The leading and last racer of each control type, and its distance.
    std::map<ControlType_t, std::pair<Racer*, float>> leads, lasts;
    std::vector<MissionNote> missionMessages;

private:
    static Racer* Standing(const std::map<ControlType_t, std::pair<Racer*, float>>& table, ControlType_t type,
                           float* distance)
    {
        const auto it = table.find(type);
        if (distance != nullptr)
            *distance = it != table.end() ? it->second.second : 0.0f;
        return it != table.end() ? it->second.first : nullptr;
    }
};

// Race distances the racer layer reports.
class TestRacerRace : public RacerRaceServices {
public:
    float GetRaceDist(uint32_t id) const override
    {
        const auto it = raceDists.find(id);
        return it != raceDists.end() ? it->second : raceDist;
    }
    float raceDist = 0.0f;
    std::map<uint32_t, float> raceDists; // by racer id, else raceDist
};

// Pads: which are connected and the value of each of their virtual inputs.
class TestPads : public VehicleInputHooks {
public:
    bool IsConnected(int32_t controller) const override { return connected.count(controller) != 0; }
    float GetValue(int32_t controller, int32_t input) const override
    {
        const auto it = values.find({controller, input});
        return connected.count(controller) != 0 && it != values.end() ? it->second : 0.0f;
    }
    void Set(int32_t controller, int32_t input, float value) { values[{controller, input}] = value; }

    std::map<int32_t, bool> connected;
    std::map<std::pair<int32_t, int32_t>, float> values;
};

// An AI profile table built from sheets, fixed up in game memory; the
// profiles copy what they need, so the table may go once loaded.
inline bool LoadProfiles(const std::vector<ExcelWorksheetSource>& sheets)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteExcelTable(sheets, &bytes, &error)) << error;
    ExcelData table;
    table.m_pBuffer = reinterpret_cast<char*>(bytes.data());
    table.m_uBufferSize = static_cast<uint32_t>(bytes.size());
    EXPECT_TRUE(table.FixupData());
    return AIProfileManager::Init(table);
}

// A column of float cells.
inline ExcelColumnSource FloatColumn(const std::string& name, const std::vector<std::pair<const char*, float>>& cells)
{
    ExcelColumnSource column{name, {}};
    for (const auto& [row, value] : cells)
        column.cells.push_back(Cell(row, value));
    return column;
}

// Controllers on the racers of the racer tests' fixture (a set-up made in
// code, "blaze", in a collision world of its own, the message bus running),
// with test states, the test race and pads, and the profiles of
// `Profiles()` loaded.
class ControlTest : public RacerTest {
protected:
    // The controller class, not the racer fixture's accessor of its own
    // test controller.
    using Control = ::Control;

    ControlTest()
    {
        InstallControlCreator();
        ControlGameServices::Set(&race);
        RacerRaceServices::Set(&racerRace);
        VehicleInputHooks::Set(&pads);
        LoadProfiles(Profiles());
    }
    ~ControlTest() override
    {
        m_racers.clear();
        AIProfileManager::Clear();
        VehicleInputHooks::Set(nullptr);
        RacerRaceServices::Set(nullptr);
        ControlGameServices::Set(nullptr);
    }

    // Two profiles of each kind the controller holds, the defaults second.
    static std::vector<ExcelWorksheetSource> Profiles()
    {
        return {
            {"Behaviours", {FloatColumn("Timid", {}), FloatColumn("DezoZer", {})}},
            {"General", {FloatColumn("Wide", {}), FloatColumn("General", {})}},
            {"Aggression", {FloatColumn("Calm", {{"RevengeMaxRaceProgress", 0.25f}}),
                            FloatColumn("Normal", {{"RevengeMaxRaceProgress", 0.5f}})}},
            {"Handling", {FloatColumn("KivoCar", {{"TrappedSpeedMpsMin", 2.0f}, {"TrappedSpeedMpsMax", 4.0f},
                                                  {"TrappedTimeout", 1.0f}}),
                          FloatColumn("blaze", {{"TrappedSpeedMpsMin", 1.0f}, {"TrappedSpeedMpsMax", 3.0f},
                                                {"TrappedTimeout", 0.5f}})}},
        };
    }

    // A racer with its controller, started in `start`.
    Control& MakeControlled(StateID start, uint32_t id = 0)
    {
        Racer& racer = Make(id);
        Control& control = Of(racer);
        control.SetStartingState(start);
        return control;
    }
    static Control& Of(Racer& racer) { return static_cast<Control&>(*racer.m_pControl); }
    static ScriptedState* Top(Control& control)
    {
        return static_cast<ScriptedState*>(control.m_StateMachine.m_pStack);
    }
    static int Depth(const Control& control) { return static_cast<int>(control.m_StateMachine.m_uiStackSize); }

    ScriptedStates states;
    TestRace race;
    TestRacerRace racerRace;
    TestPads pads;
};
