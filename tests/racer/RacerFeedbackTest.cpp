#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ExcelTableWriter.h"
#include "RacerFixture.h"
#include "SoundRecorder.h"
#include "framework/Message.h"
#include "racer/services/RacerRaceServices.h"
#include "resources/setup/SetupManager.h"
#include "vehicle/services/VehicleInputHooks.h"
#include "vehicle/services/VehicleMarkServices.h"

namespace {

// A race in progress with the racer in view 0 and a camera that wobbles.
class ViewedRace : public RacerRaceServices {
public:
    bool IsRacing() const override { return true; }
    int32_t GetViewNumber(const Racer&) const override { return 0; }
    bool BeginLandingWobble(Racer&, float) override { return hasCamera; }
    bool hasCamera = true;
};

// The slots whose rumble started.
class RumbleLog : public VehicleInputHooks {
public:
    void StartVibration(int32_t, int32_t slot, const RumbleASDR*, const RumbleASDR*, float) override
    {
        starts.push_back(slot);
    }
    void StopVibration(int32_t, int32_t, bool) override {}
    void SetVibrationVolume(int32_t, int32_t, float) override {}
    std::vector<int32_t> starts;
};

// A mark strip that counts how it is set up, cleared and destroyed.
class CountingMark : public VehicleSkidMark {
public:
    CountingMark() { ++alive; }
    ~CountingMark() override { --alive; }
    void Initialize(bool) override {}
    void SetShape(float, float) override {}
    void Update() override {}
    void Update(const KoVector3&, const KoVector3&, float, float, KoRenderMaterial*, bool, uint32_t) override {}
    void Clear() override { ++clears; }
    void Render() override {}
    static inline int alive = 0;
    static inline int clears = 0;
};

// The driver "blaze" with every voice cue, the rumble table's landing and
// spin rows, on a human racer with pad 0.
class RacerFeedback : public RacerTest {
protected:
    RacerFeedback()
    {
        VehicleSoundHooks::Set(&sounds);
        for (const char* cue : {"QX_BLAZE_NEG", "QX_BLAZE_ATTACK", "QX_BLAZE_VALTOR", "QX_BLAZE_RCE_LST"})
            sounds.Add(cue);
        RacerRaceServices::Set(&race);
        VehicleInputHooks::Set(&input);
        auto row = [](const char* column, float value) {
            return ExcelColumnSource{column, {Cell("Collision_Landing", value), Cell("Collision_Spin", value)}};
        };
        std::string error;
        EXPECT_TRUE(WriteExcelTable({{"CoreEffects", {row("Volume1", 1.0f), row("Sustain1", 0.2f)}}}, &m_table, &error))
            << error;
        ExcelData& table = SetupManager::GetRumbleParams();
        table.m_pBuffer = reinterpret_cast<char*>(m_table.data());
        table.m_uBufferSize = static_cast<uint32_t>(m_table.size());
        EXPECT_TRUE(table.FixupData());
    }
    ~RacerFeedback() override
    {
        m_racers.clear();
        SetupManager::GetRumbleParams() = ExcelData{};
        VehicleInputHooks::Set(nullptr);
        RacerRaceServices::Set(nullptr);
        VehicleSoundHooks::Set(nullptr);
        VehicleMarkServices::ms_pCreateSkidMark = nullptr;
    }
    Racer& Player()
    {
        TestControl::startType = kControlType_Human;
        Racer& racer = Make();
        racer.m_pControl->m_ControlData.m_uiPadNum = 0;
        return racer;
    }
    // The voice cues queued since the last call, by event name.
    std::vector<std::string> Cues()
    {
        std::vector<std::string> names;
        for (const SoundRecorder::Cue& cue : sounds.speech)
            for (const char* name : {"QX_BLAZE_NEG", "QX_BLAZE_ATTACK", "QX_BLAZE_VALTOR", "QX_BLAZE_RCE_LST"})
                if (cue.noise == sounds.Find(name))
                    names.push_back(name);
        sounds.speech.clear();
        return names;
    }

    SoundRecorder sounds;
    ViewedRace race;
    RumbleLog input;

private:
    std::vector<uint8_t> m_table;
};

// What the driver says when hit, when the special move starts and when
// the race is lost.
TEST_F(RacerFeedback, TheDriverCriesOutAtHitsTheSpecialMoveAndDefeat)
{
    Racer& racer = Player();
    auto deliver = [&](MsgID id) {
        Message message{};
        message.m_eType = id;
        message.m_pTo = &racer;
        racer.OnMsg(&message);
    };
    struct Row {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> cues;
    };
    const Row rows[] = {
        {"spin-out", [&] { racer.SpinOut(false); }, {"QX_BLAZE_NEG"}},
        // Spinning already: no new spin, still the cry.
        {"spin-out again", [&] { racer.SpinOut(false); }, {"QX_BLAZE_NEG"}},
        {"flip-out", [&] { racer.FlipOut(false); }, {"QX_BLAZE_NEG"}},
        {"special move", [&] { racer.TriggerRevenge(); }, {"QX_BLAZE_VALTOR"}},
        {"eliminated", [&] { deliver(MSG_RACE_ELIMINATED); }, {"QX_BLAZE_RCE_LST"}},
        {"time up", [&] { deliver(MSG_RACE_TIMEUP); }, {"QX_BLAZE_RCE_LST"}},
    };
    for (const Row& row : rows) {
        // Each kind plays at most every 20 seconds: start every row afresh.
        for (float& since : racer.m_pVehicle->m_fCharVOTime)
            since = Vehicle::kVoiceCueInterval;
        row.act();
        EXPECT_EQ(Cues(), row.cues) << row.what;
    }
}

// A hard landing seen by a camera and a running collision rumble the pad.
TEST_F(RacerFeedback, LandingsAndCollisionsRumbleThePad)
{
    Racer& racer = Player();
    Vehicle& v = *racer.m_pVehicle;
    v.m_eMode = kOnWheels;
    v.m_bVehicleLanded = true;
    racer.m_uLastRespotTime = 0;
    GameTime::ms_uiFrameCount = 10 * GameTime::ms_uiLogicRate;
    racer.UpdateCollisionLean();
    EXPECT_EQ(input.starts, std::vector<int32_t>{5}) << "the landing slot";

    // Without a camera to wobble, no rumble either.
    race.hasCamera = false;
    input.starts.clear();
    racer.UpdateCollisionLean();
    EXPECT_TRUE(input.starts.empty());

    v.m_bVehicleLanded = false;
    racer.m_eCollisionType = RacerBody::kSpin;
    racer.m_fCollisionTimer = 0.5f;
    racer.UpdateCollisionLean();
    EXPECT_EQ(input.starts, std::vector<int32_t>{4}) << "the collision slot";
    racer.m_fCollisionTimer = 0.0f;
    racer.UpdateCollisionLean();
    EXPECT_EQ(input.starts.size(), 1u) << "over once the collision ends";
}

// The racer sets up its vehicle's marks, empties them at a restart and
// loses them with the vehicle.
TEST_F(RacerFeedback, MarksLiveFromSetUpToCleanUp)
{
    VehicleMarkServices::ms_pCreateSkidMark = []() -> VehicleSkidMark* { return new CountingMark; };
    CountingMark::clears = 0;
    Racer& racer = Make();
    EXPECT_EQ(CountingMark::alive, 4);
    racer.Cleanup(true);
    EXPECT_EQ(CountingMark::clears, 4);
    EXPECT_EQ(CountingMark::alive, 4);
    racer.Cleanup(false);
    EXPECT_EQ(CountingMark::alive, 0);
}

} // namespace
