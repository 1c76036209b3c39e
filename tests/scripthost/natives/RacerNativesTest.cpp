// The Racer natives as the race and tutorial scripts call them: racers
// named by id (players here, the AI, a player over the network, ids past
// the race) and by handle, their controls, start position and the
// tutorials' snapshot of their driving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RaceManagerNativesTest.h"
#include "race/handler/RaceHandler.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"
#include "items/gadgets/GadgetKinds.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerNetServices.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/nav/NavData.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

// Racer 2 is driven on another console.
class RemoteRacerTwo : public RacerNetServices {
public:
    bool IsLocal(uint32_t id) const override { return id != 2; }
    bool IsLocalControl(uint32_t id) const override { return id != 2; }
};

const char* const kRacerScript = R"(
global racers;
function Describe() {
    RM_SetupRace(1, 0, 3, 0);
    RM_AddCircuit("harbour_easy");
    racers = [RM_AddRacer(#"blaze", "STATE_Control_StartingGridHuman", 0),
              RM_AddRacer(#"marla", "STATE_Control_StartingGridAI", 0xFFFFFFFFu),
              RM_AddRacer(#"blaze", "STATE_Control_Network", 2),
              RM_AddRacer(#"marla", "STATE_Control_StartingGridHuman", 3)];
}
function Ids(id) {
    var before = Racer_SetControllerConfig(id, 4);
    return [Racer_GetPadNum(id), before, Racer_GetPlayerIdForDisplay(id), Racer_GetIsFinished(id),
            Racer_GetCurrentGadget(id), Racer_GetRevengeButtonBashOn(id)];
}
function Disable(id) { Racer_DisableControls(id); }
function Enable(id) { Racer_EnableControls(id); }
function Place(where) { Racer_SetStartingPos(racers[1], where); }
function Info(id) { return Racer_GetTutorialInfo(id); }
function Vehicle() { return Racer_GetVehicleObject(racers[1]); }
function FallOut() { Racer_SetFallOutMapResetLevel(-250.5); }
function Picture(id) { return Racer_GetCurrentGadgetTextureHash(id); }
while (true) { wait -1; }
)";
// Four racers described by script and placed on the grid: a player on pad
// 0, the AI, a player over the network on pad 2 and a player on pad 3;
// their race records made.
class RacerNativesTest : public RaceManagerNativesTest {
protected:
    RacerNativesTest()
    {
        RacerNetServices::Set(&m_net);
        Load({{"t", kRacerScript}});
        Start("t");
        Call("Describe");
        EXPECT_EQ(manager->GetNumActiveRacers(), 4u);
        manager->SetupRace(false);
        RaceHandler::SetInitialRaceState(4);
    }
    ~RacerNativesTest() override { RacerNetServices::Set(nullptr); }

    static VMValue CallWith(const char* function, const VMValue& argument)
    {
        return KoFEScriptManager::CallScriptFunction(Hash("t"), Hash(function), ArrayOf({argument}));
    }
    Racer& RacerAt(uint32_t id) { return *manager->GetRacer(id); }
    uint32_t Gates(uint32_t id) { return RacerAt(id).m_pControl->m_ControlData.m_ControlState & Racer::kControlGateMask; }

    RemoteRacerTwo m_net;
};

struct Typed {
    VrnScriptVarType type;
    std::string text;
};

Typed At(const VMValue& array, int i)
{
    const VMValue* v = VrnScriptVMArrayTypeHandler::Get(array, i);
    return {v->m_type, v->AsString()};
}

bool operator==(const Typed& a, const Typed& b) { return a.type == b.type && a.text == b.text; }

std::ostream& operator<<(std::ostream& out, const Typed& t) { return out << t.type << ":" << t.text; }

// A pad belongs only to a player on this console; the configuration changes
// only for one; the display number only for an active racer; a racer that
// does not exist counts as finished and has no gadget; ids past the race
// (and -1) name no racer.
TEST_F(RacerNativesTest, RacerIdsAnswerForPlayersHereOnly)
{
    for (uint32_t id = 0; id < 4; ++id) {
        RacerAt(id).m_pControl->m_ControlData.m_uiConfigID = 1;
        RacerAt(id).m_PlayerIDForDisplay = 10 + id;
    }
    RacerAt(1).m_uGadgetTypeHash = 0xABCDu;
    RacerAt(3).m_uRevengeButtonBashHUDFlags = 0x4;
    RaceHandler::AddFinisher(3, eFinish_Complete);

    const Typed kNull{SCVT_NULL, "null"};
    const auto I = [](int v) { return Typed{SCVT_INT, std::to_string(v)}; };
    const auto U = [](uint32_t v) { return Typed{SCVT_UINT, std::to_string(v)}; };
    struct Case {
        int id;
        std::vector<Typed> row; // pad, config result, display, finished, gadget, bash
        uint32_t config;        // afterwards; 0 where there is no racer
    };
    const Case cases[] = {
        {0, {U(0), I(0), U(10), I(0), U(0), I(0)}, 4},
        {1, {I(0), I(0), U(11), I(0), U(0xABCD), I(0)}, 1}, // the AI
        {2, {I(0), I(0), U(12), I(0), U(0), I(0)}, 1},      // over the network
        {3, {U(3), I(0), U(13), I(1), U(0), I(1)}, 4},
        {4, {I(0), I(0), I(0), I(1), kNull, kNull}, 0},     // past the race's racers
        {40, {I(0), I(0), I(0), I(1), kNull, kNull}, 0},    // past the traffic
        {-1, {I(0), I(0), I(0), I(1), kNull, kNull}, 0},
    };
    for (const Case& c : cases) {
        const VMValue row = CallWith("Ids", Int(c.id));
        for (int i = 0; i < static_cast<int>(c.row.size()); ++i)
            EXPECT_EQ(At(row, i), c.row[i]) << "id " << c.id << " element " << i;
        if (c.config != 0) {
            EXPECT_EQ(RacerAt(static_cast<uint32_t>(c.id)).m_pControl->m_ControlData.m_uiConfigID, c.config) << c.id;
        }
    }
}

// An id of a racer pauses its controls alone; any other id, -1 among them,
// every racer's; enabling restores each racer's own state's gates.
TEST_F(RacerNativesTest, ControlsPauseOneRacerOrAll)
{
    manager->ChangeControlState(RacerBody::kControls_Race, 0xFFFFFFFFu);
    const uint32_t racing = Gates(0);
    ASSERT_NE(racing, 0u);
    CallWith("Disable", Int(0));
    EXPECT_EQ(Gates(0), 0u);
    EXPECT_EQ(Gates(1), racing);
    CallWith("Disable", Int(-1));
    for (uint32_t id = 0; id < 4; ++id)
        EXPECT_EQ(Gates(id), 0u) << id;
    CallWith("Enable", Int(9));
    for (uint32_t id = 0; id < 4; ++id)
        EXPECT_EQ(Gates(id), racing) << id;
}

// Seven elements give the position and the rotation's x, y, z, w (texts
// read as numbers); missing elements read as 0; anything but an array, or
// a handle kept past clean-up, changes nothing.
TEST_F(RacerNativesTest, StartingPositionFromAScriptArray)
{
    Racer& racer = RacerAt(1);
    const auto placed = [&] {
        const KoVector4& q = racer.m_qStartingRotation.m_Quat;
        return std::vector<float>{racer.m_vStartingPosition.x, racer.m_vStartingPosition.y,
                                  racer.m_vStartingPosition.z, q.x, q.y, q.z, q.w};
    };
    // The start is raised along the rotation's up axis by the wheel radius.
    racer.GetRacerSetup()->m_VehicleParams.fWheelRadius[0] = 0.0f;

    CallWith("Place", ArrayOf({Int(1), Text("2.5"), Int(-3), Int(0), Int(0), Int(0), Int(1)}));
    EXPECT_EQ(placed(), (std::vector<float>{1.0f, 2.5f, -3.0f, 0.0f, 0.0f, 0.0f, 1.0f}));
    CallWith("Place", ArrayOf({Int(4), Int(5), Int(6), Int(1), Int(0)}));
    EXPECT_EQ(placed(), (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f, 0.0f, 0.0f, 0.0f}));
    CallWith("Place", Int(7));
    EXPECT_EQ(placed(), (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f, 0.0f, 0.0f, 0.0f}));

    // The handle names the racer's vehicle until the race is cleaned up.
    const VMValue vehicle = Call("Vehicle");
    EXPECT_EQ(vehicle.m_type, VM::gVehiclePointerType.type);
    EXPECT_EQ(vehicle.m_data.GetPointer(), racer.m_pVehicle);
    manager->CleanupRace(false);
    CallWith("Place", ArrayOf({Int(8), Int(8), Int(8), Int(0), Int(0), Int(0), Int(1)}));
    EXPECT_EQ(racer.m_vStartingPosition.x, 4.0f);
    EXPECT_EQ(Call("Vehicle").m_type, SCVT_NULL);
}

// The tutorials' twelve elements follow the racer's driving; the last stays
// null; a racer that does not exist gives null.
TEST_F(RacerNativesTest, TutorialInfoFollowsTheDriving)
{
    Racer& racer = RacerAt(0);
    BKTCarEngine* engine = racer.GetVehicleEngine();
    ASSERT_NE(engine, nullptr);
    racer.m_pVehicle->m_bOnGround = true;
    const VMValue calm = CallWith("Info", Int(0));
    ASSERT_EQ(VrnScriptVMArrayTypeHandler::GetSize(calm), 12);
    const std::vector<Typed> still = {{SCVT_FLOAT, "0.000000"}, {SCVT_INT, "0"}, {SCVT_FLOAT, "0.000000"}, {SCVT_UINT, "0"},
                                      {SCVT_UINT, "0"},  {SCVT_INT, "0"}, {SCVT_INT, "0"},   {SCVT_INT, "0"},
                                      {SCVT_INT, "1"},   {SCVT_INT, "0"}, {SCVT_INT, "0"},   {SCVT_NULL, "null"}};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(At(calm, i), still[i]) << i;

    racer.m_eDriftState = kDriftingRight;
    RaceHandler::GetRacerInfo(0u)->m_uNumLapsCompleted = 2;
    engine->m_iCurrentMiniBoostLevel = 3;
    engine->m_bDashActive = true;
    racer.m_uGadgetTypeHash = 0x1234u;
    racer.m_uInvulnerabilityFlags = 0x2;
    racer.m_pVehicle->m_bOnGround = false;
    racer.m_pVehicle->m_fPredictedTimeToLand = 1.0f;
    const VMValue busy = CallWith("Info", Int(0));
    EXPECT_EQ(At(busy, 1).text, "1");
    EXPECT_EQ(At(busy, 8).text, "0");
    EXPECT_EQ(At(busy, 3), (Typed{SCVT_UINT, "2"}));
    EXPECT_EQ(At(busy, 4), (Typed{SCVT_UINT, "3"}));
    for (int i : {5, 6, 7, 9})
        EXPECT_EQ(At(busy, i), (Typed{SCVT_INT, "1"})) << i;

    // Neither the ignored gadget nor the lowest protection bit counts.
    racer.m_uGadgetTypeHash = 0x85D1E53Cu;
    racer.m_uInvulnerabilityFlags = 0x1;
    const VMValue ignored = CallWith("Info", Int(0));
    EXPECT_EQ(At(ignored, 6).text, "0");
    EXPECT_EQ(At(ignored, 9).text, "0");

    EXPECT_EQ(CallWith("Info", Int(7)).m_type, SCVT_NULL);
}

TEST_F(RacerNativesTest, FallOutLevelIsTheScriptsToMove)
{
    const float saved = Viff::NavData::Navigation::ms_fFallOutMapLevel;
    Call("FallOut");
    EXPECT_EQ(Viff::NavData::Navigation::ms_fFallOutMapLevel, -250.5f);
    Viff::NavData::Navigation::ms_fFallOutMapLevel = saved;
}

// The HUD picture follows the held gadget and its shots left; a gadget
// without a picture, and an id naming no racer, give 0.
TEST_F(RacerNativesTest, GadgetPictureFollowsTheShotsLeft)
{
    Racer& racer = RacerAt(1);
    racer.m_uGadgetTypeHash = Gadget::kBullit3Shot;
    racer.m_iGadgetAmmoCount = 3;
    const uint32_t three = CallWith("Picture", Int(1)).get<uint32_t>();
    racer.m_iGadgetAmmoCount = 2;
    const uint32_t two = CallWith("Picture", Int(1)).get<uint32_t>();
    EXPECT_NE(three, 0u);
    EXPECT_NE(two, 0u);
    EXPECT_NE(two, three);
    racer.m_uGadgetTypeHash = 0x1234u;
    EXPECT_EQ(CallWith("Picture", Int(1)).AsString(), std::string("0"));
    EXPECT_EQ(CallWith("Picture", Int(9)).AsString(), std::string("0"));
}

} // namespace
