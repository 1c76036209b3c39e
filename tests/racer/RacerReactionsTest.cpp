#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RacerFixture.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerRaceServices.h"
#include "track/circuit/Circuit.h"

namespace {

// The heat the race is given, by racer.
class HeatRace : public RacerRaceServices {
public:
    void AddHeatGuageValue(uint32_t, float value) override { heat += value; }
    float heat = 0.0f;
};

// Credits put in play: where, and how fast.
class CreditItems : public RacerItemServices {
public:
    Item* GetNextInactiveItemOfSetupType(uint32_t type, Item* after) override
    {
        lastType = type;
        const int next = after == nullptr ? 0 : static_cast<int>(reinterpret_cast<uintptr_t>(after));
        return next < available ? reinterpret_cast<Item*>(static_cast<uintptr_t>(next + 1)) : nullptr;
    }
    void LaunchDroppedCredit(Item&, Racer&, const KoVector3& position, const KoVector3& velocity, float life) override
    {
        positions.push_back(position);
        velocities.push_back(velocity);
        lifeSpans.push_back(life);
    }
    int available = 8;
    uint32_t lastType = 0;
    std::vector<KoVector3> positions, velocities;
    std::vector<float> lifeSpans;
};

class RacerReactions : public RacerTest {
protected:
    RacerReactions() : racer(Make())
    {
        RacerRaceServices::Set(&race);
        RacerItemServices::Set(&items);
        racer.m_fOldSpeed = 1.0f;
    }
    ~RacerReactions() override
    {
        Circuit::ms_bIsArena = false;
        RacerItemServices::Set(nullptr);
        RacerRaceServices::Set(nullptr);
    }
    // A step's velocity change of `dv` metres a step along the racer's
    // axes (x side, z forward), as the world leaves it.
    void Impact(const KoVector3& dv, uint32_t reactions)
    {
        const float perSecond = 1.0f / GameTime::ms_fLogicTime.v;
        racer.m_vLinearVelocityBeforeCollision = KoVector3(0.0f, 0.0f, 0.0f);
        racer.m_vLinearVelocity = dv * perSecond;
        racer.m_uCollisionReactionsThisFrameFlag = reactions;
        racer.HandleImpactCollision();
    }

    HeatRace race;
    CreditItems items;
    Racer& racer;
};

// A spin starts only when no reaction is running; its side is the parity of
// the game's draw, which is made even when the guard refuses.
TEST_F(RacerReactions, SpinOutTakesItsSideFromTheDrawAndWaitsForARunningReaction)
{
    int left = 0, right = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        RandGame.initRandMT(seed);
        const bool odd = (RandGame.getRandMT_uint32_t() & 1) != 0;
        RandGame.initRandMT(seed);
        racer.m_bLargeCollision = false;
        racer.m_fCollisionTimer = 0.0f;
        racer.SpinOut(true);
        EXPECT_EQ(racer.m_eLargeCollision, odd ? RacerBody::kLargeCollSpinLeft : RacerBody::kLargeCollSpinRight);
        (odd ? left : right) += 1;
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_EQ(racer.m_eCollisionType, RacerBody::kSpin);
    EXPECT_FLOAT_EQ(racer.m_fCollisionTimer.v, setup->m_VehicleParams.fCollisionSpinTime.v);
    EXPECT_FLOAT_EQ(racer.m_fSlowDownSpeed.v, 0.7f);
    EXPECT_NE(racer.m_uInvulnerabilityFlags & Racer::kSpunOut, 0u);
    EXPECT_FLOAT_EQ(race.heat, 6 * Racer::kRageSpinOut);

    // Running: nothing changes, but the draw is still made.
    racer.m_fCollisionTimer = 0.5f;
    const RacerBody::LargeCollState_t side = racer.m_eLargeCollision;
    RandGame.initRandMT(7);
    racer.SpinOut(true);
    EXPECT_FLOAT_EQ(racer.m_fCollisionTimer.v, 0.5f);
    EXPECT_EQ(racer.m_eLargeCollision, side);
    EXPECT_FLOAT_EQ(race.heat, 6 * Racer::kRageSpinOut);
    const uint32_t next = RandGame.getRandMT_uint32_t();
    RandGame.initRandMT(7);
    RandGame.getRandMT_uint32_t();
    EXPECT_EQ(next, RandGame.getRandMT_uint32_t());
}

// Off an arena a flip-out flips; on one it spins instead, with spin rage.
TEST_F(RacerReactions, FlipOutSpinsOnAnArena)
{
    racer.FlipOut(true);
    EXPECT_EQ(racer.m_eLargeCollision, RacerBody::kLargeCollFlipOut);
    EXPECT_FLOAT_EQ(racer.m_fSlowDownSpeed.v, 0.65f);
    EXPECT_NE(racer.m_uInvulnerabilityFlags & Racer::kFlippedOut, 0u);

    racer.m_fCollisionTimer = 0.0f;
    racer.m_uInvulnerabilityFlags = 0;
    Circuit::ms_bIsArena = true;
    racer.FlipOut(true);
    EXPECT_EQ(racer.m_eCollisionType, RacerBody::kSpin);
    EXPECT_EQ(racer.m_uInvulnerabilityFlags & Racer::kFlippedOut, 0u);
}

// Which flattens happen: a 0x0F00 bit or respot protection stops all; any
// other low bit bounces the racer instead, unless it is already flat and
// its timer has run out, when it is flattened again.
TEST_F(RacerReactions, FlattenGuards)
{
    const struct {
        uint32_t flags;
        float respotTimeout;
        bool flattened, moved;
    } cases[] = {
        {0x0, 0.0f, true, true},      {0x0100, 0.0f, false, false}, {0x0, 1.0f, false, false},
        {0x1, 0.0f, false, true},     {Racer::kFlattened, 0.0f, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.flags << " " << c.respotTimeout);
        racer.m_bLargeCollision = false;
        racer.m_eLargeCollision = RacerBody::kLargeCollUnknown;
        racer.m_fCollisionTimer = 0.0f;
        racer.m_uInvulnerabilityFlags = c.flags;
        racer.m_fRacerCollisionsTimeout = c.respotTimeout;
        racer.m_vLinearVelocity = KoVector3(5.0f, 0.0f, 0.0f);
        racer.FlattenRacer(false, racer.m_vPosition + KoVector3(0.0f, 3.0f, 1.0f), 10.0f);
        EXPECT_EQ(racer.m_eLargeCollision == RacerBody::kLargeCollFlatten, c.flattened);
        EXPECT_EQ(racer.m_vLinearVelocity != KoVector3(5.0f, 0.0f, 0.0f), c.moved);
        if (c.flattened) {
            EXPECT_EQ(racer.m_vLinearVelocity, KoVector3(0.0f, 0.0f, 0.0f));
        }
    }
}

// Unknown severity or direction comes from signed draws: 1 for even, 2 for
// positive odd and 0 (unknown) for negative odd.
TEST_F(RacerReactions, ShuntDrawsWhatIsUnknown)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        RandGame.initRandMT(seed);
        const auto first = static_cast<int32_t>(RandGame.getRandMT_uint32_t());
        const auto second = static_cast<int32_t>(RandGame.getRandMT_uint32_t());
        RandGame.initRandMT(seed);
        racer.Shunt(Racer::kShuntCollSeverity_Unknown, Racer::kShuntCollDir_Unknown);
        EXPECT_EQ(static_cast<int32_t>(racer.m_eShuntCollSeverity), first % 2 + 1);
        EXPECT_EQ(static_cast<int32_t>(racer.m_eShuntCollDir), second % 2 + 1);
        EXPECT_FLOAT_EQ(racer.m_fCollisionTimer.v, 0.125f);
    }
    racer.SpinOut(false);
    racer.Shunt(Racer::kShuntCollSeverity_Heavy, Racer::kShuntCollDir_Left);
    EXPECT_EQ(racer.m_eCollisionType, RacerBody::kSpin) << "a running spin is not cut short";
}

// A step's change of velocity against the world: glance, shunt or large,
// and a protected racer's large impact read as a shunt.
TEST_F(RacerReactions, WorldImpactsByTheirSize)
{
    const struct {
        KoVector3 dv;
        uint32_t flags;
        RacerBody::CollisionType_t type;
        Racer::ShuntCollSeverity_t severity;
        float timer;
        Racer::ShuntCollDir_t dir;
    } cases[] = {
        {{0.1f, 0.0f, 0.0f}, 0, RacerBody::kNoCollision, Racer::kShuntCollSeverity_Unknown, 0.0f,
         Racer::kShuntCollDir_Unknown}, // e = 0.01: nothing
        {{0.0f, 0.0f, 0.2f}, 0, RacerBody::kShunt, Racer::kShuntCollSeverity_Light, 0.125f, Racer::kShuntCollDir_Back},
        {{-0.8f, 0.0f, 0.0f}, 0, RacerBody::kShunt, Racer::kShuntCollSeverity_Med, 0.25f, Racer::kShuntCollDir_Left},
        {{1.2f, 0.0f, 0.0f}, 0, RacerBody::kShunt, Racer::kShuntCollSeverity_Heavy, 0.5f, Racer::kShuntCollDir_Right},
        {{1.6f, 0.0f, 0.0f}, 0, RacerBody::kSpin, Racer::kShuntCollSeverity_Unknown, 1.0f,
         Racer::kShuntCollDir_Unknown},
        {{1.6f, 0.0f, 0.0f}, 0x10, RacerBody::kShunt, Racer::kShuntCollSeverity_Heavy, 0.5f,
         Racer::kShuntCollDir_Right},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dv.x << "," << c.dv.z << " flags " << c.flags);
        racer.m_eCollisionType = RacerBody::kNoCollision;
        racer.m_bLargeCollision = false;
        racer.m_fCollisionTimer = 0.0f;
        racer.m_uInvulnerabilityFlags = c.flags;
        Impact(c.dv, 0x800);
        EXPECT_EQ(racer.m_eCollisionType, c.type);
        EXPECT_EQ(racer.m_eShuntCollSeverity, c.severity);
        EXPECT_FLOAT_EQ(racer.m_fCollisionTimer.v, c.timer);
        EXPECT_EQ(racer.m_eShuntCollDir, c.dir);
    }
    racer.m_fCollisionTimer = 0.0f;
    racer.m_eCollisionType = RacerBody::kNoCollision;
    Impact(KoVector3(1.6f, 0.0f, 0.0f), 0x800 | Racer::kLeaveMeOut);
    EXPECT_EQ(racer.m_eShuntCollSeverity, Racer::kShuntCollSeverity_Light) << "a contact left out only glances";
    EXPECT_FLOAT_EQ(racer.m_fCollisionTimer.v, 0.125f);
}

// A racer contact that asked for a heavy shunt gives 0.5 s and keeps the
// mini-boost; a large impact from another racer flips.
TEST_F(RacerReactions, RacerImpactsFollowTheContactsRequest)
{
    Racer& other = Make(1);
    BKTCarEngine& engine = *racer.GetVehicleEngine();
    engine.m_fMiniBoostTime = 0.5f;
    racer.m_eImpactShuntRequest = Racer::kShuntCollSeverity_Heavy;
    racer.m_pLastRacerHit = &other;
    Impact(KoVector3(0.01f, 0.0f, 0.0f), 0x2);
    EXPECT_EQ(racer.m_eShuntCollSeverity, Racer::kShuntCollSeverity_Heavy);
    EXPECT_FLOAT_EQ(racer.m_fCollisionTimer.v, 0.5f);
    EXPECT_FLOAT_EQ(engine.m_fMiniBoostTime.v, 0.5f);
    EXPECT_FLOAT_EQ(racer.m_fTimeSinceRacerCollision, 0.0f);

    racer.m_fCollisionTimer = 0.0f;
    racer.m_pLargeImpactRacer = &other;
    Impact(KoVector3(0.2f, 0.0f, 0.0f), 0x2);
    EXPECT_EQ(racer.m_eLargeCollision, RacerBody::kLargeCollFlipOut);
    EXPECT_FLOAT_EQ(engine.m_fMiniBoostTime.v, 0.0f);
}

// Five asked, three carried: three credits round the racer at 120 degree
// steps, three metres out, and none left; with none carried nothing drops.
TEST_F(RacerReactions, DropCreditsSpreadsWhatIsCarried)
{
    racer.m_uCreditCount = 3;
    racer.DropCredits(0x1234, 5);
    EXPECT_EQ(racer.m_uCreditCount, 0u);
    ASSERT_EQ(items.positions.size(), 3u);
    EXPECT_EQ(items.lastType, 0x1234u);
    const KoVector3 centre = racer.m_vPosition + KoVector3(0.0f, 3.0f, 0.0f);
    for (size_t i = 0; i < 3; ++i) {
        const KoVector3 from = items.positions[i] - centre;
        const KoVector3 to = items.positions[(i + 1) % 3] - centre;
        EXPECT_NEAR(from.GetLength().v, 3.0f, 1e-3f);
        EXPECT_NEAR(from.DotProduct(to).v / 9.0f, -0.5f, 1e-3f) << "120 degrees apart";
        EXPECT_GE(items.lifeSpans[i], 10.0f);
        EXPECT_LE(items.lifeSpans[i], 17.0f);
    }
    racer.DropCredits(0x1234, 5);
    EXPECT_EQ(items.positions.size(), 3u);
}

} // namespace
