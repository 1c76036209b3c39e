#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ExcelTableWriter.h"
#include "SetupTestArgs.h"
#include "app/GameTime.h"
#include "foundation/VornHash.h"
#include "platform/ArenaPtr.h"
#include "resources/ItemSetup.h"
#include "resources/RacerSetup.h"
#include "resources/SetupManager.h"
#include "scripthost/ScriptHandleTypes.h"
#include "scripthost/VMRacerSetup.h"

namespace {

class RacerSetupNativesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameTime::SetLogicFrameRate(50);
        VM::InstallRacerSetupNatives(m_table);
    }
    void TearDown() override { SetupManager::GetRacerParams() = m_savedTable; }

    void Call(uint32_t position, SetupTestArgs& args)
    {
        ASSERT_NE(m_table[position], nullptr) << position;
        m_table[position](nullptr, args.Get());
    }
    static SetupTestArgs& Handle(SetupTestArgs& args, const void* setup)
    {
        return args.Typed(ToArenaAddress(setup), VM::gBaseSetupPointerType.type);
    }

    // Makes the racer table from worksheets, fixed up in place.
    void UseRacerTable(const std::vector<ExcelWorksheetSource>& sheets)
    {
        std::string error;
        ASSERT_TRUE(WriteExcelTable(sheets, &m_tableBytes, &error)) << error;
        ExcelData& table = SetupManager::GetRacerParams();
        table = ExcelData();
        table.m_pBuffer = reinterpret_cast<char*>(m_tableBytes.data());
        table.m_uBufferSize = static_cast<uint32_t>(m_tableBytes.size());
        ASSERT_TRUE(table.FixupData());
    }

    VM::NativeFunction m_table[g_num_native_functions_SetupManager] = {};
    RacerSetup racer{Hash("kivocar")};
    ExcelData m_savedTable = SetupManager::GetRacerParams();
    std::vector<uint8_t> m_tableBytes;
};

ExcelCellSource Cell(const char* row, float f) { return {row, ExcelCellSource::Type::Float, f, 0, 0, ""}; }
ExcelCellSource Cell(const char* row, const char* text) { return {row, ExcelCellSource::Type::String, 0, 0, 0, text}; }
ExcelCellSource CellU(const char* row, uint32_t u) { return {row, ExcelCellSource::Type::Uint, 0, 0, u, ""}; }

TEST_F(RacerSetupNativesTest, HandlesKindsAndGetters)
{
    SetupTestArgs name;
    Handle(name, &racer).Text("Renamed");
    Call(52, name);
    EXPECT_STREQ(racer.m_sName, "Renamed");
    SetupTestArgs hash;
    Handle(hash, &racer);
    Call(60, hash);
    EXPECT_EQ(hash.Get()->result.m_data.valu, Hash("kivocar")); // the registered name, not m_uHash

    racer.SetDisplayName("Kivo");
    SetupTestArgs display;
    Handle(display, &racer);
    Call(58, display);
    EXPECT_STREQ(display.Get()->result.m_data.vals.get(), "Kivo");

    // Another kind of setup, or another handle type: INT 0 and no change.
    const std::unique_ptr<ItemSetup> item(new ItemSetup(Hash("rocket"))); // in the arena, as handles must be
    SetupTestArgs onItem;
    Handle(onItem, item.get());
    Call(58, onItem);
    EXPECT_EQ(onItem.Get()->result.m_type, SCVT_INT);
    EXPECT_EQ(onItem.Get()->result.m_data.vali, 0);
    SetupTestArgs wrongType;
    wrongType.Typed(ToArenaAddress(&racer), SCVT_UINT).Text("Other");
    Call(52, wrongType);
    EXPECT_STREQ(racer.m_sName, "Renamed");

    racer.m_aRacerModelParams[4].m_uiTreeHash = 44;
    SetupTestArgs passenger;
    Handle(passenger, &racer).Uint(2);
    Call(57, passenger);
    EXPECT_EQ(passenger.Get()->result.m_data.valu, 44u);
    SetupTestArgs noPassenger;
    Handle(noPassenger, &racer).Uint(3);
    Call(57, noPassenger);
    EXPECT_EQ(noPassenger.Get()->result.m_data.valu, 0u);
}

TEST_F(RacerSetupNativesTest, ForwardingNatives)
{
    SetupTestArgs override3;
    Handle(override3, &racer).Uint(5).Uint(kRudder);
    Call(65, override3);
    EXPECT_EQ(racer.m_VehicleProceduralAnimationOverrides[0].uLinkedNodeHash, 0xD3F77803u);

    SetupTestArgs create;
    Handle(create, &racer).Uint(Hash("lean")).Uint(3);
    Call(69, create);
    SetupTestArgs lean;
    Handle(lean, &racer).Uint(Hash("lean")).Float(0.25f);
    Call(72, lean);
    const AnimNodeDesc* node = racer.m_pAnimNodeDictionary->FindByHash(Hash("lean"));
    EXPECT_EQ(node->m_fLeanDelta, 0.25f);
    EXPECT_EQ(node->m_fLeanReturnDelta, 0.75f);

    SetupTestArgs cameraSet1;
    Handle(cameraSet1, &racer).Uint(1).Uint(Hash("TargetOffsetY")).Float(2.5f);
    Call(98, cameraSet1);
    EXPECT_EQ(racer.m_CameraParams[1][0].vTargetOffset.y, 0.0f);
    SetupTestArgs cameraVector;
    Handle(cameraVector, &racer).Uint(0).Uint(Hash("Min_TargetOffset")).Float(1).Float(2).Float(3);
    Call(98, cameraVector);
    EXPECT_EQ(racer.m_CameraParams[0][0].vTargetOffset.z, 3.0f);
    EXPECT_EQ(racer.m_CameraParams[1][0].vTargetOffset.z, 0.0f);

    SetupTestArgs engine;
    Handle(engine, &racer).Uint(Hash("NumGears")).Uint(5);
    Call(101, engine);
    EXPECT_EQ(racer.m_EngineParams.uNumGears, 5u);

    for (const char* forest : {"first", "second"}) {
        SetupTestArgs mark;
        Handle(mark, &racer).Uint(Hash("Tarmac")).Text(forest).Text("m").Text("bf").Text("bm");
        Call(119, mark);
    }
    const TrackMarkSurfaceDef* def = racer.m_trackMarkParams.m_surfaceTrackMarkDefs.Find(Hash("Tarmac"));
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->m_forestName.Get(), "first");
}

TEST_F(RacerSetupNativesTest, WorksheetsFeedTheSetters)
{
    UseRacerTable({
        {"Settings",
         {{"kivocar",
           {Cell("Name", "kivocar"), Cell("DisplayName", "Kivo"), Cell("VehicleForest", "none"),
            Cell("PassengerForest", "none"), CellU("NetworkId", 12), Cell("RacerRadius", 1.5f)}}}},
        {"Vehicle", {{"kivocar", {Cell("ApproxMaxSpeed", 100.0f), Cell("Mass", 150.0f), Cell("WheelWidth", 9.0f)}}}},
        {"Boost", {{"kivocar", {Cell("Boost_BaseTimeLength_Normal", 2.0f)}}}},
        {"Camera1", {{"kivocar", {Cell("TargetOffsetX", 0.5f)}}}},
        {"Camera2", {{"kivocar", {Cell("Fov", 4.0f)}}}},
        {"VehicleTrails", {{"kivocar", {Cell("TrailNode0", "tailpipe")}}}},
        {"Revenge", {{"other", {Cell("RevengeShunt", 3.0f)}}}},
    });
    // A cell whose type the tables do not carry is skipped; the next still
    // applies.
    const Column* vehicle = SetupManager::GetRacerParams().GetWorksheet("Vehicle")->GetColumnByName("kivocar");
    const_cast<ExcelCellData&>(vehicle->Cells()[0]).type = Hash("double");

    racer.m_aRacerModelParams[0].m_uiForestHash = 77;
    SetupTestArgs feed;
    Handle(feed, &racer).Uint(Hash("kivocar"));
    Call(22, feed);

    EXPECT_STREQ(racer.m_sDisplayName, "Kivo");
    EXPECT_EQ(racer.m_aRacerModelParams[0].m_uiForestHash, 77u);
    EXPECT_EQ(racer.m_aRacerModelParams[2].m_uiForestHash, Hash("none"));
    EXPECT_EQ(racer.m_uNetworkId, 12u);
    EXPECT_EQ(racer.m_fShadowRadius, 1.5f);
    EXPECT_EQ(racer.m_VehicleParams.fApproxMaxSpeed.v, 2.0f);
    EXPECT_EQ(racer.m_fMass.v, 150.0f);
    EXPECT_EQ(racer.m_EngineParams.fBoost_BaseTimeLength_SuperDash.v, 5.0f);
    EXPECT_EQ(racer.m_CameraParams[0][0].vTargetOffset.x, 0.5f);
    EXPECT_EQ(racer.m_CameraParams[1][0].vTargetOffset.x, 0.5f);
    EXPECT_EQ(racer.m_CameraParams[1][0].fFov.v, 1.0f);
    EXPECT_STREQ(racer.m_VehicleTrailParams.m_trailNode0Name.Get(), "tailpipe");
    EXPECT_EQ(racer.m_RevengeParams.fShunt.v, 0.0f); // another racer's column
    for (const KoFloatInVec& width : racer.m_VehicleParams.fWheelWidth)
        EXPECT_EQ(width.v, 1.0f); // the float's bits read as a wheel index: out of range, ignored
}

} // namespace
