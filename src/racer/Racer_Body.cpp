// What the vehicle and the collision world ask of the racer, and the racer
// operations the item and online layers answer for it.
#include <limits>

#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerNetServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/presentation/RacerReactionsComponent.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/services/RacerToolServices.h"
#include "racer/RevengeManagerBase.h"

// Needs both the flag and a running timer, so the helper stops by itself once the timer reaches
// zero.
bool Racer::UseCollisionHelper() const { return m_fCollisionTimer > 0.0f && m_bUseCollisionHelper; }

bool Racer::IsInvulnerableFromRespot() const
{
    // While a network collision is being performed, the flag held for that collision decides in
    // place of this racer's own timeout.
    return m_bPerformingNetCollision ? m_bNetCollInvulnerableRespot : m_fRacerCollisionsTimeout > 0.0f;
}

void Racer::RequestReaction(uint32_t reasonHash, RacerBody* other, float delay)
{
    // The downcast is unchecked: the other body must be a Racer or null, and null stays null.
    if (m_pReactionsComponent != nullptr)
        m_pReactionsComponent->RequestReaction(reasonHash, static_cast<Racer*>(other), delay);
}

ControlType_t Racer::GetControlType() const { return m_pControl != nullptr ? m_pControl->m_eControlType : kControlType_None; }

StateID Racer::GetControlStateID() const
{
    // Without a control object the state reads as undefined, so callers need no null test of their
    // own.
    return m_pControl != nullptr ? m_pControl->GetCurrentStateID() : STATE_Undefined;
}

bool Racer::IsMotionControlled() const { return m_pControl != nullptr && m_pControl->IsMotionControlled(); }

bool Racer::IsSteeringWheel() const { return m_pControl != nullptr && m_pControl->IsSteeringWheel(); }

// The default is the reverse of the queries above: a racer with no control object is allowed
// revenge.
bool Racer::IsAllowedToHaveRevenge() const { return m_pControl == nullptr || m_pControl->IsAllowedToHaveRevenge(); }

NavRacingLineTracker* Racer::GetRacingLineTracker()
{
    // Points inside the control object, so don't keep it past that object's life; null when there
    // is none.
    return m_pControl != nullptr ? &m_pControl->m_RacingLineTracker : nullptr;
}

bool Racer::GetLockOnWarningDistance(float& distance) const
{
    // With no control object the result is false and distance is not written.
    return m_pControl != nullptr && m_pControl->GetLockedOnMarkerDistance(distance);
}

// Read with no null test, unlike the control queries, so the revenge manager must exist before
// this is called.
eRevengeMode_t Racer::GetRevengeMode() const { return m_pRevengeManager->m_eRevengeMode; }

int32_t Racer::GetViewNumber() const { return RacerRaceServices::Get().GetViewNumber(*this); }

uint32_t Racer::GetNumViews() const { return RacerRaceServices::Get().GetNumViews(); }

uint32_t Racer::GetNumPlayers() const { return RacerRaceServices::Get().GetNumPlayers(); }

bool Racer::IsRacing() const { return RacerRaceServices::Get().IsRacing(); }

bool Racer::IsFinished() const { return RacerRaceServices::Get().IsFinished(*this); }

int32_t Racer::GetGameType() const { return RacerRaceServices::Get().GetGameType(); }

uint32_t Racer::GetNumActiveRacers() const { return RacerRaceServices::Get().GetNumActiveRacers(); }

uint32_t Racer::GetRacePosition() const { return RacerRaceServices::Get().GetRacePosition(m_uRacerID); }

float Racer::GetCurrentTrackDistance() const { return GetTrackDist(); }

float Racer::GetLeaderTrackDistance() const
{
    const float leader = RacerRaceServices::Get().GetLeaderTrackDistance();
    // A negative distance means there is no leader to measure, and the racer's own is used so that
    // its gap comes out as zero: -1 with an own distance of 350 returns 350.
    return leader < 0.0f ? GetTrackDist() : leader;
}

// Works in squared distances to avoid square roots, so a caller content with 20 units passes 400.
// The result is the true nearest only while it is above enoughSq; at or below that the search ends
// early.
float Racer::GetNearestAudibleRacerDistanceSquared(float enoughSq) const
{
    const RacerRaceServices& race = RacerRaceServices::Get();
    float nearest = std::numeric_limits<float>::max();
    const uint32_t count = race.GetNumActiveRacers();
    for (uint32_t i = 0; i < count; ++i) {
        const Racer* other = race.GetRacer(i);
        if (other == nullptr || other == this)
            continue;
        // The distance is cheap and the audibility test (a camera search)
        // is not: only a racer nearer than the best so far is tested.
        const float d = (other->m_vPosition - m_vPosition).GetLengthSquared().v;
        // A racer counts as audible if a human controls it or it has a view number of zero or
        // more. The distance test stands first so that most of the costly view look-ups can be
        // skipped.
        if (d < nearest && (other->IsControlType_Human() || other->GetViewNumber() >= 0)) {
            nearest = d;
            // With enoughSq at 400 and racers at 900, 250 and 100 in that order, the search stops
            // at 250 and does not look at the third.
            if (d <= enoughSq)
                break;
        }
    }
    // Stays at the largest float when no other racer is audible, so a "nearer than" test by the
    // caller simply fails.
    return nearest;
}

void Racer::HighSpeedStartAchieved() { RacerProgressServices::Get().HighSpeedStartAchieved(*this); }

bool Racer::IsInOnlineMatch() const { return RacerNetServices::Get().IsInOnlineMatch(); }

bool Racer::IsDebugMenuShown() const { return RacerToolServices::Get().IsDebugMenuShown(); }

// --- the item layer's operations -------------------------------------------------------

void Racer::ClearGadgets(bool all) { RacerItemServices::Get().ClearGadgets(*this, all); }

void Racer::UpdateGadgets() { RacerItemServices::Get().UpdateGadgets(*this); }

void Racer::ShowGadgetHUD(bool show, bool immediately) { RacerItemServices::Get().ShowGadgetHUD(*this, show, immediately); }

void Racer::StopTargetingRacer(Racer* target)
{
    // The service takes the target by reference, so null has to be stopped here; it is quietly
    // ignored.
    if (target != nullptr)
        RacerItemServices::Get().StopTargetingRacer(*this, *target);
}

bool Racer::GetIsTargetedByRacer(const Racer* targeter) const
{
    // Here this racer is the target and goes first, the reverse of its part in StopTargetingRacer.
    // A null targeter gives false.
    return targeter != nullptr && RacerItemServices::Get().GetIsTargetedByRacer(*this, *targeter);
}

void Racer::ClearRevengeButtonBashHUD(bool immediately)
{
    RacerItemServices::Get().ClearRevengeButtonBashHUD(*this, immediately);
}

void Racer::ShowRevengeButtonBashHUD() { RacerItemServices::Get().ShowRevengeButtonBashHUD(*this); }

void Racer::CalcGadgetAttachmentBoneTransform() { RacerItemServices::Get().CalcGadgetAttachmentBoneTransform(*this); }

float Racer::CalculateGadgetAttachmentPoint(bool init, KoVector3& wheelPos)
{
    // wheelPos goes on as a mutable reference, so the item layer may change the caller's vector as
    // well as return a value.
    return RacerItemServices::Get().CalculateGadgetAttachmentPoint(*this, init, wheelPos);
}

// The item is handed on as a pointer with no test, so null reaches the item layer as it is.
void Racer::SetManualRocketItem(Item* item) { RacerItemServices::Get().SetManualRocketItem(*this, item); }

void Racer::AddGadgets(uint32_t gadgetHash, uint32_t count, float delay, bool flag)
{
    RacerItemServices::Get().AddGadgets(*this, gadgetHash, count, delay, flag);
}

void Racer::UseCurrentGadget(uint32_t override, bool upPressed, bool downPressed)
{
    RacerItemServices::Get().UseCurrentGadget(*this, override, upPressed, downPressed);
}
