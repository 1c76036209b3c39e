/*
 * Exercises the setup natives as a script would: each is called by its position in the function
 * table, with an argument list that usually starts with a typed handle to a setup object. The
 * tests then look at the object, or at the result left in the argument list. Some natives read
 * from tuning tables instead, and for these the fixture builds worksheets in memory and puts them
 * in place of the manager's shared tables. Those tables are saved when the fixture is built and
 * put back in TearDown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "ExcelTableWriter.h"
#include "SetupTestArgs.h"
#include "framework/GameTime.h"
#include "foundation/VornHash.h"
#include "platform/ArenaPtr.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/setup/VMRacerSetup.h"
#include "scripthost/setup/VMSetupManager.h"

namespace {

class RacerSetupNativesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both steps must come before any call: per-step conversions read the rate, and the
        // function table is filled by the install.
        GameTime::SetLogicFrameRate(50);
        InstallSetupManagerNatives();
    }
    void TearDown() override
    {
        // The shared tables may point into m_tableBytes, which goes away with the fixture, so they
        // must be restored before it is destroyed.
        SetupManager::GetRacerParams() = m_savedTable;
        SetupManager::GetTrackParams() = m_savedTrackTable;
    }

    // A failed assertion here leaves only this helper, not the test that called it. The native's
    // result stays in args, which is why callers keep the list in a named variable.
    void Call(uint32_t position, SetupTestArgs& args)
    {
        ASSERT_NE(m_table[position], nullptr) << position;
        m_table[position](nullptr, args.Get());
    }
    // Puts the setup's arena address at position 0, tagged with the setup pointer type. It returns
    // the same list so that the remaining arguments can be chained on.
    static SetupTestArgs& Handle(SetupTestArgs& args, const void* setup)
    {
        return args.Typed(ToArenaAddress(setup), VM::gBaseSetupPointerType.type);
    }

    // Makes a tuning table from worksheets, fixed up in place.
    void UseTable(ExcelData& table, const std::vector<ExcelWorksheetSource>& sheets)
    {
        std::string error;
        ASSERT_TRUE(WriteExcelTable(sheets, &m_tableBytes, &error)) << error;
        table = ExcelData();
        table.m_pBuffer = reinterpret_cast<char*>(m_tableBytes.data());
        table.m_uBufferSize = static_cast<uint32_t>(m_tableBytes.size());
        ASSERT_TRUE(table.FixupData());
    }

    VM::NativeFunction* m_table = g_native_function_table_SetupManager;
    RacerSetup racer{Hash("kivocar")};
    // These copies are taken during construction, before SetUp or a test can replace the shared
    // tables.
    ExcelData m_savedTable = SetupManager::GetRacerParams();
    ExcelData m_savedTrackTable = SetupManager::GetTrackParams();
    std::vector<uint8_t> m_tableBytes;
};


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
    // The address is a valid racer and only the type tag is wrong, so the tag alone must be enough
    // to turn the call away.
    wrongType.Typed(ToArenaAddress(&racer), SCVT_UINT).Text("Other");
    Call(52, wrongType);
    EXPECT_STREQ(racer.m_sName, "Renamed");

    // Passenger numbers are offset into the model slots: passenger 2 reads slot 4. Passenger 3 has
    // no slot, and the native answers 0 instead of reading past them.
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

    // The node has to be created first, since the lean native finds it by its hash in the racer's
    // dictionary.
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
    // The single-component offset reaches both sets only when given for set 0; given for set 1, as
    // here, it is dropped.
    EXPECT_EQ(racer.m_CameraParams[1][0].vTargetOffset.y, 0.0f);
    SetupTestArgs cameraVector;
    Handle(cameraVector, &racer).Uint(0).Uint(Hash("Min_TargetOffset")).Float(1).Float(2).Float(3);
    Call(98, cameraVector);
    EXPECT_EQ(racer.m_CameraParams[0][0].vTargetOffset.z, 3.0f);
    // The vector form of the offset stays in the set it names, unlike the single-component keys.
    EXPECT_EQ(racer.m_CameraParams[1][0].vTargetOffset.z, 0.0f);

    SetupTestArgs engine;
    Handle(engine, &racer).Uint(Hash("NumGears")).Uint(5);
    Call(101, engine);
    EXPECT_EQ(racer.m_EngineParams.uNumGears, 5u);

    // Defines the same surface twice with different forests. The first definition must win, so the
    // second call may not replace it.
    for (const char* forest : {"first", "second"}) {
        SetupTestArgs mark;
        Handle(mark, &racer).Uint(Hash("Tarmac")).Text(forest).Text("m").Text("bf").Text("bm");
        Call(119, mark);
    }
    const TrackMarkSurfaceDef* def = racer.m_trackMarkParams.m_surfaceTrackMarkDefs.Find(Hash("Tarmac"));
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->m_forestName.Get(), "first");
}

// Feeds a racer from one column in several sheets, so that each cell goes through the setter for
// its sheet. Sheets without a column for this racer contribute nothing.
TEST_F(RacerSetupNativesTest, WorksheetsFeedTheSetters)
{
    UseTable(SetupManager::GetRacerParams(), {
        {"Settings",
         {{"kivocar",
           {Cell("Name", "kivocar"), Cell("DisplayName", "Kivo"), Cell("VehicleForest", "none"),
            Cell("PassengerForest", "none"), CellU("NetworkId", 12), Cell("RacerRadius", 1.5f), Cell("Rival", 3.0f)}}}},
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
    // Changes the type of the first vehicle cell, ApproxMaxSpeed, directly in the table's bytes.
    // This is done after the fix-up and before the feed, so the native meets the unknown type.
    const_cast<ExcelCellData&>(vehicle->Cells()[0]).type = Hash("double");

    // A marker value, to tell "left alone" from "written": the vehicle forest "none" must not
    // replace it, while for the passenger forest "none" is stored as a hash.
    racer.m_aRacerModelParams[0].m_uiForestHash = 77;
    SetupTestArgs feed;
    Handle(feed, &racer).Uint(Hash("kivocar"));
    Call(22, feed);

    EXPECT_STREQ(racer.m_sDisplayName, "Kivo");
    EXPECT_EQ(racer.m_aRacerModelParams[0].m_uiForestHash, 77u);
    EXPECT_EQ(racer.m_aRacerModelParams[2].m_uiForestHash, Hash("none"));
    EXPECT_EQ(racer.m_uNetworkId, 12u);
    EXPECT_EQ(racer.m_uRivalName, Hash("kivocar")); // a name row given no text keeps its name
    EXPECT_EQ(racer.m_fShadowRadius, 1.5f);
    // Still the default of 2, because the cell was skipped; an applied 100 would have become about
    // 0.894.
    EXPECT_EQ(racer.m_VehicleParams.fApproxMaxSpeed.v, 2.0f);
    EXPECT_EQ(racer.m_fMass.v, 150.0f);
    EXPECT_EQ(racer.m_EngineParams.fBoost_BaseTimeLength_SuperDash.v, 5.0f);
    EXPECT_EQ(racer.m_CameraParams[0][0].vTargetOffset.x, 0.5f);
    // The offset from the Camera1 sheet reaches both camera sets, while the Fov from Camera2 is
    // dropped and leaves 1.
    EXPECT_EQ(racer.m_CameraParams[1][0].vTargetOffset.x, 0.5f);
    EXPECT_EQ(racer.m_CameraParams[1][0].fFov.v, 1.0f);
    EXPECT_STREQ(racer.m_VehicleTrailParams.m_trailNode0Name.Get(), "tailpipe");
    EXPECT_EQ(racer.m_RevengeParams.fShunt.v, 0.0f); // another racer's column
    for (const KoFloatInVec& width : racer.m_VehicleParams.fWheelWidth)
        EXPECT_EQ(width.v, 1.0f); // the float's bits read as a wheel index: out of range, ignored
}

TEST_F(RacerSetupNativesTest, TrackParametersByNameAndFromTheTrackTable)
{
    const std::unique_ptr<TrackSetup> track(new TrackSetup(Hash("bay")));
    // Chooses the argument kind from the C++ type of the value. Taking it by value turns a string
    // literal into a const char*, so it matches the text branch; what is left goes in as an
    // unsigned word.
    auto set = [&](uint32_t param, auto value) {
        SetupTestArgs args;
        Handle(args, track.get()).Uint(param);
        if constexpr (std::is_same_v<decltype(value), float>)
            args.Float(value);
        else if constexpr (std::is_same_v<decltype(value), const char*>)
            args.Text(value);
        else
            args.Uint(value);
        Call(107, args);
    };
    set(Hash("Bloom2_Dim_FakeThreshold_Green"), 0.5f);
    set(0xD05FA981u, 1u); // the fake-bloom switch of preset 1
    set(Hash("Fog3_FarClipPlane"), 900.0f);
    set(Hash("FakeExposure0_Brightness"), 0.25f);
    set(0x55F8525Cu, 6u); // shadow set 3
    set(Hash("TimeTrialTime"), 4500u);
    set(Hash("Bloom4_Name"), "no such preset");
    // The digit in a parameter name selects the preset and the colour selects the component:
    // Bloom2 with Green is entry 2, y.
    EXPECT_EQ(track->m_bloomSetups[2].params.m_vDimFakeBloomBrightnessThreshold.y, 0.5f);
    EXPECT_TRUE(track->m_bloomSetups[1].params.m_bFakeBloom);
    EXPECT_EQ(track->m_fogSetups[3].params.m_farClipPlane, 900.0f);
    EXPECT_EQ(track->m_exposureSetups[0].params.m_fBrightnessBias, 0.25f);
    EXPECT_EQ(track->m_uShadowSets[3], 6u);

    SetupTestArgs get;
    Handle(get, track.get()).Uint(Hash("TimeTrialTime"));
    Call(108, get);
    EXPECT_EQ(get.Get()->result.m_data.vali, 4500);
    SetupTestArgs getId;
    Handle(getId, track.get()).Uint(Hash("NetworkId"));
    Call(108, getId);
    // The getter does not answer for this key, so the result keeps its initial null type and is
    // not an integer 0.
    EXPECT_EQ(getId.Get()->result.m_type, SCVT_NULL); // unchanged

    // The sheet and column are kept even when the table lacks them.
    UseTable(SetupManager::GetTrackParams(),
             {{"Tracks", {{"bay", {Cell("NumCheckpoints", 0.0f), CellU("NetworkId", 31), Cell("Fog0_Red", 0.75f),
                                   Cell("NoSuchParameter", 1.0f)}}}}});
    SetupTestArgs missing;
    Handle(missing, track.get()).Uint(Hash("Elsewhere")).Uint(Hash("bay"));
    Call(23, missing);
    EXPECT_EQ(track->m_uTrackExcelSheetNameHash, Hash("Elsewhere"));
    SetupTestArgs feed;
    Handle(feed, track.get()).Uint(Hash("Tracks")).Uint(Hash("bay"));
    Call(23, feed);
    // The id comes through although an unknown parameter shares the column, so one unrecognised
    // name does not stop the feed.
    EXPECT_EQ(track->m_uNetworkId, 31u);
    EXPECT_EQ(track->m_fogSetups[0].params.r, 0.75f);
}

TEST_F(RacerSetupNativesTest, RacerTableQueries)
{
    UseTable(SetupManager::GetRacerParams(),
             {{"Settings",
               {{"a", {Cell("HashName", "kivocar"), Cell("PlatformUnlocked", "PS3 WII")}},
                {"b", {Cell("HashName", "drovik"), Cell("PlatformUnlocked", "ALL")}},
                {"c", {Cell("HashName", "grumbolo")}}}}});
    // Racers are found by their HashName cell, not by the column names a, b and c. A platform list
    // or ALL gives 1, and a column with no PlatformUnlocked cell gives 0.
    for (auto [racer, expected] : {std::pair{"kivocar", 1}, {"drovik", 1}, {"grumbolo", 0}}) {
        SetupTestArgs args;
        args.Uint(Hash(racer));
        Call(115, args);
        EXPECT_EQ(args.Get()->result.m_data.vali, expected) << racer;
    }
    SetupTestArgs unknown;
    unknown.Uint(Hash("nobody"));
    Call(115, unknown);
    // A racer missing from the table leaves the result null, which a script can tell apart from
    // the 0 of a locked racer.
    EXPECT_EQ(unknown.Get()->result.m_type, SCVT_NULL);
}

} // namespace
