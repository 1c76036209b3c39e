// The racer rows that hand a racer's models to scripts, and the camera
// shake of every racer's view, on a race of the sample disc's harbour.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../../race/RaceManagerHarbour.h"
#include "../ScriptHostTest.h"
#include "VrnScriptCompiler.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerCameraEffect.h"
#include "race/handler/RaceHandler.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "scripthost/ScriptHostNatives.h"
#include "scripthost/core/ScriptHandleTypes.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

const char* const kHarbourQueryScript = R"(
function Models(racer, passenger) {
    return [Racer_GetVehicleDynamicObject(racer), Racer_GetDriverDynamicObject(racer),
            Racer_GetPassengerDynamicObject(racer, passenger), Racer_GetVehicleDynamicObject(7)];
}
function Shake(wobbler) { RM_ShakeAllRacerCameras(wobbler, 0); }
while (true) { wait -1; }
)";

class RaceQueryHarbour : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        ASSERT_NO_FATAL_FAILURE(Describe(kGameType_Race, 1, 2));
        Place();
        InstallScriptHostNatives();
        KoFEScriptManager::Init();
        const VrnScriptCompilation query = VrnScriptCompile(kHarbourQueryScript, "query.vsc");
        ASSERT_TRUE(query.ok) << query.error;
        m_package = PackageOf("QueryTest.sbn", {{"query", query.assembly}});
        ASSERT_EQ(KoFEScriptManager::RegisterScriptFile(m_package.data(), static_cast<uint32_t>(m_package.size()),
                                                        "Scripts/QueryTest.sbn"),
                  1);
        ASSERT_NE(KoFEScriptManager::StartScript("query", KoFEScriptManager::kDefaultPriority, false), nullptr);
    }
    void TearDown() override
    {
        KoFEScriptManager::UnregisterScriptFile(m_package.data());
        KoFEScriptManager::Shutdown();
        RaceManagerHarbour::TearDown();
    }
    static VMValue Call(const char* function, const std::vector<VMValue>& arguments)
    {
        return KoFEScriptManager::CallScriptFunction(Hash("query"), Hash(function), ArrayOf(arguments));
    }
    // A script's handle to `racer`, as the race natives hand one out.
    static VMValue RacerHandle(Racer* racer)
    {
        VrnScriptVM::VMStackElement data;
        data.SetPointer(racer);
        VrnScriptVM::HandleIncRef(data, VM::gRacerPointerType.type);
        VMValue handle;
        handle.Adopt(data, VM::gRacerPointerType.type);
        return handle;
    }
    static VMValue Number(uint32_t value)
    {
        VMValue v;
        v = value;
        return v;
    }

    std::vector<uint8_t> m_package;
};

// The kart, driver and passenger rows hand out the racer's own models as
// dynamic objects; a passenger the racer lacks, the "every passenger"
// index and a value that is no racer handle give null.
TEST_F(RaceQueryHarbour, ModelRowsHandOutTheRacersModels)
{
    Racer& racer = *manager->GetRacer(0);
    const RacerRenderComponent& render = *racer.m_pRenderComponent;
    ASSERT_NE(render.GetVehicleModel(), nullptr);
    ASSERT_NE(render.GetDriverModel(), nullptr);
    const auto pointer = [](const VMValue& models, int i) -> const void* {
        const VMValue* v = VrnScriptVMArrayTypeHandler::Get(models, i);
        return v->m_type == VM::gDynamicObjectPointerType.type ? v->m_data.GetPointer() : nullptr;
    };
    const VMValue models = Call("Models", {RacerHandle(&racer), Number(0)});
    EXPECT_EQ(pointer(models, 0), render.GetVehicleModel());
    EXPECT_EQ(pointer(models, 1), render.GetDriverModel());
    EXPECT_EQ(pointer(models, 2), render.FindObject(RacerRenderComponent::kPassengerModel, 0));
    EXPECT_EQ(VrnScriptVMArrayTypeHandler::Get(models, 3)->m_type, SCVT_NULL);
    const VMValue every = Call("Models", {RacerHandle(&racer), Number(0xFFFFFFFFu)});
    EXPECT_EQ(VrnScriptVMArrayTypeHandler::Get(every, 2)->m_type, SCVT_NULL);
}

// A shake starts the named effect on the view of each racer of the race;
// a name no camera has starts nothing.
TEST_F(RaceQueryHarbour, AShakeStartsTheEffectOnEveryRacersView)
{
    RaceHandler::SetInitialRaceState(2); // as the race's start does
    BKTCameraManager::Init();
    BKTCameraManager::SetupExcelData();
    BKTCameraManager::AddRacer(manager->GetRacer(0), 0);
    BKTCameraManager::AddRacer(manager->GetRacer(1), 1);
    std::vector<RacerCameraEffect*> impacts;
    for (uint32_t id = 0; id < 2; ++id) {
        RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(manager->GetRacer(id));
        ASSERT_NE(camera, nullptr) << id;
        camera->Reset();
        impacts.push_back(camera->GetEffect(Hash("WBL_IMPACT")));
        ASSERT_NE(impacts.back(), nullptr) << id;
    }
    Call("Shake", {Number(Hash("no such wobble"))});
    for (const RacerCameraEffect* impact : impacts)
        EXPECT_EQ(impact->m_wave[0].m_ADSRState, EffectsWave::kOff);
    Call("Shake", {Number(Hash("WBL_IMPACT"))});
    for (const RacerCameraEffect* impact : impacts)
        EXPECT_EQ(impact->m_wave[0].m_ADSRState, EffectsWave::kAttack);
    BKTCameraManager::Reset();
}

} // namespace
