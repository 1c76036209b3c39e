#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "RaceManagerHarbour.h"
#include "camera/cameras/TrackCameraInstance.h"
#include "camera/cameras/TrackCameraManager.h"
#include "racer/services/RacerAvatarHooks.h"
#include "resources/setup/RacerSetup.h"

namespace {

using Viff::NavData::Navigation;
using Viff::NavData::NavTrackMarker;

// Eight racers described by the scripts, loaded by the set-up manager and
// placed: each on its own grid marker, resting on the road, the line-up on
// the console. A full clean-up leaves nothing of the race in the world,
// and the same race set up again comes out the same.
TEST_F(RaceManagerHarbour, EightRacersTakeTheirGridMarkersTwice)
{
    std::array<KoVector3, kRacers> first{};
    for (int race = 0; race < 2; ++race) {
        SCOPED_TRACE(race);
        Describe(kGameType_Race);
        const std::string lineUp = Place();
        ASSERT_TRUE(manager->IsRaceInProgress());
        EXPECT_EQ(CountOf(lineUp, "***************************\n"), 5);
        EXPECT_NE(lineUp.find("***** Grid Line-up ********\n"), std::string::npos);
        EXPECT_EQ(CountOf(lineUp, " .... blaze\n"), 4) << lineUp;
        EXPECT_EQ(CountOf(lineUp, " .... marla\n"), 4) << lineUp;
        EXPECT_NE(lineUp.find("8 .... "), std::string::npos);

        const Navigation* nav = Navigation::s_pNavigation;
        ASSERT_NE(nav, nullptr);
        for (uint32_t slot = 0; slot < kRacers; ++slot) {
            const Racer& racer = *manager->GetRacer(static_cast<uint32_t>(manager->GetGridSlot(slot)));
            EXPECT_EQ(racer.m_iStartingGridPosition, slot);
            const NavTrackMarker* marker = nav->FindGridPosition(static_cast<int>(slot) + 1);
            ASSERT_NE(marker, nullptr);
            KoVector3 offset = racer.m_vStartingPosition - marker->m_vPos.Get();
            offset.y = 0.0f;
            EXPECT_LT(offset.GetLength().v, 0.1f) << "slot " << slot << " stands on its marker";
            EXPECT_NEAR(HeightAboveGround(racer), racer.GetRacerSetup()->m_VehicleParams.fWheelRadius[0].v, 0.02f)
                << "slot " << slot << " rests on the road";
        }
        const std::array<KoVector3, kRacers> at = StartingPositions();
        for (uint32_t a = 0; a < kRacers; ++a)
            for (uint32_t b = a + 1; b < kRacers; ++b)
                EXPECT_GT((at[a] - at[b]).GetLength().v, 2.0f) << a << " and " << b << " share a place";
        if (race == 0)
            first = at;
        else
            EXPECT_EQ(at, first) << "the same race, the same grid";
        EXPECT_GT(g_pCollisionWorld->GetNumObjects(), kRacers);

        manager->CleanupRace(false);
        EXPECT_FALSE(manager->IsRaceInProgress());
        EXPECT_EQ(manager->GetNumActiveRacers(), 0u);
        EXPECT_EQ(manager->GetNumHumanRacers(), 0u);
        EXPECT_EQ(manager->GetNumActiveGhosts(), 0u);
        EXPECT_EQ(Navigation::s_pNavigation, nullptr);
        EXPECT_EQ(g_pCollisionWorld->GetNumObjects(), 0u) << "every body of the race has left the world";
    }
}

// The race sets the trackside cameras up with the track and its editor
// file's cameras, and a full clean-up takes them down again.
TEST_F(RaceManagerHarbour, TheEditorFilesCameraLivesAsLongAsTheRace)
{
    std::ifstream in(std::string(KART_SAMPLE_DISC) + "/Resource/TSOData/harbour_easy.tso", std::ios::binary);
    const std::vector<char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(file.empty());
    Describe(kGameType_Race);
    ASSERT_TRUE(manager->GetEditorFile().SetData(file.data(), static_cast<uint32_t>(file.size())));
    Place();
    EXPECT_NE(TrackCameraManager::GetTrackCameraByHash(Hash("NewTrackCam0")), nullptr);
    manager->CleanupRace(false);
    EXPECT_EQ(TrackCameraManager::GetTrackCameraByHash(Hash("NewTrackCam0")), nullptr);
}

// The harbour's cameras come with its set-up; a race destroyed without its
// clean-up still takes its trackside cameras down before its forest goes.
TEST_F(RaceManagerHarbour, ADestroyedRaceTakesItsTracksideCamerasDown)
{
    Describe(kGameType_Race);
    Place();
    uint32_t entries = 0;
    for (const TrackCameraInstance* e = TrackCameraManager::GetHead(); e != nullptr; e = e->m_pNext)
        ++entries;
    EXPECT_EQ(entries, 5u) << "the harbour's five trackside cameras";
    manager.reset();
    EXPECT_EQ(TrackCameraManager::GetHead(), nullptr);
}

// A time trial puts every racer on the first marker (each raised by its
// own wheels).
TEST_F(RaceManagerHarbour, ATimeTrialStartsEveryRacerOnTheFirstMarker)
{
    Describe(kGameType_TimeTrial);
    Place();
    const NavTrackMarker* first = Navigation::s_pNavigation->FindGridPosition(1);
    ASSERT_NE(first, nullptr);
    for (uint32_t id = 0; id < kRacers; ++id) {
        const Racer& racer = *manager->GetRacer(id);
        EXPECT_EQ(racer.m_iStartingGridPosition, 0) << id;
        KoVector3 offset = racer.m_vStartingPosition - first->m_vPos.Get();
        offset.y = 0.0f;
        EXPECT_LT(offset.GetLength().v, 0.1f) << id;
    }
    manager->CleanupRace(false);
}

// The race flow's controls reach one racer, or every racer for an index
// that is none; activation makes every racer live and back idle.
TEST_F(RaceManagerHarbour, ControlsReachOneRacerOrAllAndActivationEveryRacer)
{
    Describe(kGameType_Race);
    Place();
    const auto controls = [this](uint32_t id) { return manager->GetRacer(id)->m_pControl->m_ControlData.m_ControlState; };
    manager->ChangeControlState(RacerBody::kControls_Disabled, kRacers);
    const uint32_t disabled = controls(0);
    manager->ChangeControlState(RacerBody::kControls_Race, 3);
    const uint32_t racing = controls(3);
    EXPECT_NE(racing, disabled);
    for (uint32_t id = 0; id < kRacers; ++id)
        EXPECT_EQ(controls(id), id == 3 ? racing : disabled) << id;
    manager->ChangeControlState(RacerBody::kControls_Race, 0xFFFFFFFFu);
    for (uint32_t id = 0; id < kRacers; ++id)
        EXPECT_EQ(controls(id), racing) << id;

    for (bool active : {true, false}) {
        active ? manager->ActivateRacers() : manager->DeactivateRacers();
        for (uint32_t id = 0; id < kRacers; ++id) {
            const Racer& racer = *manager->GetRacer(id);
            EXPECT_EQ(racer.m_eState, active ? RacerBody::kRacer_Active : RacerBody::kRacer_Idle) << id;
            EXPECT_EQ(racer.GetFlag(CollidableBody::kActive), active) << id;
        }
    }
    manager->CleanupRace(false);
}

// A slot the harbour has no marker for takes the old placement: its track
// forest has neither that slot's tree nor a start point, so the racer goes
// to the fixed spot, turned half round.
TEST_F(RaceManagerHarbour, ASlotWithoutAMarkerTakesTheOldPlacement)
{
    Describe(kGameType_Race);
    Place();
    Racer& racer = *manager->GetRacer(0);
    manager->SetGridPosition(&racer, kRacers, 4);
    const float wheel = racer.GetRacerSetup()->m_VehicleParams.fWheelRadius[0].v;
    EXPECT_VEC3_NEAR(racer.m_vStartingPosition, -25.0f, 2.0f + wheel, 192.0f, 1e-4f);
    EXPECT_NEAR(racer.m_qStartingRotation.GetAsMatrix().GetRowZ().z, -1.0f, 1e-5f) << "facing back";
    manager->CleanupRace(false);
}

// A restart keeps the grid order, the places and the traffic array; the
// race is under way again.
TEST_F(RaceManagerHarbour, ARestartKeepsTheGridAndTheTraffic)
{
    Describe(kGameType_Race);
    ASSERT_NE(manager->AddTraffic(Hash("blaze"), "STATE_Control_AIRacing", 0xFFFFFFFFu), nullptr);
    Place();
    std::array<int32_t, kRacers> grid{};
    for (uint32_t slot = 0; slot < kRacers; ++slot)
        grid[slot] = manager->GetGridSlot(slot);
    const std::array<KoVector3, kRacers> at = StartingPositions();

    manager->SetupRace(true);
    EXPECT_TRUE(manager->IsRaceInProgress());
    EXPECT_EQ(manager->GetNumActiveRacers(), kRacers);
    EXPECT_TRUE(manager->HasTrafficArray());
    for (uint32_t slot = 0; slot < kRacers; ++slot)
        EXPECT_EQ(manager->GetGridSlot(slot), grid[slot]) << slot;
    EXPECT_EQ(StartingPositions(), at);

    manager->CleanupRace(false);
    EXPECT_FALSE(manager->HasTrafficArray());
    EXPECT_EQ(g_pCollisionWorld->GetNumObjects(), 0u);
}

} // namespace

namespace {

// Heads the library has built for every model it is shown; what was drawn.
class DrawnHeads : public RacerAvatarHooks {
public:
    bool IsBuilt(const MiiModelInfo&) override { return true; }
    void DrawHeadOpaque(const MiiModelInfo& model, const KoMatrix44& matrix) override
    {
        drawn.emplace_back(&model, matrix);
    }
    std::vector<std::pair<const MiiModelInfo*, KoMatrix44>> drawn;
};

} // namespace

// The race draws the heads its racers' commands marked, on the bones they
// sit on, scaled to the world: none while no driver's own head is marked; a
// poltergeist's only in its own view.
TEST_F(RaceManagerHarbour, TheMarkedAvatarHeadsAreDrawnOnTheirBones)
{
    Describe(kGameType_Race);
    Place();
    DrawnHeads avatars;
    RacerAvatarHooks::Set(&avatars);
    alignas(MiiModelInfo*) uint8_t models[2] = {};
    Racer& driver = *manager->GetRacer(1);
    KoMatrix44 neck;
    neck.SetToScale(KoVector3(1.0f, 1.0f, 1.0f));
    neck.SetRowW(KoVector4(3.0f, 2.0f, 1.0f, 1.0f));
    driver.m_pMiiModel[0] = reinterpret_cast<MiiModelInfo*>(&models[0]);
    driver.m_pMiiModel[1] = reinterpret_cast<MiiModelInfo*>(&models[1]);
    driver.m_pAttachMiiMatrix[0] = driver.m_pAttachMiiMatrix[1] = &neck;
    driver.m_MiiNeedsRender[1] = true; // an assistant alone draws nothing
    manager->RenderMiisOpaque();
    EXPECT_TRUE(avatars.drawn.empty());

    driver.m_MiiNeedsRender[0] = true;
    driver.m_MiiNeedsRender[1] = false;
    manager->RenderMiisOpaque();
    ASSERT_EQ(avatars.drawn.size(), 1u);
    EXPECT_EQ(avatars.drawn[0].first, driver.m_pMiiModel[0]);
    const KoMatrix44& head = avatars.drawn[0].second;
    EXPECT_FLOAT_EQ(head.GetRowX().x, 0.02f); // a fiftieth of the world's scale
    EXPECT_FLOAT_EQ(head.GetRowW().x, 3.0f);
    EXPECT_FLOAT_EQ(head.GetRowW().y, 1.9f); // a tenth of a metre below the bone

    driver.m_bPoltergeist = true; // and not the view being drawn
    manager->RenderMiisOpaque();
    EXPECT_EQ(avatars.drawn.size(), 1u);

    driver.m_bPoltergeist = false;
    driver.m_pMiiModel[0] = driver.m_pMiiModel[1] = nullptr;
    driver.m_pAttachMiiMatrix[0] = driver.m_pAttachMiiMatrix[1] = nullptr;
    RacerAvatarHooks::Set(nullptr);
}
