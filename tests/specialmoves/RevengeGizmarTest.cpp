#include <gtest/gtest.h>

#include <algorithm>

#include "SpecialMoveHarbour.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "specialmoves/ranged/Revenge_Gizmar.h"

namespace {

constexpr uint32_t kRayRacer = 0;
constexpr uint32_t kRayKind = 23;

class RayVolley : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        ParamsOf(kRayRacer).fRevengeActiveTimeMin = 30.0f;
        ParamsOf(kRayRacer).fRevengeActiveTimeMax = 30.0f;
        volley = &UseMove<Revenge_Gizmar>(kRayRacer, kRayKind);
        // Everyone out of range, the owner facing its forward axis.
        forward = Owner().GetWorldTransform().GetRowZ().AsKoVector3();
        for (uint32_t id = 1; id < kRacers; ++id) {
            Calm(RacerOf(id));
            RacerOf(id).m_vPosition = Owner().m_vPosition - forward * (100.0f + 10.0f * static_cast<float>(id));
        }
        Begin(kRayRacer);
    }
    Racer& Owner() { return RacerOf(kRayRacer); }
    int RaysOn(const Racer& racer) const
    {
        return static_cast<int>(std::count_if(std::begin(volley->m_rays), std::end(volley->m_rays), [&](const KRAX_Ray& r) {
            return r.m_eState == KRAX_Ray::kFiring && r.m_pRacerTargetOverride == &racer;
        }));
    }
    void Step() { volley->UpdateRevenge(GameTime::ms_fLogicTime); }
    Revenge_Gizmar* volley = nullptr;
    KoVector3 forward;
};

// With nobody in range every ray fires at nothing and nobody is hit.
TEST_F(RayVolley, WithNobodyInRangeTheRaysFireEmpty)
{
    for (int i = 0; i < 120; ++i) {
        Step();
        for (const KRAX_Ray& ray : volley->m_rays)
            EXPECT_EQ(ray.m_pRacerTargetOverride, nullptr);
    }
    for (uint32_t id = 1; id < kRacers; ++id)
        EXPECT_EQ(RacerOf(id).m_eLargeCollision, RacerBody::kLargeCollUnknown) << id;
}

// Only racers ahead (cosine at least 0.25) within 80 m are in range, never
// the owner; at most five rays fire at one racer, and the racer is spun
// out as their firing ends.
TEST_F(RayVolley, AtMostFiveRaysFireAtARacerAheadInRange)
{
    const KoVector3 side = Owner().GetWorldTransform().GetRowX().AsKoVector3();
    struct Case {
        float ahead;
        float across;
        bool inRange;
    };
    Racer& target = RacerOf(3);
    for (const Case& c : {Case{79.0f, 0.0f, true}, Case{81.0f, 0.0f, false}, Case{10.0f, 30.0f, true},
                          Case{10.0f, 50.0f, false}, Case{-10.0f, 0.0f, false}}) {
        SCOPED_TRACE(testing::Message() << c.ahead << " " << c.across);
        target.m_vPosition = Owner().m_vPosition + forward * c.ahead + side * c.across;
        Step();
        EXPECT_EQ(volley->m_uiNumInRangeRacers, c.inRange ? 1 : 0);
        for (int32_t i = 0; i < volley->m_uiNumInRangeRacers; ++i)
            EXPECT_NE(volley->m_pInRangeRacers[i], &Owner());
    }
    target.m_vPosition = Owner().m_vPosition + forward * 20.0f;
    int most = 0;
    bool spun = false;
    for (int i = 0; i < 60; ++i) {
        Step();
        most = std::max(most, RaysOn(target));
        EXPECT_EQ(RaysOn(target), volley->m_iRaysOnRacer[3]);
        spun = spun || target.m_eLargeCollision != RacerBody::kLargeCollUnknown;
    }
    EXPECT_EQ(most, Revenge_Gizmar::kMaxRaysOnRacer);
    EXPECT_TRUE(spun);
}

// A racer protected as a ray's cool-down begins is still spun out in that
// cool-down once its protection goes.
TEST_F(RayVolley, ARacerLosingItsProtectionDuringTheCoolDownIsSpunOut)
{
    Racer& target = RacerOf(4);
    for (KRAX_Ray& ray : volley->m_rays) {
        ray.m_eState = KRAX_Ray::kCoolingDown; // out of the way
        ray.m_fvAge = 0.0f;
        ray.m_pRacerTargetOverride = nullptr;
    }
    KRAX_Ray& ray = volley->m_rays[0];
    ray.m_eState = KRAX_Ray::kFiring;
    ray.m_fvAge = KRAX_Ray::ms_fvLifetime;
    ray.m_pRacerTargetOverride = &target;
    volley->m_iRaysOnRacer[4] = 1;
    target.m_uInvulnerabilityFlags = 0x100u;
    Step();
    ASSERT_EQ(ray.m_eState, uint32_t{KRAX_Ray::kCoolingDown});
    EXPECT_EQ(volley->m_iRaysOnRacer[4], 0);
    EXPECT_EQ(target.m_eLargeCollision, RacerBody::kLargeCollUnknown);
    target.m_uInvulnerabilityFlags = 0;
    Step();
    EXPECT_NE(target.m_eLargeCollision, RacerBody::kLargeCollUnknown);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, target), 1);
    Step();
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, target), 1) << "once: the spin-out protects it";
}

} // namespace
