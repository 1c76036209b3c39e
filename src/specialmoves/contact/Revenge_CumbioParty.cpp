/*
 * Runs a conga line: while the owner drives on rails, each racer close behind the end of the line
 * is caught and towed along. CatchRacers appends to m_CongaLine, whose entries each hold a caught
 * racer and its guide; UpdateLine then steers every entry after its guide and drops dancers that
 * lag. The line is packed from index 0 to m_uiCongaLineSize, and m_bRacerCaught mirrors it by
 * racer id, so both have to change together. What catching does to a racer, ReleaseCongaRacer
 * undoes, and it has to run before an entry is cleared. The line outlives the active phase and
 * breaks up in OnEndEnding.
 */
#include "specialmoves/contact/Revenge_CumbioParty.h"

#include <algorithm>
#include <cmath>

#include "audio/al2/XoAL2_Noise.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/effects/RacerEffectEvent.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "specialmoves/RevengeManager.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/Vehicle.h"

const KoFloatInVec CongaRacer::s_congaSpeedLimitMul{1.5f};
const KoFloatInVec CongaRacer::s_congaCatchupBlendOutter{25.0f};
// Compared with a squared distance, so 500 lets a dancer fall about 22.4 m behind its guide. That
// is less than the 45 m capture radius: a racer caught far out has its joining time to close up.
const KoFloatInVec Revenge_CumbioParty::ms_fvDropRadius{500.0f};

namespace {

// One bit, given to the owner through m_uiInvulnFlag and to caught racers directly. Setting and
// clearing it by mask leaves invulnerability from other sources alone.
constexpr uint32_t kCongaInvulnerability = 32;
constexpr uint32_t kCongaLoopSound = 0xFAA99BE4u;
constexpr uint32_t kCongaDiscoEffect = 2;   // "EffectEvent_RevengeHit_Cumbio_Disco"
constexpr uint32_t kCongaExhaustEffect = 3; // "EffectEvent_RevengeHit_Cumbio_Exhaust"
constexpr uint32_t kCongaOwnEffect = 20;    // "EffectEvent_Revenge"
constexpr uint32_t kCongaMainObject = Hash("MAIN");
constexpr uint32_t kCongaMainRacerObject = Hash("MAIN_RACER");
constexpr uint32_t kCongaNoGadgets = 0x1;   // caught racers neither collect nor use gadgets
constexpr float kCongaAcrossMin = 0.1f;
constexpr float kCongaAcrossMax = 0.9f;
constexpr float kCongaEndingDropRadiusScale = 1.5f; // of the capture radius
constexpr float kCongaCameraBack = 0.33f; // of the distance to the end of the line
constexpr float kCongaCameraRise = 0.09f;
constexpr float kCongaReleaseSpeed = 0.9f;  // of a racer's top speed, when it was faster

RaceManager* CongaRace() { return RaceManager::s_pInstance; }

// A racer without race info counts as still racing.
bool RaceOver(const Racer* racer)
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(racer);
    return info != nullptr && info->IsMyRaceComplete();
}

void CongaEffect(Racer* racer, uint32_t slot, bool begin)
{
    RacerEffectEvent* effect = racer != nullptr ? racer->m_effectEvents[slot] : nullptr;
    if (effect == nullptr)
        return;
    if (begin)
        effect->Begin(true);
    else
        effect->End();
}

void CongaAutopilot(Racer* racer, bool erratic)
{
    if (racer != nullptr && racer->m_pControl != nullptr)
        MessageManager::Send(erratic ? MSG_SWITCH_AUTOPILOT_ERRATIC_ON : MSG_SWITCH_AUTOPILOT_ERRATIC_OFF, nullptr,
                             racer->m_pControl, 0, 1);
}

void SetCongaCameraOffset(const Racer* racer, const KoVector3& offset)
{
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(racer); camera != nullptr)
        camera->m_vLocalPosOffset = offset;
}

void StartUnitRails(Vehicle& vehicle) { vehicle.StartRailsMode(Vehicle::RM_UNIT_OFFSET); }

// A caught racer let go: its controls, collisions and camera back, and no
// faster than 0.9 of its own top speed.
void ReleaseCongaRacer(Racer& racer)
{
    // Undoes CongaRacer::CatchRacer step by step; a change made to a racer there needs its
    // counterpart here.
    racer.m_uDisabledFlags &= ~kCongaNoGadgets;
    if (Vehicle* vehicle = racer.m_pVehicle; vehicle != nullptr) {
        if (vehicle->m_eRailsMode != Vehicle::RM_OFF)
            vehicle->StopRailsMode();
        vehicle->m_fRailsOffset = 0.0f;
        // The racer's top speed for one step over its current speed; both are metres per step.
        // With a top speed of 60 m/s, a step of 1/60 s and a speed of 1.25, r is 0.8: the first
        // call brings the racer to its top speed, the second to 0.9 of it. At r of 1 or more the
        // racer keeps its speed.
        const float r = vehicle->GetMaxSpeedMps() * GameTime::ms_fLogicTime.v / racer.m_fSpeed.v;
        if (r < 1.0f) {
            racer.ImpedeVelocity(KoFloatInVec(r));
            racer.ImpedeVelocity(KoFloatInVec(kCongaReleaseSpeed));
        }
    }
    racer.SetCollisionObjectActive(kCongaMainObject, true);
    racer.SetCollisionObjectActive(kCongaMainRacerObject, true);
    racer.m_uInvulnerabilityFlags &= ~kCongaInvulnerability;
    SetCongaCameraOffset(&racer, KoVector3(0.0f, 0.0f, 0.0f));
}

} // namespace

void CongaRacer::Clear() { *this = CongaRacer{}; }

// Needs non-null racers, and starts the entry in the joining state with a fresh timer. The main
// collision objects go off because the racer is about to follow its guide closely;
// ReleaseCongaRacer turns them on again.
void CongaRacer::CatchRacer(Racer* caught, Racer* guide, int32_t position)
{
    m_pCongaRacer = caught;
    m_pCongaGuide = guide;
    m_iCongaPosition = position;
    m_eState = kJoining;
    m_fTimer = 0.0f;
    caught->m_uDisabledFlags |= kCongaNoGadgets;
    if (Vehicle* vehicle = caught->m_pVehicle; vehicle != nullptr) {
        // A racer in the air gets no rails yet; Update starts them once it has landed.
        if (!caught->IsAirborne()) {
            StartUnitRails(*vehicle);
            vehicle->m_fRailsAcrossMin = kCongaAcrossMin;
            vehicle->m_fRailsAcrossMax = kCongaAcrossMax;
        }
        if (guide->m_pVehicle != nullptr) {
            // Starting from the guide's sideways offset and speed limit gives the racer sensible
            // values until Update blends its own.
            vehicle->m_fRailsOffset = guide->m_pVehicle->m_fRailsOffset;
            vehicle->m_RailsMaxSpeed = guide->m_pVehicle->m_RailsMaxSpeed;
        }
    }
    caught->SetCollisionObjectActive(kCongaMainObject, false);
    caught->SetCollisionObjectActive(kCongaMainRacerObject, false);
    caught->m_uInvulnerabilityFlags |= kCongaInvulnerability;
}

// Steers one caught racer for a step: it picks a target behind the guide, advances the joining
// state, then sets the sideways offset and the speed limit of the rails. Positions come from the
// racing line trackers, so without a current racing line the step is skipped.
void CongaRacer::Update(const KoFloatInVec& dt)
{
    Racer* caught = m_pCongaRacer;
    Racer* guide = m_pCongaGuide;
    if (caught == nullptr || guide == nullptr || caught->m_pControl == nullptr || guide->m_pControl == nullptr ||
        caught->m_pControl->m_RacingLineTracker.m_locationCurrent.m_pRacingLine == nullptr)
        return;
    const KoVector3 pc = caught->m_pControl->m_RacingLineTracker.m_locationCurrent.GetWorldPosInTrackSpace();
    const KoVector3 pg = guide->m_pControl->m_RacingLineTracker.m_locationCurrent.GetWorldPosInTrackSpace();
    const KoVector3 forward = guide->GetWorldTransform().GetRowZ().AsKoVector3();
    const KoVector3 toGuide = pg - pc;
    // The target is the midpoint of two spots, each one gap from the guide: one straight behind
    // its facing, one on the direct line from the follower. With the guide 20 m away and a gap of
    // 8.5 m, the second lies 11.5 m ahead of the follower. In a bend the two differ, and the
    // average cuts between them.
    const KoVector3 behindGuide = pg - forward * Revenge_CumbioParty::s_fCongaGap;
    const KoVector3 alongLine = pc + toGuide.SafeGetNormalised() * (toGuide.GetLength().v - Revenge_CumbioParty::s_fCongaGap);
    m_vTargetPos = (behindGuide + alongLine) * 0.5f;

    float strength = 0.1f;
    if (m_eState == kJoining) {
        m_fTimer += dt.v;
        const float t = m_fTimer / kJoinTime;
        // Grows with the square of the time, so the pull sets in gently: after 1 s of the 2 s it
        // is 0.66 * 0.25 = 0.165, at the end the full 0.66 that dancing keeps.
        strength = kFollowStrength * t * t;
        if (m_fTimer > kJoinTime) {
            m_eState = kDancing;
            m_fTimer = 0.0f;
            CongaEffect(caught, kCongaExhaustEffect, true);
        }
    } else if (m_eState == kDancing) {
        strength = kFollowStrength;
    }

    Vehicle* vehicle = caught->m_pVehicle;
    if (vehicle == nullptr)
        return;
    // Checked after the timer has advanced, so a racer in the air goes on joining and may be
    // dancing before it touches the rails.
    if (vehicle->m_eRailsMode == Vehicle::RM_OFF) {
        // A racer caught in the air joins the rails as it lands.
        if (!caught->IsAirborne())
            StartUnitRails(*vehicle);
        return;
    }
    // The share of the sideways difference closed in this step: dancing with a steering speed of 3
    // and a frame of 1/60 s gives 0.66 * 3 / 60 = 0.033.
    const float k = strength * s_fRailsSteeringSpeed * GameTime::ms_fLastFrameTime;
    const float guideOffset = guide->m_pVehicle != nullptr ? guide->m_pVehicle->m_fRailsOffset : 0.0f;
    vehicle->m_fRailsOffset = (1.0f - k) * vehicle->m_fRailsOffset + k * guideOffset;
    const KoVector3 toTarget = m_vTargetPos - pc;
    const float blend = std::clamp(toTarget.GetLength().v / s_congaCatchupBlendOutter.v, 0.0f, 1.0f);
    // The cosine between the way to the target and the travel direction: 1 with the target dead
    // ahead, negative once the racer has overshot it, which also brakes it below.
    const float d = toTarget.SafeGetNormalised().DotProduct(caught->m_vTravelDirection).v;
    if (d < 0.0f)
        caught->ImpedeVelocity(KoFloatInVec(0.95f));
    const float g = guide->m_fSpeed.v;
    const float guideTop = guide->m_pVehicle != nullptr ? guide->m_pVehicle->GetMaxSpeedMps() : 0.0f;
    // Based on the guide's speed g. A target dead ahead gives 2g from 25 m on, 1.5g at 12.5 m and
    // g on arrival; one 25 m straight behind gives 0. The upper limit is 1.5 times the guide's top
    // speed per step, so a guide without a vehicle holds the follower at 0.
    vehicle->m_RailsMaxSpeed =
        std::clamp(g + g * d * blend, 0.0f, guideTop * GameTime::ms_fLogicTime.v * s_congaSpeedLimitMul.v);
}

void Revenge_CumbioParty::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    ResetConga();
    if (m_pRevengeLoop == nullptr)
        m_pRevengeLoop = ObtainAudioItem(kCongaLoopSound, false);
    m_uiInvulnFlag = kCongaInvulnerability;
}

// Walks all entries, not just those in use, and releases before clearing, since Clear drops the
// only pointer to the racer.
void Revenge_CumbioParty::ResetConga()
{
    std::fill(std::begin(m_bRacerCaught), std::end(m_bRacerCaught), false);
    for (CongaRacer& entry : m_CongaLine) {
        if (entry.m_pCongaRacer != nullptr)
            ReleaseCongaRacer(*entry.m_pCongaRacer);
        entry.Clear();
    }
    m_uiCongaLineSize = 0;
}

void Revenge_CumbioParty::RemoveRacerFromConga(uint32_t id)
{
    if (id < kMaxCongaRacers)
        m_bRacerCaught[id] = false;
    Racer* racer = CongaRace() != nullptr ? CongaRace()->GetRacer(id) : nullptr;
    uint32_t j = 0;
    while (j < m_uiCongaLineSize && m_CongaLine[j].m_pCongaRacer != racer)
        ++j;
    // An id that is not in the line ends here, with only its caught flag cleared.
    if (racer == nullptr || j == m_uiCongaLineSize)
        return;
    // The racer behind takes over the leaver's guide and the line closes up.
    if (j + 1 < m_uiCongaLineSize)
        m_CongaLine[j + 1].m_pCongaGuide = m_CongaLine[j].m_pCongaGuide;
    ReleaseCongaRacer(*racer);
    // Whole entries move, so a racer that is still joining keeps its timer. With A, B, C in line
    // and A leaving, B already follows the owner and B, C move to indices 0 and 1.
    for (uint32_t k = j; k + 1 < m_uiCongaLineSize; ++k)
        m_CongaLine[k] = m_CongaLine[k + 1];
    // The last entry is now a duplicate of the one before it, or the leaver itself. Left in place,
    // ResetConga would release that racer once more.
    m_CongaLine[--m_uiCongaLineSize].Clear();
    const Racer* owner = m_pParentRacer;
    // A higher position number is farther back, so a racer that has got ahead of the owner keeps
    // its effects until OnEndEnding.
    if (owner != nullptr &&
        RaceHandler::GetCurrentPosition(racer->m_uRacerID) > RaceHandler::GetCurrentPosition(owner->m_uRacerID)) {
        CongaEffect(racer, kCongaDiscoEffect, false);
        CongaEffect(racer, kCongaExhaustEffect, false);
    }
}

void Revenge_CumbioParty::UpdateCumbioMovement()
{
    Vehicle* vehicle = m_pParentRacer != nullptr ? m_pParentRacer->m_pVehicle : nullptr;
    if (vehicle == nullptr)
        return;
    if (vehicle->m_eRailsMode == Vehicle::RM_OFF) {
        if (ShouldStartRails())
            StartUnitRails(*vehicle);
        return;
    }
    RevengeInput input;
    GetRevengeInput(&input);
    const float t = GameTime::ms_fLastFrameTime;
    // An input of 1 moves the offset by 0.35 a second, so centre to the limit of 0.8 takes about
    // 2.3 s. Without input the offset shrinks by the frame time's share each step, easing back to
    // the centre.
    if (std::fabs(input.fLR) > 0.001f)
        vehicle->m_fRailsOffset = std::clamp(vehicle->m_fRailsOffset + input.fLR * s_fMaracoRailsSteerSpeed * t,
                                             -kRailsOffsetLimit, kRailsOffsetLimit);
    else
        vehicle->m_fRailsOffset *= 1.0f - t;
}

void Revenge_CumbioParty::UpdateCamera(Racer* racer, const KoVector3& focus) const
{
    if (racer == nullptr || BKTCameraManager::GetCameraFromRacer(racer) == nullptr)
        return;
    KoVector3 offset(0.0f, 0.0f, 0.0f);
    if (m_uiCongaLineSize > 0) {
        // A racer standing on the focus has nothing to back off from.
        const float l = (focus - racer->m_vPosition).GetLength().v;
        // Only the distance to the focus counts, not its direction. At 40 m the vector is (0, 3.6,
        // -40), about 40.2 m long, and 0.33 of that gives an offset of about (0, 1.2, -13.2). The
        // 50 m limit takes hold from a length of about 152 m.
        const KoVector3 v(0.0f, kCongaCameraRise * l, -l);
        const float length = v.GetLength().v;
        if (length > 0.0f)
            offset = v * (std::clamp(kCongaCameraBack * length, 0.0f, s_maxCongaCameraOffsetMetres) / length);
    }
    SetCongaCameraOffset(racer, offset);
}

void Revenge_CumbioParty::AnimationStateChanged(uint32_t id, bool started)
{
    if (id == 0 && !started && CutsceneLedToActivePhase())
        SetAnimState(kAnimDance);
}

void Revenge_CumbioParty::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    if (m_pParentRacer != nullptr && m_pParentRacer->m_pControl != nullptr)
        m_pParentRacer->m_pControl->m_ControlData.m_bDriftingEnabled = false;
    // Empties the line before the active phase, so nobody from an earlier run is carried over.
    ResetConga();
}

void Revenge_CumbioParty::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    CongaEffect(owner, kCongaOwnEffect, true);
    if (const RaceManager* race = CongaRace(); race != nullptr) {
        const uint32_t mine = RaceHandler::GetCurrentPosition(owner->m_uRacerID);
        for (uint32_t i = 0; i < race->GetNumActiveRacers(); ++i) {
            Racer* racer = race->GetRacer(i);
            // Only racers ahead of the owner, with a lower position number, start to drive
            // erratically. CatchRacers ends this for a racer it catches, OnEndEnding for all the
            // others.
            if (racer == nullptr || racer == owner || RaceHandler::GetCurrentPosition(i) >= mine)
                continue;
            CongaAutopilot(racer, true);
            CongaEffect(racer, kCongaDiscoEffect, true);
        }
    }
    CongaEffect(owner, kCongaDiscoEffect, true);
    CongaEffect(owner, kCongaExhaustEffect, true);
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        if (!owner->IsAirborne())
            StartUnitRails(*vehicle);
        // Set even in the air, so the limits are in place when UpdateCumbioMovement starts the
        // rails later.
        vehicle->m_RailsMaxSpeed = GetRevengeMaxSpeedMultiplier().v * GetVehicleTopSpeedPerFrame();
        vehicle->m_fRailsAcrossMin = kCongaAcrossMin;
        vehicle->m_fRailsAcrossMax = kCongaAcrossMax;
    }
    m_fFOVTarget = 0.0f;
    m_fFOVCurrent = 0.0f;
    LaunchDefaultRevengeBoost();
    StartLoopSound(m_pRevengeLoop);
}

void Revenge_CumbioParty::CatchRacers()
{
    const RaceManager* race = CongaRace();
    Racer* owner = m_pParentRacer;
    if (race == nullptr)
        return;
    // Ids in order, so every console catches alike; traffic is never
    // caught.
    const uint32_t count = std::min(race->GetNumActiveRacers(), kMaxCongaRacers);
    for (uint32_t i = 0; i < count; ++i) {
        Racer* racer = race->GetRacer(i);
        if (racer == nullptr || racer == owner || racer->IsInvulnerable())
            continue;
        if (m_bRacerCaught[i]) {
            const RacerControlBase* control = racer->m_pControl;
            if (control != nullptr && !control->m_RacingLineTracker.IsOnTrack() && racer->IsAirborne())
                RemoveRacerFromConga(i);
            continue;
        }
        // Read anew for each racer: one caught earlier in this loop is already the tail, and the
        // next has to be behind it rather than behind the owner.
        Racer* tail = m_uiCongaLineSize > 0 ? m_CongaLine[m_uiCongaLineSize - 1].m_pCongaRacer : owner;
        const KoVector3 fromTail = racer->m_vPosition - tail->m_vPosition;
        // To be caught, a racer has to be placed after the tail in the race, be within the capture
        // radius and lie behind the tail's direction of travel, which the negative dot product
        // shows.
        if (RaceHandler::GetCurrentPosition(i) <= RaceHandler::GetCurrentPosition(tail->m_uRacerID) ||
            fromTail.GetLength().v > s_fCaptureRadius || fromTail.DotProduct(tail->m_vTravelDirection).v >= 0.0f)
            continue;
        m_bRacerCaught[i] = true;
        CongaAutopilot(racer, false);
        // The entry is filled at the old size and the size raised afterwards, so the position
        // passed is the racer's index in the line.
        m_CongaLine[m_uiCongaLineSize].CatchRacer(racer, tail, static_cast<int32_t>(m_uiCongaLineSize));
        MessageManager::Send(MSG_HIT_BY_REVENGE, owner, racer, 0, 1);
        ++m_uiCongaLineSize;
    }
}

void Revenge_CumbioParty::UpdateLine(const KoFloatInVec& dt, float dropRadiusSquared)
{
    for (uint32_t j = 0; j < m_uiCongaLineSize;) {
        CongaRacer& entry = m_CongaLine[j];
        entry.Update(dt);
        // Joining racers are exempt, as they may have been caught farther away than the drop
        // radius allows.
        if (entry.m_eState == CongaRacer::kDancing &&
            (entry.m_pCongaRacer->m_vPosition - entry.m_pCongaGuide->m_vPosition).GetLengthSquared().v >
                dropRadiusSquared) {
            // The line closes up: index j holds the next racer now.
            RemoveRacerFromConga(entry.m_pCongaRacer->m_uRacerID);
            continue;
        }
        ++j;
    }
}

void Revenge_CumbioParty::UpdateRevenge(const KoFloatInVec& dt)
{
    Racer* owner = m_pParentRacer;
    const RaceManager* race = CongaRace();
    if (owner == nullptr || race == nullptr ||
        RaceHandler::GetCurrentPosition(owner->m_uRacerID) == race->GetNumActiveRacers())
        return;
    // Leaving the track costs the owner the whole line at once; catching starts again when it is
    // back.
    if (owner->m_pControl != nullptr && !owner->m_pControl->m_RacingLineTracker.IsOnTrack())
        ResetConga();
    else
        CatchRacers();
    PlaceSoundAtOwner(m_pRevengeLoop);
    UpdateCumbioMovement();
    UpdateLine(dt, ms_fvDropRadius.v);
    if (m_uiCongaLineSize == 0) {
        UpdateCamera(owner, KoVector3(0.0f, 0.0f, 0.0f));
        return;
    }
    // Taken after UpdateLine, which may have dropped the former last racer. Everyone in front of
    // the end looks back at it; the last racer needs no offset and is left out of the loop.
    const KoVector3 focus = m_CongaLine[m_uiCongaLineSize - 1].m_pCongaRacer->m_vPosition;
    UpdateCamera(owner, focus);
    for (uint32_t j = 0; j + 1 < m_uiCongaLineSize; ++j)
        UpdateCamera(m_CongaLine[j].m_pCongaRacer, focus);
}

// The line keeps dancing but catches nobody new. The drop radius is wider here: 1.5 * 45 = 67.5 m,
// squared because UpdateLine compares squares.
void Revenge_CumbioParty::UpdateEnding(const KoFloatInVec& dt)
{
    const float drop = kCongaEndingDropRadiusScale * s_fCaptureRadius;
    UpdateLine(dt, drop * drop);
    UpdateCumbioMovement();
}

void Revenge_CumbioParty::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    CongaEffect(m_pParentRacer, kCongaOwnEffect, false);
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
    // Cameras go back now, while racers stay caught through the ending.
    SetCongaCameraOffset(m_pParentRacer, KoVector3(0.0f, 0.0f, 0.0f));
    for (uint32_t j = 0; j < m_uiCongaLineSize; ++j)
        SetCongaCameraOffset(m_CongaLine[j].m_pCongaRacer, KoVector3(0.0f, 0.0f, 0.0f));
}

void Revenge_CumbioParty::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (const RaceManager* race = CongaRace(); race != nullptr) {
        for (uint32_t i = 0; i < race->GetNumActiveRacers(); ++i) {
            Racer* racer = race->GetRacer(i);
            if (racer == nullptr)
                continue;
            // Sent to every other racer, since those never caught are still driving erratically.
            if (racer != owner)
                CongaAutopilot(racer, false);
            for (uint32_t slot : {kCongaDiscoEffect, kCongaExhaustEffect})
                if (RacerEffectEvent* effect = racer->m_effectEvents[slot];
                    effect != nullptr && effect->HasActiveEffects())
                    effect->End();
        }
    }
    // The line breaks up with its dancers flipped out, unless the race is
    // over for the owner or for the dancer: a finished race is not played
    // on, and the finishers are let go upright.
    for (uint32_t j = 0; j < m_uiCongaLineSize; ++j)
        if (Racer* dancer = m_CongaLine[j].m_pCongaRacer; !RaceOver(owner) && !RaceOver(dancer))
            dancer->FlipOut(true);
    // Has to follow the flip-outs, which read the racers from the entries this clears.
    ResetConga();
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr && vehicle->m_eRailsMode != Vehicle::RM_OFF)
        vehicle->StopRailsMode();
    if (owner->m_pControl != nullptr)
        owner->m_pControl->m_ControlData.m_bDriftingEnabled = true;
    ResetDefaultRevengeBoost();
}
