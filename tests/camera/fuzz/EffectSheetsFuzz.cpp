// Feeds arbitrary bytes to the effects' sheet readers as a race's set-up
// runs them: the tuning-table fix-up, then the world effects' types and
// pool sizes for two racers, the screen effects, and every racer effect
// event's cells (bounded copies of names and cells, split at '|'). Without
// forests nothing is built, so only the reading is exercised.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "../../resources/fuzz/TuningTableFuzz.h"
#include "camera/effects/RacerEffectEvent.h"
#include "camera/effects/ScreenSpaceEffectsManager.h"
#include "camera/effects/WorldEffectManager.h"
#include "racer/Racer.h"
#include "racer/services/RacerRaceServices.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"

namespace {

constexpr const char* kFuzzEventNames[] = {"EffectEvent_SpeedBoost", "EffectEvent_Revenge", "EffectEvent_MissionPos"};

// Blaze and Marla, as the sheets name the sample racers.
class FuzzRace final : public RacerRaceServices {
public:
    FuzzRace()
    {
        const char* names[2] = {"blaze", "marla"};
        for (int i = 0; i < 2; ++i) {
            m_setups[i] = new RacerSetup(Hash(names[i]));
            std::snprintf(m_setups[i]->m_sName, sizeof m_setups[i]->m_sName, "%s", names[i]);
            m_racers[i] = new Racer;
            m_racers[i]->m_pSetupObject = m_setups[i];
        }
    }
    Racer* GetRacer(uint32_t id) const override { return id < 2 ? m_racers[id] : nullptr; }
    uint32_t GetNumActiveRacers() const override { return 2; }

private:
    RacerSetup* m_setups[2] = {};
    Racer* m_racers[2] = {};
};

FuzzRace* s_fuzzRace = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietTuningTableFuzzing();
    s_fuzzRace = new FuzzRace;
    RacerRaceServices::Set(s_fuzzRace);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RunTuningTableInput(data, size, [](const ExcelData& table) {
        const ExcelData saved = SetupManager::GetEffectsParams();
        SetupManager::GetEffectsParams() = table;
        WorldEffectManager& world = WorldEffectManager::Instance();
        world.LoadDataFromSpreadSheet();
        ScreenSpaceEffectsManager::Instance().LoadSpreadSheetData();
        for (const char* name : kFuzzEventNames)
            delete RacerEffectEventSetup::Create(Hash(name), s_fuzzRace->GetRacer(0));
        world.Cleanup();
        SetupManager::GetEffectsParams() = saved;
    });
}
