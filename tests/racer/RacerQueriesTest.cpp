/*
 * Exercises a racer's queries and small triggers: distances, audibility, remote control, boosts,
 * the special move, its texts, and the answers given to collision and track code. Services are
 * reached through global pointers, so the fixture installs its race and a counting special-move
 * manager before a test makes racers, and removes them once the racers are gone. Tests that need a
 * network, progress or message hook set it themselves and clear it at their end. Tests with a ring
 * track also destroy their racers early, because the trackers must let go of the ring while it
 * still exists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../track/NavTestTrack.h"
#include "RacerFixture.h"
#include "collision/CollisionGameServices.h"
#include "framework/FEMessagePort.h"
#include "racer/presentation/CPrintfStringGen.h"
#include "racer/services/RacerNetServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "track/nav/NavGameServices.h"

namespace {

// The race's racers as the test lists them, and its car viewer switch.
class ListedRace : public RacerRaceServices {
public:
    // An index at or past the end gives null instead of reading outside the list.
    Racer* GetRacer(uint32_t index) const override { return index < racers.size() ? racers[index] : nullptr; }
    uint32_t GetNumActiveRacers() const override { return static_cast<uint32_t>(racers.size()); }
    // Set by hand and not counted from the list, so it stays 0 whatever control types the listed
    // racers have.
    uint32_t GetNumHumanRacers() const override { return humans; }
    bool IsCarViewerActive() const override { return carViewer; }
    // View 0 belongs to the one viewed racer and -1 means no view. While `viewed` is null the
    // answer is -1 for every racer, since no racer has a null address.
    int32_t GetViewNumber(const Racer& racer) const override { return &racer == viewed ? 0 : -1; }

    std::vector<Racer*> racers;
    const Racer* viewed = nullptr;
    uint32_t humans = 0;
    bool carViewer = false;
};

// Racers made in a test body find the listed race and the counting manager already installed.
class RacerQueries : public RacerTest {
protected:
    RacerQueries()
    {
        RacerRaceServices::Set(&race);
        RevengeManagerBase::SetCreator(CountingRevenge::Create);
    }
    ~RacerQueries() override
    {
        // This destructor runs before the base fixture's, so without this line the racers would
        // outlive the services and `race` itself. Clearing them first lets them be destroyed while
        // both are still in place.
        m_racers.clear();
        RevengeManagerBase::SetCreator(nullptr);
        RacerRaceServices::Set(nullptr);
    }

    // A racer placed on the ring at `degrees` round from its start, its
    // tracker following it there.
    Racer& OnRing(uint32_t id, float degrees)
    {
        Racer& racer = Make(id);
        // Converts degrees to radians for a circle of radius 60 about the origin, the radius the
        // tests give their ring. 0 degrees gives (60, 0.5, 0) and 90 degrees gives about (0, 0.5,
        // 60).
        const float a = degrees * 3.14159265f / 180.0f;
        racer.SetPosition(KoVector3(60.0f * std::cos(a), 0.5f, 60.0f * std::sin(a)));
        // The distances are measured from the racing-line tracker, so it has to be brought to the
        // new position before a test asks for one.
        racer.m_pControl->UpdatePosition();
        return racer;
    }

    // The global race service points at this member, so the pointer has to be reset before the
    // fixture is destroyed.
    ListedRace race;
};

// Track distances wrap into half a lap: a racer just behind across the
// start line is a few metres behind, not nearly a lap ahead.
TEST_F(RacerQueries, DistancesToOtherRacersWrapIntoHalfALap)
{
    // The ring has to be built and fixed up before a racer is placed, because placing one updates
    // its tracker against the track.
    TestNav nav(ModelOf(RingTrack(24, 60.0f)));
    ASSERT_NE(nav.FixUp(), nullptr);
    const float lap = Navigation::s_pNavigation->m_fTotalTrackDist;
    Racer& a = OnRing(0, 5.0f);
    Racer& b = OnRing(1, -5.0f);
    Racer& c = OnRing(2, 170.0f);
    Racer& d = OnRing(3, 190.0f);
    // The arc between a and b: 10 degrees at radius 60 is about 10.47. The tolerance of 0.5 allows
    // for the track's own length differing a little from the true circle.
    const float arc = 10.0f * 3.14159265f / 180.0f * 60.0f;
    // b stands at -5 degrees, which is 355 round the lap. Without the wrap the answer would be 350
    // degrees ahead, about 366.5, in place of 10 degrees behind.
    EXPECT_NEAR(a.GetTrackDistTo(&b), -arc, 0.5f);
    EXPECT_NEAR(b.GetTrackDistTo(&a), arc, 0.5f);
    // From a at 5 degrees, c at 170 is 165 degrees ahead and stays positive. d at 190 is 185
    // ahead, more than half a lap, so it counts as 175 behind.
    EXPECT_GT(a.GetTrackDistTo(&c), 0.0f) << "just under half a lap ahead";
    EXPECT_LT(a.GetTrackDistTo(&d), 0.0f) << "just over half a lap ahead is behind";
    for (const Racer* other : {&b, &c, &d})
        EXPECT_LE(std::fabs(a.GetTrackDistTo(other)), 0.5f * lap);
    // The overload that takes a tracker has to agree with the one that takes the racer owning it.
    EXPECT_NEAR(a.GetTrackDistTo(&c.m_pControl->m_RacingLineTracker), a.GetTrackDistTo(&c), 1e-3f);
    race.carViewer = true;
    // a and b have not moved since the checks above; the switch alone replaces their measured
    // distance with this fixed one.
    EXPECT_EQ(a.GetTrackDistTo(&b), 2048.0f) << "racers in the car viewer do not race";
    m_racers.clear(); // their trackers leave the ring's groups before the ring goes
}

// A racer hears the nearest racer that is a human's or seen by a camera;
// nearer unheard racers and itself do not count.
TEST_F(RacerQueries, TheNearestAudibleRacerIsAHumansOrAViewedOne)
{
    Racer& self = Make(0);
    Racer& unheard = Make(1);
    Racer& human = Make(2);
    Racer& viewed = Make(3);
    // Squared distances from `self` are 1 to the unheard racer, 25 to the human and 9 to the
    // viewed one, so each answer below tells which racer was picked.
    self.SetPosition(KoVector3(0.0f, 0.0f, 0.0f));
    unheard.SetPosition(KoVector3(1.0f, 0.0f, 0.0f));
    human.SetPosition(KoVector3(0.0f, 0.0f, 5.0f));
    viewed.SetPosition(KoVector3(0.0f, 3.0f, 0.0f));
    race.racers = {&unheard, &human, &self, &viewed};
    const float exact = -1.0f; // no bound the search may stop at
    // Nobody is a human's or viewed yet, so the racer at squared distance 1 is passed over. The
    // largest float stands for no racer found and compares as farther than any real distance.
    EXPECT_EQ(self.GetNearestAudibleRacerDistanceSquared(exact), std::numeric_limits<float>::max()) << "none heard";
    EXPECT_EQ(self.GetNearestAudibleRacerDistanceSquared(100.0f), std::numeric_limits<float>::max()) << "none heard";
    Control(human).m_eControlType = kControlType_Human;
    EXPECT_EQ(self.GetNearestAudibleRacerDistanceSquared(exact), 25.0f);
    race.viewed = &viewed;
    EXPECT_EQ(self.GetNearestAudibleRacerDistanceSquared(exact), 9.0f);
    race.racers = {&viewed, &human, &self, &unheard};
    EXPECT_EQ(self.GetNearestAudibleRacerDistanceSquared(exact), 9.0f) << "the order of the racers does not matter";
    // `self` is now the viewed racer, at distance 0 from itself, and would win if it were not
    // skipped. The racer viewed before is no longer heard, which leaves the human at 25.
    race.viewed = &self;
    EXPECT_EQ(self.GetNearestAudibleRacerDistanceSquared(exact), 25.0f) << "a racer does not hear itself";

    // With a bound, the search may answer any audible racer within it, and
    // else still the nearest: the human (25) comes first here.
    race.viewed = &viewed;
    race.racers = {&human, &unheard, &self, &viewed};
    struct Case {
        float enoughSq;
        float lowest, highest; // the answers allowed
    } cases[] = {{24.0f, 9.0f, 9.0f},  {4.0f, 9.0f, 9.0f},  {9.0f, 9.0f, 9.0f},
                 {25.0f, 9.0f, 25.0f}, {1e6f, 9.0f, 25.0f}};
    // With a bound of 24 the human at 25 is not near enough, so the search has to go on to the
    // viewed racer at 9. With 25 it may stop at the human. With 4 nobody is within the bound, and
    // the nearest, 9, is still the answer.
    for (const Case& c : cases) {
        const float d = self.GetNearestAudibleRacerDistanceSquared(c.enoughSq);
        // Only the two exact values pass; a number between them would belong to no racer.
        EXPECT_TRUE(d == c.lowest || d == c.highest) << c.enoughSq << ": " << d;
    }
}

// A remote-controlled racer is always remote, a local human's never; an AI
// racer is remote exactly when the network layer says another console
// drives it, and without the network layer never.
TEST_F(RacerQueries, AnAIRacerIsRemoteWhenAnotherConsoleDrivesIt)
{
    for (uint32_t id = 0; id < 4; ++id)
        race.racers.push_back(&Make(id));
    Control(*race.racers[0]).m_eControlType = kControlType_Human;
    Control(*race.racers[1]).m_eControlType = kControlType_Remote;
    EXPECT_FALSE(race.racers[3]->IsControlType_Remote()) << "offline every racer is driven here";
    struct Net : RacerNetServices {
        // Two answers contradict the control types on purpose: racer 0 is a local human's but
        // reported as driven elsewhere, and racer 1 is remote but reported as local. The control
        // type has to win in both cases, so only the AI racers 2 and 3 follow this reply.
        bool IsLocalControl(uint32_t id) const override { return id != 3 && id != 0; }
    } net;
    RacerNetServices::Set(&net);
    EXPECT_FALSE(race.racers[2]->IsControlType_Remote()) << "driven here";
    EXPECT_TRUE(race.racers[3]->IsControlType_Remote()) << "driven elsewhere";
    EXPECT_TRUE(race.racers[1]->IsControlType_Remote());
    EXPECT_FALSE(race.racers[0]->IsControlType_Remote()) << "a local human's is never remote";
    EXPECT_TRUE(race.racers[1]->IsControlType_Human()) << "a remote racer is a human's";
    EXPECT_TRUE(race.racers[3]->IsControlType_AI());
    // `net` is a local object, so the global pointer must be cleared before it goes out of scope.
    RacerNetServices::Set(nullptr);
}

TEST_F(RacerQueries, ABoostAnimationThatMayNotPlayIsCancelledForGood)
{
    Racer& racer = Make();
    BKTCarEngine& engine = *racer.m_pVehicle->m_pCarEngine;
    engine.m_bPlayIntoBoostAnim = true;
    engine.m_fCurrentBoostDuration = 0.1f;
    EXPECT_TRUE(racer.IsPlayIntoBoostAnim());
    racer.m_uWheelieStuntCount = 1;
    // This query also writes: when it refuses, it clears the engine's flag. That is why setting
    // the wheelie count back to 0 does not bring the animation back.
    EXPECT_FALSE(racer.IsPlayIntoBoostAnim());
    EXPECT_FALSE(engine.m_bPlayIntoBoostAnim);
    racer.m_uWheelieStuntCount = 0;
    EXPECT_FALSE(racer.IsPlayIntoBoostAnim()) << "the wheelie has gone, the animation too";

    engine.m_bMiniBoostActive = true;
    engine.m_fMiniBoostTime = 0.4f;
    EXPECT_TRUE(racer.IsPlayIntoMiniBoostAnim());
    // The mini boost is still active with its time unchanged, so the dash alone turns the answer
    // to false.
    engine.m_bDashActive = true;
    EXPECT_FALSE(racer.IsPlayIntoMiniBoostAnim());
}

TEST_F(RacerQueries, AnInjectedJumpIsCancelledElevenStepsLater)
{
    Racer& racer = Make();
    // A known filler in every entry shows which ones the injection touches.
    for (KoFloatInVec& dv : racer.dvs)
        dv = 0.5f;
    racer.InjectAverageVelocityValue(12.0f);
    for (uint32_t i = 0; i < Racer::kSpeedChangeHistory; ++i) {
        // The jump goes into entry 0 and its opposite into entries 11, 12 and 13; the others must
        // keep 0.5.
        const float expected = i == 0 ? 12.0f : (i >= 11 && i <= 13) ? -12.0f : 0.5f;
        EXPECT_EQ(racer.dvs[i].v, expected) << i;
    }
}

TEST_F(RacerQueries, BoostQueriesReadTheEngineAndTheNetworkCollision)
{
    Racer& racer = Make();
    BKTCarEngine& engine = *racer.m_pVehicle->m_pCarEngine;
    // One call has three effects that show: the engine's dash runs, the racer counts as boosting,
    // and the gadget is marked as used this frame.
    racer.TriggerDash(false, 0.5f, true);
    EXPECT_TRUE(engine.m_bDashActive);
    EXPECT_TRUE(racer.GetIsBoosting());
    EXPECT_TRUE(racer.m_bUsedDashGadgetThisFrame);
    racer.m_bPerformingNetCollision = true;
    racer.m_bNetCollJoltBoosting = true;
    EXPECT_TRUE(racer.GetIsJoltBoosting()) << "the collision's copy during a network collision";
    // Being traffic overrides both queries, although the dash and the collision's copy are still
    // set.
    racer.m_bIsTraffic = true;
    EXPECT_FALSE(racer.GetIsJoltBoosting());
    EXPECT_FALSE(racer.GetIsBoosting());
    racer.m_bIsTraffic = false;
    racer.m_bPerformingNetCollision = false;
    racer.TriggerSuperDash(false);
    EXPECT_TRUE(engine.m_bSuperDashActive);
}

// The special-move trigger warns the HUD with the racer's id, starts the
// move's preparation and counts it for achievements and the profile.
TEST_F(RacerQueries, TriggeringTheSpecialMoveWarnsTheHud)
{
    struct Post {
        uint32_t sender, target, message, value;
    };
    // Static, so that the listener can reach it without a capture. It therefore outlives the test
    // body and has to be emptied before use.
    static std::vector<Post> posts;
    posts.clear();
    FEMessagePort::Connect([](uint32_t sender, uint32_t target, uint32_t message, const VrnScriptVM::VMValue& value) {
        // A value of another type is recorded as 0xDEAD, which cannot equal the id 6, so a wrongly
        // typed message fails the check on its value.
        posts.push_back({sender, target, message, value.m_type == SCVT_UINT ? value.m_data.valu : 0xDEADu});
        return true;
    });
    struct Progress : RacerProgressServices {
        void AchievementNotification(Achievement a, Racer&, Racer*, uint32_t) override
        {
            // Adds 1 for this achievement and 0 for others, so an unrelated notification does not
            // upset the count.
            started += a == Achievement::ZentrixMoveStarted;
        }
        void IncrementValtorMoves(Racer&) override { ++counted; }
        int started = 0, counted = 0;
    } progress;
    RacerProgressServices::Set(&progress);
    Racer& racer = Make(6);
    // Set beforehand so that the trigger can be seen to clear it.
    racer.m_bRevengeMoveCompleted = true;
    racer.TriggerRevenge();
    // Stops the test unless exactly one message came, which also guards the reads of posts[0]
    // below.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].sender, Hash("Racer"));
    EXPECT_EQ(posts[0].target, Hash("hud"));
    EXPECT_EQ(posts[0].message, Hash("REVENGE_WARNING"));
    EXPECT_EQ(posts[0].value, 6u);
    EXPECT_EQ(CountingRevenge::Of(racer).prepared, 1);
    EXPECT_FALSE(racer.m_bRevengeMoveCompleted);
    EXPECT_EQ(progress.started, 1);
    EXPECT_EQ(progress.counted, 1);
    // `progress` is about to go out of scope, and the listener would go on recording posts from
    // later tests.
    RacerProgressServices::Set(nullptr);
    FEMessagePort::Disconnect();
}

TEST_F(RacerQueries, TheSpecialMoveVehicleOnlyWhereTheSetupHasOne)
{
    Racer& racer = Make();
    // The setup has the last word: with kNotUsed the request below is dropped and the racer keeps
    // its ordinary vehicle.
    setup->m_eVehicleRevengeMode = kNotUsed;
    racer.SetUseRevengeVehicle(true);
    EXPECT_FALSE(racer.IsUsingRevengeVehicle());
    setup->m_eVehicleRevengeMode = kInAir;
    racer.SetUseRevengeVehicle(true);
    EXPECT_TRUE(racer.IsUsingRevengeVehicle());
    // The vehicle takes the mode named by the setup.
    EXPECT_EQ(racer.m_pVehicle->m_eMode, kInAir);
    racer.SetUseRevengeVehicle(false);
    EXPECT_FALSE(racer.IsUsingRevengeVehicle());
}

TEST_F(RacerQueries, ASpecialMoveIsAvailableOnTheRoadWhileNoneRuns)
{
    // Made before there is a track, so its control has no road to find.
    Racer& off = Make();
    EXPECT_FALSE(off.IsRevengeAvailableToTrigger()) << "no road under it";
    TestNav nav(ModelOf(RingTrack(24, 60.0f)));
    ASSERT_NE(nav.FixUp(), nullptr);
    Racer& racer = OnRing(1, 30.0f);
    EXPECT_TRUE(racer.IsRevengeAvailableToTrigger());
    // Writing the mode directly puts the manager in preparation without running the trigger. The
    // racer has not moved, so the mode alone causes the refusal.
    racer.m_pRevengeManager->m_eRevengeMode = kRevengePrepare;
    EXPECT_FALSE(racer.IsRevengeAvailableToTrigger());
    EXPECT_TRUE(racer.GetIsRevengeVehicleTrailEnabled()) << "the plain move shows the trails";
    m_racers.clear(); // their trackers leave the ring's groups before the ring goes
}

// Texts are written within the caller's buffer, cut and terminated.
TEST_F(RacerQueries, TextsStayWithinTheCallersBuffer)
{
    CPrintfStringGen ammo;
    const std::string tooLong(5000, 'x');
    ammo.SetString("%s", tooLong.c_str());
    // One of the kLength characters is kept for the terminator, so a longer text is cut to kLength
    // - 1.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(ammo.m_string)), CPrintfStringGen::kLength - 1);
    ammo.SetString("Ammo %d", 12);
    unsigned char out[12];
    // The filler makes a write past the permitted size visible.
    std::memset(out, '#', sizeof out);
    // Room for 6 means five characters and the terminator: "Ammo 12" is cut to "Ammo ", and
    // out[6], the first byte beyond, keeps its filler.
    ammo.GenerateString(out, 6);
    EXPECT_STREQ(reinterpret_cast<const char*>(out), "Ammo ");
    EXPECT_EQ(out[6], '#');
    // With a size of 0 not even a terminator may be written, so the 'A' from the call before
    // remains.
    ammo.GenerateString(out, 0);
    EXPECT_EQ(out[0], 'A') << "no room: nothing written";

    Racer& racer = Make();
    char line[64];
    std::memset(line, '#', sizeof line);
    ASSERT_TRUE(racer.GetHistoryText(line, 10));
    // A size of 10 gives nine characters with the terminator at index 9; index 10 is the first
    // byte that must stay untouched.
    EXPECT_EQ(std::strlen(line), 9u);
    EXPECT_EQ(line[10], '#');
    ASSERT_TRUE(racer.GetHistoryText(line, sizeof line));
    // A fresh racer's text is compared letter by letter, so the leading space, the double space
    // and "-0.0" are all part of the format.
    EXPECT_EQ(std::string(line), " 0000 0.0 -0.0 :  0.00 : 0.0 0.0 0.0");
    EXPECT_FALSE(racer.GetHistoryText(line, 0));
}

// The racer layer's answers to the collision world and the racing-line
// trackers.
TEST_F(RacerQueries, TheTrackAndCollisionWorldAskTheRacer)
{
    Racer& racer = Make(5);
    racer.m_pVehicle->m_bOnGround = true;
    // Unit length (0.64 + 0.36 = 1) but tilted, so it cannot be mistaken for a plain upward
    // normal.
    racer.m_pVehicle->m_vGroundNormal = KoVector3(0.0f, 0.8f, 0.6f);
    racer.m_uInvulnerabilityFlags = 0x1200;
    const CollisionGameServices& world = CollisionGameServices::Get();
    EXPECT_EQ(world.GetRacerId(&racer), 5u);
    // Starts as false, so the true expected below has to come from the call.
    bool onGround = false;
    KoVector3 normal;
    ASSERT_TRUE(world.GetVehicleGround(&racer, onGround, normal));
    EXPECT_TRUE(onGround);
    EXPECT_EQ(normal, KoVector3(0.0f, 0.8f, 0.6f));
    // The whole flag word has to come through; an answer reduced to true or false would not equal
    // 0x1200.
    EXPECT_EQ(world.GetInvulnerabilityFlags(&racer), 0x1200u);
    // The flags set above do not count as respot protection. It begins only with the collision
    // timeout below.
    EXPECT_FALSE(world.IsInvulnerableFromRespot(&racer));
    racer.SetRacerCollisionsTimeout(1.0f);
    EXPECT_TRUE(world.IsInvulnerableFromRespot(&racer));
    EXPECT_TRUE(world.IsLocalControl(&racer)) << "offline every racer is driven here";

    const NavGameServices& track = *NavGameServices::ms_pServices;
    EXPECT_TRUE(track.IsAIDriven(&racer));
    racer.m_fSpeed = 0.7f;
    EXPECT_EQ(track.GetSpeed(&racer), 0.7f);
    // Compared with the vehicle's own answer, so the check holds whatever top speed the setup
    // gives.
    EXPECT_EQ(track.GetTopSpeedMps(&racer), racer.m_pVehicle->GetMaxSpeedMps());
    EXPECT_FALSE(track.IsTraffic(&racer));
    Control(racer).m_eControlType = kControlType_Human;
    EXPECT_FALSE(track.IsAIDriven(&racer));
}

} // namespace
