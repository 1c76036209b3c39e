#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../CameraForest.h"
#include "CsvTable.h"
#include "GameTimeScope.h"
#include "ModelText.h"
#include "camera/effects/BKTEffect.h"
#include "engine/particles/KoEmitterInstance.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/services/RacerRaceServices.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"

// The effects forest of the tests, "fxtest". Its clips are short: "Begin"
// and "End" last 6 frames, "Auto" 12, "Inactive" 6, at 1.2 frames a logic
// step.
//   full: "puff", an emitter with the four clips
//   synced: the same, with FX_SYNC_AUTO_ANIM 1
//   nobegin: a tree with every clip but "Begin"
//   plain: a tree without clips or emitters
//   lost: a tree whose only clip is none of the four
//   twice: two groups of that name, plain then full
//   many: nine trees
//   gap: "puff" and a tree the forest lacks
inline const char* const kEffectsTestModel = R"(forest fxtest
texture dot I8 4 4 255 255 255 255
material m texture dot blend additive cull none
tree puff
emitter puff omni m rate 50 life 0.1 0.1 speed 1 1 size 0.1 0.1 max 20 texture dot
clip Begin 6 6
key puff 0 scale 1 1 1
clip Auto 12 6
key puff 0 scale 1 1 1
clip End 6 6
key puff 0 scale 1 1 1
clip Inactive 6 6
key puff 0 scale 1 1 1
tree synced
branch FXDATA_Common synced
blind FXDATA_Common uint FX_SYNC_AUTO_ANIM 1
clip Begin 6 6
key synced 0 scale 1 1 1
clip Auto 12 6
key synced 0 scale 1 1 1
clip End 6 6
key synced 0 scale 1 1 1
clip Inactive 6 6
key synced 0 scale 1 1 1
tree nobegin
clip Auto 12 6
key nobegin 0 scale 1 1 1
clip End 6 6
key nobegin 0 scale 1 1 1
clip Inactive 6 6
key nobegin 0 scale 1 1 1
tree bare
tree lost
clip Other 6 6
key lost 0 scale 1 1 1
group full puff
group synced synced
group nobegin nobegin
group plain bare
group lost lost
group twice bare
group twice puff
group many bare bare bare bare bare bare bare bare bare
)";

// The test forest linked as the game links a model file, the particle ring
// made, and the game clock at 50 steps a second.
class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        ASSERT_TRUE(model::ParseModelText(std::string(kEffectsTestModel) + ExtraModel(), forests, error)) << error;
        forests[0].second.groups.push_back({"gap", {"puff", "ghost"}});
        m_forest = std::make_unique<LinkedForests>(forests);
        ASSERT_TRUE(m_forest->linked);
        if (KoEmitterInstance::ms_ringBufferSize == 0) {
            ASSERT_TRUE(KoEmitterInstance::Init(2000));
        }
    }
    void TearDown() override { m_forest.reset(); }
    // More forests a test needs beside "fxtest".
    virtual std::string ExtraModel() const { return {}; }

    static BKTEffectSetup Setup(const char* group, const char* forest = "fxtest")
    {
        BKTEffectSetup setup;
        setup.m_uEffectForestHash = Hash(forest);
        setup.m_uEffectGroupHash = Hash(group);
        setup.SetDebugName(group);
        return setup;
    }
    // Logic steps of `effect` until its state leaves `state`, at most `limit`;
    // the steps taken.
    static int StepWhile(BKTEffect& effect, uint32_t state, int limit = 100)
    {
        int steps = 0;
        while (effect.m_eState == state && steps < limit) {
            effect.Update();
            ++steps;
        }
        return steps;
    }

    GameTimeScope m_time;
    std::unique_ptr<LinkedForests> m_forest;
};

// The effects tuning table for as long as it lives, from CSV sheets.
class EffectsParams {
public:
    explicit EffectsParams(const std::vector<std::pair<std::string, std::string>>& sheets)
        : m_table(sheets), m_saved(SetupManager::GetEffectsParams())
    {
        SetupManager::GetEffectsParams() = m_table.Data();
    }
    ~EffectsParams() { SetupManager::GetEffectsParams() = m_saved; }
    EffectsParams(const EffectsParams&) = delete;
    EffectsParams& operator=(const EffectsParams&) = delete;

private:
    CsvTable m_table;
    ExcelData m_saved;
};

// The race's racers as the effects ask for them: a racer per set-up name,
// each on its own set-up (racers live in game memory, hence new).
class EffectsRace : public RacerRaceServices {
public:
    explicit EffectsRace(const std::vector<const char*>& names)
    {
        for (const char* name : names) {
            auto setup = std::make_unique<RacerSetup>(Hash(name));
            std::snprintf(setup->m_sName, sizeof setup->m_sName, "%s", name);
            auto* racer = new Racer;
            racer->m_pSetupObject = setup.get();
            racers.emplace_back(racer);
            setups.push_back(std::move(setup));
        }
        RacerRaceServices::Set(this);
    }
    ~EffectsRace() override { RacerRaceServices::Set(nullptr); }
    EffectsRace(const EffectsRace&) = delete;
    EffectsRace& operator=(const EffectsRace&) = delete;

    Racer* GetRacer(uint32_t id) const override { return id < racers.size() ? racers[id].get() : nullptr; }
    uint32_t GetNumActiveRacers() const override { return static_cast<uint32_t>(racers.size()); }
    bool IsFinished(const Racer& racer) const override { return &racer == finished; }

    std::vector<std::unique_ptr<RacerSetup>> setups;
    std::vector<std::unique_ptr<Racer>> racers;
    const Racer* finished = nullptr;
};
