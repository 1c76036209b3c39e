#include <gtest/gtest.h>

#include "SpecialMoveHarbour.h"
#include "items/manager/ItemManager.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"
#include "specialmoves/ranged/Revenge_PeakBounce.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kPeakBounceRacer = 0;
constexpr uint32_t kPeakBounceKind = 13;
constexpr auto kPeakBounceEffect = RacerBody::kStatusValtorZarella;

class RayGunDance : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        ParamsOf(kPeakBounceRacer).fRevengeActiveTimeMin = 30.0f;
        ParamsOf(kPeakBounceRacer).fRevengeActiveTimeMax = 30.0f;
        dance = &UseMove<Revenge_PeakBounce>(kPeakBounceRacer, kPeakBounceKind);
    }
    Revenge_PeakBounce* dance = nullptr;
};

// Racers ahead fall under the effect when the phase begins, the rest do
// not, a racer that overtakes later is not added, and all are released as
// the phase ends; the leader affects nobody.
TEST_F(RayGunDance, RacersAheadAreAffectedUntilThePhaseEndsAndTheLeaderAffectsNobody)
{
    for (uint32_t place : {3u, 0u}) {
        SCOPED_TRACE(place);
        ManagerOf(kPeakBounceRacer).Reset();
        PutInPlace(kPeakBounceRacer, place);
        Begin(kPeakBounceRacer);
        ASSERT_EQ(ManagerOf(kPeakBounceRacer).m_eRevengeMode, kRevengePlaying);
        uint32_t affected = 0;
        for (uint32_t id = 0; id < kRacers; ++id) {
            const bool ahead = RaceHandler::GetCurrentPosition(id) < place;
            EXPECT_EQ(RacerOf(id).HasStatusEffect(kPeakBounceEffect), ahead) << id;
            EXPECT_EQ(dance->m_pAffectedRacers[id] != nullptr, ahead) << id;
            affected += ahead ? 1 : 0;
        }
        EXPECT_EQ(affected, place);
        // An overtaker is not added.
        if (place > 0) {
            const uint32_t behind = RaceHandler::GetRacerInPosition(static_cast<int32_t>(place + 1))->racer_id;
            PutInPlace(behind, 0);
            ManagerOf(kPeakBounceRacer).Update();
            EXPECT_EQ(dance->m_pAffectedRacers[behind], nullptr);
            EXPECT_FALSE(RacerOf(behind).HasStatusEffect(kPeakBounceEffect));
        }
        ManagerOf(kPeakBounceRacer).CancelRevenge();
        for (int i = 0; i < 4 && ManagerOf(kPeakBounceRacer).m_eRevengeMode == kRevengePlaying; ++i)
            ManagerOf(kPeakBounceRacer).Update();
        for (uint32_t id = 0; id < kRacers; ++id) {
            EXPECT_FALSE(RacerOf(id).HasStatusEffect(kPeakBounceEffect)) << id;
            EXPECT_EQ(dance->m_pAffectedRacers[id], nullptr) << id;
        }
    }
}

// The racer one place ahead is the target only in front and within 100 m;
// the leader has none.
TEST_F(RayGunDance, OnlyTheRacerJustAheadInFrontWithin100MetresIsTheTarget)
{
    PutInPlace(kPeakBounceRacer, 2);
    Begin(kPeakBounceRacer);
    Racer& owner = RacerOf(kPeakBounceRacer);
    Racer& ahead = RacerOf(RaceHandler::GetRacerInPosition(1)->racer_id);
    const KoVector3 forward = owner.GetWorldTransform().GetRowZ().AsKoVector3();
    struct Case {
        float metres; // along the owner's forward axis
        bool target;
    };
    for (const Case& c : {Case{20.0f, true}, Case{99.0f, true}, Case{101.0f, false}, Case{-20.0f, false}}) {
        SCOPED_TRACE(c.metres);
        ahead.m_vPosition = owner.m_vPosition + forward * c.metres;
        EXPECT_EQ(dance->ChooseTarget(), c.target ? &ahead : nullptr);
    }
    PutInPlace(kPeakBounceRacer, 0);
    EXPECT_EQ(dance->ChooseTarget(), nullptr);
}

// A hit releases an affected racer and tells it; a hit on a racer not
// affected still plays a hit clip.
TEST_F(RayGunDance, AHitReleasesAnAffectedRacerAndAlwaysPlaysAHitClip)
{
    PutInPlace(kPeakBounceRacer, 3);
    Begin(kPeakBounceRacer);
    Racer& affected = RacerOf(RaceHandler::GetRacerInPosition(0)->racer_id);
    Racer& behind = RacerOf(RaceHandler::GetRacerInPosition(5)->racer_id);
    ASSERT_TRUE(affected.HasStatusEffect(kPeakBounceEffect));
    Message confirm{};
    confirm.m_eType = MSG_HIT_SUCCESS;
    for (Racer* hit : {&affected, &behind}) {
        RacerOf(kPeakBounceRacer).m_revengeAnimationControl.m_uAnimationId = Revenge_PeakBounce::kAnimRide;
        confirm.m_pFrom = hit;
        dance->OnMsg(&confirm);
        EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, *hit), 1);
        const uint32_t anim = RacerOf(kPeakBounceRacer).m_revengeAnimationControl.m_uAnimationId;
        EXPECT_GE(anim, Revenge_PeakBounce::kAnimHitFirst);
        EXPECT_LE(anim, Revenge_PeakBounce::kAnimHitFirst + 2);
    }
    EXPECT_FALSE(affected.HasStatusEffect(kPeakBounceEffect));
    EXPECT_EQ(dance->m_pAffectedRacers[affected.m_uRacerID], nullptr);
}

} // namespace
