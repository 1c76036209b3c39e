#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EffectsFixture.h"
#include "collision/body/SurfaceType.h"
#include "objects/BKTObjectFactory.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/formats/ForestManager.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

// A kart model for the racer effects: two exhausts (its tuning says two;
// the first has scales), a dust locator over the rear left wheel (its
// tuning lacks MaxHeight), and no driver.
inline const char* const kRacerEffectsKart = R"(forest karttest
tree kart
branch exhaust_1 kart at 0 0 -1
branch exhaust_2 kart at 0.3 0 -1
branch fx_rl kart at 0.5 -0.3 -0.6 scale 2 2 2
branch FXDATA_Vehicle kart
branch FXDATA_Exhaust_1 kart
blind FXDATA_Vehicle float NumExhausts 2
blind FXDATA_Exhaust_1 float ParticleOpacity 0.5 ParticleScale 2 ParticleLifespan 3 ParticleSpeed 4 EmitterRate 1.5
blind fx_rl float ParticleSpeed 1 ParticleScale 2 ParticleLifespan 3 ParticleOpacity 0.5 EmitterRate 2
)";

// Three racers, Ann twice and Bob, each with a vehicle and the kart model;
// racer 0 is the one whose effects the tests build.
class RacerEffectsTest : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        const KoRenderForest* forest = g_forestManager.FindForest(Hash("karttest"), 0u)->m_pForest.get();
        for (uint32_t i = 0; i < m_race.racers.size(); ++i) {
            Racer& racer = *m_race.racers[i];
            racer.m_pVehicle = new Vehicle(KoVector3(0.0f, 0.0f, 0.0f), KoQuaternionConstants::g_IDENTITY,
                                           m_race.setups[i].get(), &racer);
            racer.m_pRenderComponent = new RacerRenderComponent(&racer, &m_models);
            racer.m_pRenderComponent->AddDynamicObject(RacerRenderComponent::kVehicleModel,
                                                       BKTDynamicObject::CreateObject(forest, Hash("kart"), "kart"));
        }
    }
    void TearDown() override
    {
        for (auto& racer : m_race.racers) {
            delete racer->m_pRenderComponent;
            racer->m_pRenderComponent = nullptr;
        }
        m_models.Clear();
        EffectsTest::TearDown();
    }
    std::string ExtraModel() const override { return kRacerEffectsKart; }

    Racer& Ann() { return *m_race.racers[0]; }
    BKTCarEngine& Engine() { return *Ann().GetVehicleEngine(); }

    EffectsRace m_race{{"ann", "ann", "bob"}};
    BKTObjectFactory m_models;
};
