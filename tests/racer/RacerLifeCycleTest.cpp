/*
 * Follows a racer from construction through configuring, first set-up, restart and clean-up, and
 * checks what it makes, keeps and gives back at each stage. The race, item and special-move
 * services are replaced by recorders that note the racer's calls and hand out placeholder
 * addresses. The tests mostly get racers from the base fixture's Make, which configures a racer
 * and runs its first set-up, then compare the racer's fields with what the recorders saw. The
 * services are installed globally, so they must be in place before a racer is made and stay until
 * the racers are gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "../track/CircuitFixture.h"
#include "ModelImage.h"
#include "ModelText.h"
#include "RacerFixture.h"
#include "collision/world/EmCollisionObject.h"
#include "engine/forest/KoForestLibrary.h"
#include "platform/DebugChannels.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "resources/formats/ForestManager.h"

namespace {

// Effect events and target managers stand in as addresses of these.
struct Stand {
    char byte = 0;
};

// What the race is told and what it answers.
class RecordingRace : public RacerRaceServices {
public:
    RacerEffectEvent* CreateEffectEvent(Racer&, uint32_t slot, uint32_t nameHash) override
    {
        // Sized in full at the first request, so a slot the racer skips reads 0 instead of being
        // out of range. A list that is still empty means no effect was requested at all, which the
        // traffic test relies on.
        effectNames.resize(Racer::kNumEffectEvents);
        effectNames[slot] = nameHash;
        // The address only tells one slot's effect from another's; there is no RacerEffectEvent
        // behind it, so nothing may read through it. Null plays the part of an effect that could
        // not be initialised.
        return slot == failingSlot ? nullptr : reinterpret_cast<RacerEffectEvent*>(&effects[slot]);
    }
    // Null is not counted, so the total stays the number of real effects given back even if a
    // racer also hands over its empty slots.
    void DeleteEffectEvent(RacerEffectEvent* effect) override { deleted += effect != nullptr; }
    void ResetLapsCompleted(uint32_t racerId) override { lapsReset.push_back(racerId); }
    int32_t GetFinalPositionForRacerId(uint32_t) const override { return finalPlace; }

    std::vector<uint32_t> effectNames;
    Stand effects[Racer::kNumEffectEvents];
    uint32_t failingSlot = 5;
    int deleted = 0;
    std::vector<uint32_t> lapsReset;
    // Counted from zero: 2 is third place and still on the podium, 3 is not. The default -1 does
    // not count as a podium place either.
    int32_t finalPlace = -1;
};

// Counts the target managers handed out and the non-null ones returned. Every racer gets the same
// address, so the tests can tell how many were made but not whose is whose.
class RecordingItems : public RacerItemServices {
public:
    RacerTargetManager* CreateTargetManager(Racer&) override
    {
        ++made;
        return reinterpret_cast<RacerTargetManager*>(&manager);
    }
    void DeleteTargetManager(RacerTargetManager* m) override { deleted += m != nullptr; }

    Stand manager;
    int made = 0;
    int deleted = 0;
};

class RacerLifeCycle : public RacerTest {
protected:
    RacerLifeCycle()
    {
        RacerRaceServices::Set(&race);
        RacerItemServices::Set(&items);
        RevengeManagerBase::SetCreator(CountingRevenge::Create);
    }
    ~RacerLifeCycle() override
    {
        // The racers must go here, while the recorders are still installed and alive. The base
        // destructor clears the list too, but it runs after race and items have been destroyed.
        m_racers.clear();
        RevengeManagerBase::SetCreator(nullptr);
        RacerItemServices::Set(nullptr);
        RacerRaceServices::Set(nullptr);
    }
    // The cast holds only for racers built while the fixture's creator was installed, because the
    // manager is made in the racer's constructor.
    static CountingRevenge& Revenge(Racer& racer) { return CountingRevenge::Of(racer); }

    RecordingRace race;
    RecordingItems items;
};

TEST_F(RacerLifeCycle, ConstructionReportsItsSizesAndStartsNeutral)
{
    // The sizes are printed by the constructor itself, so the capture has to start before the
    // racer is made.
    TTYCapture tty(tty::kGame);
    auto racer = std::make_unique<Racer>();
    const std::string text = tty.Take();
    std::smatch sizes;
    ASSERT_TRUE(std::regex_search(text, sizes, std::regex("Racer size = (\\d+) from = (\\d+) & (\\d+) \n"))) << text;
    EXPECT_EQ(std::stoul(sizes[1]), sizeof(Racer));
    EXPECT_EQ(std::stoul(sizes[2]), sizeof(CollidableBody));
    EXPECT_EQ(std::stoul(sizes[3]), sizeof(MessageReceiver));
    EXPECT_NE(text.find("Racer setup = " + std::to_string(sizeof(RacerSetup)) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Vehicle size = " + std::to_string(sizeof(Vehicle)) + "\n"), std::string::npos) << text;

    EXPECT_EQ(racer->m_uDefaultLightGroupNameHash, Hash("none"));
    EXPECT_EQ(racer->m_uRevengeLightGroupNameHash, Hash("none"));
    EXPECT_EQ(racer->m_uTargetOffsetBranch, 0xFFFFFFFFu);
    EXPECT_TRUE(racer->m_bStopped);
    EXPECT_TRUE(racer->m_bCollisionWithRacerAffectsMe);
    EXPECT_EQ(racer->m_visibleThisFrame, 0xFu);
    EXPECT_NE(racer->m_pRevengeManager, nullptr);
    EXPECT_EQ(racer->m_eCollidableBodyType, kTypeRacer);
}

// A controller number of 0xFFFFFFFF means none and leaves the earlier pad in place: 3 survives the
// second call, while the display id and both states take their new values.
TEST_F(RacerLifeCycle, ConfigureKeepsThePadForNone)
{
    Racer racer;
    racer.Configure(setup, STATE_Control_StartingGridHuman, 3, 1, STATE_Control_Human, 0);
    EXPECT_EQ(racer.m_uControllerNumber, 3u);
    racer.Configure(setup, STATE_Control_StartingGridAI, 0xFFFFFFFFu, 5, STATE_Control_AIRacing, 0);
    EXPECT_EQ(racer.m_uControllerNumber, 3u);
    EXPECT_EQ(racer.m_PlayerIDForDisplay, 5u);
    EXPECT_EQ(racer.m_idStartingState, STATE_Control_StartingGridAI);
    EXPECT_EQ(racer.m_idStartRacingState, STATE_Control_AIRacing);
    EXPECT_EQ(racer.GetRacerSetup(), setup);
}

TEST_F(RacerLifeCycle, TheStartingPoseIsRaisedByTheFirstWheelAlongTheRotationsUp)
{
    Racer racer;
    racer.Configure(setup, STATE_Undefined, 0xFFFFFFFFu, 0, STATE_Undefined, 0);
    // Changed after Configure on purpose: the radius is read from the set-up when the starting
    // position is set. Up is -X here, so x becomes 1.0 - 0.3 = 0.7 while y and z stay; the second
    // wheel would have given -8.
    setup->m_VehicleParams.fWheelRadius[0] = 0.3f;
    setup->m_VehicleParams.fWheelRadius[1] = 9.0f; // only the first wheel counts
    KoQuaternion onItsSide;
    onItsSide.CreateRotation(KoVector3(0.0f, 0.0f, 1.0f), 1.5707964f); // up becomes -X
    racer.SetStartingPos(KoVector3(1.0f, 2.0f, 3.0f), onItsSide);
    EXPECT_VEC3_NEAR(racer.m_vStartingPosition, 0.7f, 2.0f, 3.0f, 1e-4f);
}

TEST_F(RacerLifeCycle, FirstSetupMakesTheControllerVehicleHullAndEffects)
{
    // Added before Make, since the set-up's collision objects are turned into the racer's own
    // during Setup.
    EmCollisionObjSetup* spare = setup->AddEmCollisionObjSetup(Racer::kRevengeObjectHashes[2]);
    spare->AddEmCollisionShapeSetup(eBOX_TYPE)->m_vExtents = KoVector3(1.0f, 1.0f, 1.0f);
    // Not activated, so the state checked at the end is the one Setup left, not the fixture's
    // kRacer_Active.
    Racer& racer = Make(4, nullptr, false);
    TestControl& control = Control(racer);
    EXPECT_EQ(control.m_pRacer, &racer);
    EXPECT_EQ(control.startingState, STATE_Control_StartingGridAI);
    EXPECT_EQ(control.m_ControlData.m_uiPadNum, 0xFFFFFFFFu);
    // The test controller knows no profile, so it refuses the racer's name and is asked again with
    // the fallback. It records the last hash it was given.
    EXPECT_EQ(control.handling, Hash("KivoCar")) << "no profile of the racer's name";
    ASSERT_NE(racer.m_pVehicle, nullptr);
    EXPECT_EQ(racer.m_pVehicle->m_pControlData, &control.m_ControlData);

    EmCollisionObject* hull = racer.FindEmCollisionObjectByNameHash(Racer::kHullObjectHash);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->m_debugColor, 0xFF00FFu);
    EXPECT_FALSE(racer.FindEmCollisionObjectByNameHash(Racer::kRevengeObjectHashes[2])->m_bIsActive);
    // A box's own moments, its vertical one eight times over, the third
    // repeating the first.
    KoVector3 box;
    // The hull is longer than it is wide, so its x and z moments differ, roughly as 0.15² + 0.9² =
    // 0.83 to 0.5² + 0.15² = 0.27. Using the box's own z moment in the third row would therefore
    // fail the check.
    hull->m_pShape->GetLocalInertia(setup->m_fMass.v, box);
    EXPECT_NEAR(racer.m_mBodyInvInertia.GetRowX().x, 1.0f / box.x, 1e-6f);
    EXPECT_NEAR(racer.m_mBodyInvInertia.GetRowY().y, 1.0f / (8.0f * box.y), 1e-6f);
    EXPECT_NEAR(racer.m_mBodyInvInertia.GetRowZ().z, 1.0f / box.x, 1e-6f);

    ASSERT_EQ(race.effectNames.size(), Racer::kNumEffectEvents);
    EXPECT_EQ(race.effectNames[0], 0u) << "slot 0 stays empty";
    EXPECT_EQ(race.effectNames[1], Hash("EffectEvent_SpeedBoost"));
    EXPECT_EQ(race.effectNames[21], Hash("EffectEvent_MissionPos"));
    EXPECT_EQ(racer.m_effectEvents[5], nullptr) << "its initialisation failed";
    EXPECT_NE(racer.m_effectEvents[6], nullptr);
    EXPECT_TRUE(racer.m_bRacerEffectsInitialised);
    EXPECT_EQ(items.made, 1);
    EXPECT_EQ(Revenge(racer).created, 1);

    EXPECT_EQ(racer.m_eState, RacerBody::kRacer_WaitingToPlay);
    EXPECT_TRUE(racer.GetFlag(CollidableBody::kVisible));
    EXPECT_TRUE(racer.GetFlag(CollidableBody::kActive));
    EXPECT_EQ(race.lapsReset, std::vector<uint32_t>{4u});
}

TEST_F(RacerLifeCycle, AKnownHandlingProfileOfTheRacersNameIsKept)
{
    // Accepts the racer's own name at the first request, so the fallback profile is not asked for
    // and cannot overwrite the recorded hash.
    struct KnownHandling : TestControl {
        KnownHandling() { knownHandling = Hash("blaze"); }
    };
    RacerControlBase::SetCreator([]() -> RacerControlBase* { return new KnownHandling; });
    EXPECT_EQ(Control(Make()).handling, Hash("blaze"));
}

TEST_F(RacerLifeCycle, ASetupRecordIsNeededToSetUp)
{
    // Configure is left out, so there is no set-up record. Setup must then report it and return
    // before making anything, leaving the racer idle.
    Racer racer;
    TTYCapture tty(tty::kGame);
    racer.Setup(false);
    EXPECT_NE(tty.Take().find("Racer 0: no set-up record, not set up\n"), std::string::npos);
    EXPECT_EQ(racer.m_pVehicle, nullptr);
    EXPECT_EQ(racer.m_pControl, nullptr);
    EXPECT_EQ(racer.m_eState, RacerBody::kRacer_Idle);
}

TEST_F(RacerLifeCycle, TrafficHasNoEffectsTargetsOrSpecialMove)
{
    // Has to be set before Make, because the racer takes its traffic role from the set-up while it
    // is being set up.
    setup->m_eVehicleIdleMode = kAsTraffic;
    Racer& racer = Make(8, nullptr, false);
    EXPECT_TRUE(racer.m_bIsTraffic);
    EXPECT_TRUE(race.effectNames.empty());
    EXPECT_FALSE(racer.m_bRacerEffectsInitialised);
    EXPECT_EQ(racer.m_pTargetMan, nullptr);
    EXPECT_EQ(items.made, 0);
    // The manager object itself exists even for traffic, since the constructor makes it; only the
    // creation of the move is skipped.
    EXPECT_EQ(Revenge(racer).created, 0);
    EXPECT_TRUE(race.lapsReset.empty()) << "traffic has no lap record";
}

TEST_F(RacerLifeCycle, ARestartPutsTheRacerBackOnItsGrid)
{
    Racer& racer = Make(0, nullptr, false);
    racer.SetStartingPos(KoVector3(10.0f, 0.0f, 5.0f), KoQuaternionConstants::g_IDENTITY);
    racer.SetPosition(KoVector3(40.0f, 1.0f, -3.0f));
    racer.m_bRevengeMoveCompleted = true;
    // Wiped so that the check below proves the restart gave the controller its starting state
    // again, rather than finding the one left by the first set-up.
    Control(racer).startingState = STATE_Undefined;
    // The first set-up may already have reset the manager, so only the increase counts.
    const int resets = Revenge(racer).resets;
    Vehicle* vehicle = racer.m_pVehicle;
    racer.Setup(true);
    EXPECT_VEC3_NEAR(racer.m_vPosition, 10.0f, 0.28f, 5.0f, 1e-5f);
    EXPECT_EQ(racer.m_vOldPosition, racer.m_vPosition);
    EXPECT_EQ(racer.m_pVehicle, vehicle) << "objects kept";
    EXPECT_EQ(Control(racer).startingState, STATE_Control_StartingGridAI);
    EXPECT_GT(Revenge(racer).resets, resets);
    EXPECT_FALSE(racer.m_bRevengeMoveCompleted);
    EXPECT_EQ(racer.m_eState, RacerBody::kRacer_WaitingToPlay);
}

TEST_F(RacerLifeCycle, FullCleanupReleasesWhatSetupMade)
{
    Racer& racer = Make();
    racer.Cleanup(false);
    EXPECT_EQ(racer.m_pVehicle, nullptr);
    EXPECT_EQ(racer.m_pControl, nullptr);
    EXPECT_EQ(racer.m_pSetupObject, nullptr);
    EXPECT_EQ(racer.m_uEmCollisionObjectNum, 0u);
    // Two slots hold nothing to delete: slot 0, which stays empty, and slot 5, whose creation the
    // recorder refuses.
    EXPECT_EQ(race.deleted, static_cast<int>(Racer::kNumEffectEvents) - 2) << "every effect made";
    EXPECT_EQ(items.deleted, 1);
    EXPECT_EQ(racer.m_eState, RacerBody::kRacer_Idle);
    EXPECT_FALSE(racer.GetFlag(CollidableBody::kVisible)) << "not among the first three";
}

TEST_F(RacerLifeCycle, APodiumFinisherStaysVisibleAfterCleanup)
{
    race.finalPlace = 2;
    Racer& racer = Make();
    racer.Cleanup(true);
    EXPECT_TRUE(racer.GetFlag(CollidableBody::kVisible));
    EXPECT_NE(racer.m_pVehicle, nullptr) << "a restart keeps the objects";
    // The same racer can be cleaned up again because a restart clean-up keeps its objects;
    // visibility is decided anew each time from the final place.
    race.finalPlace = 3;
    racer.Cleanup(true);
    EXPECT_FALSE(racer.GetFlag(CollidableBody::kVisible));
}

// Gate bits of the controller's word per controls state; other bits stay.
TEST_F(RacerLifeCycle, ControlsStatesSetTheControllersGates)
{
    Racer& racer = Make();
    uint32_t& word = racer.m_pControl->m_ControlData.m_ControlState;
    const BKTCarEngine& engine = *racer.m_pVehicle->m_pCarEngine;
    struct Row {
        RacerBody::RacerControlsState_t state;
        uint32_t gates;
        bool clutch;
    };
    const Row rows[] = {
        {RacerBody::kControls_Disabled, 0x04, true},
        {RacerBody::kControls_PreRace, 0x04, true},
        {RacerBody::kControls_Countdown, 0x4E, true},
        {RacerBody::kControls_Race, 0x5E, false},
    };
    for (const Row& row : rows) {
        // Bits 31 and 0 lie outside the gates and must survive. In the race row, for example,
        // 0x80000001 becomes 0x8000005F. Starting each row afresh also keeps one state's gates
        // from hiding a missing bit in the next.
        word = 0x80000001u;
        racer.SetControlState(row.state);
        EXPECT_EQ(word, 0x80000001u | row.gates) << row.state;
        EXPECT_EQ(racer.m_CurrentControlsState, row.state);
        EXPECT_EQ(engine.m_bClutchLockOn, row.clutch) << row.state;
    }
    racer.SetControlState(RacerBody::kControls_Countdown);
    // Pausing closes every gate without storing itself as the state. That is what lets unpausing
    // find the countdown state again and reopen its gates, 0x4E.
    racer.SetControlState(RacerBody::kControls_Pause);
    EXPECT_EQ(word & Racer::kControlGateMask, 0u);
    EXPECT_EQ(racer.m_CurrentControlsState, RacerBody::kControls_Countdown) << "the stored state stays";
    racer.SetControlState(RacerBody::kControls_Unpause);
    EXPECT_EQ(word & Racer::kControlGateMask, 0x4Eu);
    EXPECT_EQ(racer.m_CurrentControlsState, RacerBody::kControls_Countdown);
}

// The fewest levels of any level-of-detail branch of each model the set-up
// names; a model without such a branch, or none at all, counts 1.
TEST_F(RacerLifeCycle, LevelsOfDetailAreTheFewestOfAnyBranch)
{
    SetForestHooks(KoForestHooks());
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    ASSERT_TRUE(model::ParseModelText("forest lods\ntree kart\nbranch body kart\nbranch wheels body\n"
                                      "branch tail kart\ntree driver\nbranch head driver\n",
                                      forests, error))
        << error;
    // Index 0 is the root, followed by body, wheels and tail. The levels must be filled in before
    // the model file is built from the forests. With two levels on the wheels and three on the
    // tail, the kart's count is 2.
    std::vector<model::Branch>& kart = forests[0].second.trees[0].branches;
    kart[2].lod = true; // below the first child
    kart[2].levels = {{10.0f}, {20.0f}};
    kart[3].lod = true; // the root's second child
    kart[3].levels = {{10.0f}, {20.0f}, {40.0f}};
    const model::ModelFile file = model::BuildModelFile(forests);
    {
        LinkedFile linked(file.vif, file.vig);
        setup->m_aRacerModelParams[0] = {Hash("lods"), Hash("kart")};
        setup->m_aRacerModelParams[1] = {Hash("lods"), Hash("driver")};
        setup->m_aRacerModelParams[2] = {Hash("lods"), Hash("kart")};
        Racer& racer = Make();
        EXPECT_EQ(racer.m_iVehicleMinNumLods, 2);
        EXPECT_EQ(racer.m_iDriverMinNumLods, 1) << "no level-of-detail branch";
        EXPECT_EQ(racer.m_iPassengerMinNumLods, 2);

        setup->m_aRacerModelParams[1].m_uiTreeHash = 0; // no driver: no passenger either
        // A second racer is needed because the counts are taken during set-up. Its passenger entry
        // still names the kart, which alone would give 2, yet without a driver the count is 1.
        Racer& driverless = Make(1);
        EXPECT_EQ(driverless.m_iDriverMinNumLods, 1);
        EXPECT_EQ(driverless.m_iPassengerMinNumLods, 1);
        // The racers must be gone before the linked model file leaves scope, as they were set up
        // on its models.
        m_racers.clear();
    }
    SetForestHooks({});
}

// Health only in the missions that show it: battle races give it to
// computer racers, grab, arena and boss battles to everyone.
TEST_F(RacerLifeCycle, HealthComesWithTheMissionsThatUseIt)
{
    using Rule = RacerProgressServices::MissionRule;
    struct Progress : RacerProgressServices {
        // Exactly one rule holds at a time, so each row tests its mission alone.
        bool HasMissionRule(MissionRule rule) const override { return rule == installed; }
        HealthSystem* CreateHealthSystem(Racer&) override
        {
            ++made;
            return reinterpret_cast<HealthSystem*>(&health);
        }
        // Nothing to free: the health system handed out is only the address of a member.
        void DeleteHealthSystem(HealthSystem*) override {}
        MissionRule installed = MissionRule::KingOfTheHill;
        Stand health;
        int made = 0;
    } progress;
    RacerProgressServices::Set(&progress);
    struct Row {
        Rule rule;
        ControlType_t type;
        bool health;
    };
    const Row rows[] = {
        {Rule::KingOfTheHill, kControlType_Ai, false}, {Rule::BattleRace, kControlType_Ai, true},
        {Rule::BattleRace, kControlType_Human, false}, {Rule::BattleRace, kControlType_Remote, false},
        {Rule::Grab, kControlType_Human, true},        {Rule::BattleArena, kControlType_Ai, true},
        {Rule::BossBattle, kControlType_Remote, true},
    };
    Racer& racer = Make();
    for (const Row& row : rows) {
        progress.installed = row.rule;
        racer.m_pControl->m_eControlType = row.type;
        // Forgetting the last row's health makes this row attach from nothing; otherwise a racer
        // that already has one would make no other.
        racer.m_pHealthSystem = nullptr;
        // Compared as a difference because the count runs on over all rows.
        const int before = progress.made;
        racer.AttachHealth();
        EXPECT_EQ(progress.made - before, row.health ? 1 : 0) << static_cast<int>(row.rule) << " " << row.type;
        racer.AttachHealth();
        EXPECT_LE(progress.made - before, 1) << "one health display at most";
    }
    // The address points into a local of this test, while the racer lives until the fixture is
    // destroyed, so it must be dropped before the service is removed.
    racer.m_pHealthSystem = nullptr;
    RacerProgressServices::Set(nullptr);
}

} // namespace
