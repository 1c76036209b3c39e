#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VehicleFixture.h"
#include "collision/body/SurfaceType.h"
#include "engine/debug/KoDebugPrint.h"
#include "track/circuit/RaceSwitches.h"
#include "vehicle/engine/BKTCarEngine.h"

namespace {

// The statistics switches on for the test, the text queue empty, the rows
// starting at 10.
class VehicleDebugTest : public VehicleFixture {
protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        KoDebugPrint::Clear();
        RacerBody::m_uDebugStatsPos = 10;
        RacerBody::m_uDebugNumStats = 0;
    }
    void TearDown() override
    {
        RaceSwitches::g_bShowDebugStats = false;
        RaceSwitches::g_bShowDebugData = false;
        RacerBody::m_uDebugStatsPos = 0;
        RacerBody::m_uDebugNumStats = 0;
        KoDebugPrint::Clear();
        VehicleFixture::TearDown();
    }
    // The lines queued since the last call, with their rows.
    struct Printed {
        std::string text;
        int row;
    };
    static std::vector<Printed> Take()
    {
        std::vector<Printed> lines;
        for (uint32_t at = 0; at < KoDebugPrint::ms_BufferEnd;) {
            const auto* s = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer + at);
            lines.push_back({s->Text(), static_cast<int>(s->y * 59.0f + 0.5f)});
            at += KoDebugPrint::RecordStride(static_cast<uint32_t>(s->strLen));
        }
        KoDebugPrint::Clear();
        return lines;
    }
};

// The on-wheels lines: the drift and flags line for view 0, the heading and
// surface lines with the statistics switch; none for a ghost, with the
// debug menu up or in a mission.
TEST_F(VehicleDebugTest, OnWheelsStatisticsFollowTheSwitches)
{
    Vehicle& v = Make();
    SurfaceType grass;
    std::strcpy(grass.mName, "grass");
    v.m_wheel[3].m_pSurface = &grass;
    v.m_eDriftState = static_cast<DriftState_t>(2);
    racer->m_fSpeedMPH = 42.5f;
    racer->sticky = true;

    RaceSwitches::g_bShowDebugData = true;
    v.PrepareForRenderingOnWheels(0, 1.0f);
    std::vector<Printed> lines = Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.rfind("DRIFTING  S     42.5mph : ", 0), 0u) << lines[0].text;
    EXPECT_EQ(lines[0].row, 10);

    RaceSwitches::g_bShowDebugData = false;
    RaceSwitches::g_bShowDebugStats = true;
    v.PrepareForRenderingOnWheels(1, 1.0f);
    lines = Take();
    ASSERT_EQ(lines.size(), 2u) << "view 1: no drift line";
    EXPECT_EQ(lines[0].text.rfind("pos = ", 0), 0u) << lines[0].text;
    EXPECT_EQ(lines[0].row, 11) << "rows carry on within a frame";
    EXPECT_NE(lines[1].text.find(":    grass"), std::string::npos) << lines[1].text;

    struct Row {
        const char* what;
        bool ghost, menu;
        int32_t gameType;
        uint32_t view;
    };
    for (const Row& r : {Row{"ghost", true, false, 1, 0}, Row{"menu", false, true, 1, 0},
                         Row{"mission", false, false, 3, 0}, Row{"no view", false, false, 1, 0xFFFFFFFFu}}) {
        racer->m_bIsGhostCar = r.ghost;
        racer->debugMenu = r.menu;
        racer->gameType = r.gameType;
        v.PrepareForRenderingOnWheels(r.view, 1.0f);
        EXPECT_TRUE(Take().empty()) << r.what;
    }
}

// In the air mode: the drift line for the first racer, the heights over the
// ground and the target, and the suspension and surfaces.
TEST_F(VehicleDebugTest, InAirStatisticsShowTheHeights)
{
    Vehicle& v = Make();
    racer->SetPosition(KoVector3(0.0f, 5.0f, 0.0f));
    v.m_vGroundPos = KoVector3(0.0f, 1.5f, 0.0f);
    v.m_vTargetPos = KoVector3(0.0f, 4.0f, 0.0f);
    RaceSwitches::g_bShowDebugStats = true;
    v.PrepareForRenderingInAir(1.0f);
    std::vector<Printed> lines = Take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text.rfind("IDLE        ", 0), 0u) << lines[0].text;
    EXPECT_EQ(lines[1].text, " 3.50  1.00");
    racer->m_uRacerID = 1;
    v.PrepareForRenderingInAir(1.0f);
    EXPECT_EQ(Take().size(), 2u) << "the drift line is the first racer's";
}

// The vehicle's own lines: the fastest drive wheel's spin and ground speed,
// the engine's revs with the brake pedal, and the body's velocity.
TEST_F(VehicleDebugTest, DebugRenderPrintsTheDriveLines)
{
    setup->m_VehicleParams.fWheelRadius[2] = 0.28f;
    Vehicle& v = Make();
    v.m_eMode = kInAir;
    v.m_uFastestDriveWheel = 2;
    v.m_fFastestDriveWheelAngVel = 10.0f;
    v.m_pCarEngine->m_fCurrRpm = 3000.0f;
    control.m_pkfBrake.m_Data = 0.5f;
    racer->m_vLinearVelocity = KoVector3(3.0f, 0.0f, 4.0f);
    v.DebugRender();
    EXPECT_TRUE(Take().empty()) << "switch off";
    RaceSwitches::g_bShowDebugStats = true;
    v.DebugRender();
    const std::vector<Printed> lines = Take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Wheel angular velocity 10.0000 rad/sec. Flat vel = 2.8 m/s (10.08000 kph)");
    EXPECT_EQ(lines[1].text, "Real Revs = 3000.000000 RPM. Brake pedal = 0.500000 ");
    EXPECT_EQ(lines[2].text, "TestLinearVelocity = (3.000, 0.000, 4.000 m/s) 18.000000 kph");
}

} // namespace
