// The racer around the physics step: its own physics update, the
// post-physics step that turns the solved motion into the racer's speeds,
// the triggers it passes, the racer-collision time-out, and the jump assist.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "collision/shapes/EmCollShapeBox.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "objects/BKTDynamicObject.h"
#include "platform/DebugChannels.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/setup/RacerSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/circuit/TrackGameServices.h"
#include "track/triggers/TriggerEvent.h"
#include "track/triggers/TriggerManager.h"
#include "vehicle/Vehicle.h"

namespace {

using Viff::NavData::NavTrackMarker;

// The sum of the three bits that DoPhysicsCompleteUpdate sets, 0x1000, 0x2000 and 0x4000, so that
// all of them can be cleared together. A bit added there must be added here too.
constexpr uint32_t kLargeCollisionInvulnerability = 0x7000;
// Gravity is kept per step per step at 50 steps a second.
constexpr float kGravityPerSecondSquared = 2500.0f;
// Used when a jump marker gives its own fraction as 0.
constexpr float kDefaultJumpSpeedFraction = 0.65f;
constexpr uint32_t kJumpHistoryColour = 0xFF00FFFF;

bool IsFinite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

KoVector3 Horizontal(const KoVector3& v) { return KoVector3(v.x, 0.0f, v.z); }

} // namespace

// The model transforms are taken before the base class updates the body, and the attached items
// come last, once the racer itself is done.
void Racer::DoPhysicsUpdate()
{
    if (m_eState >= kRacer_Active && m_pVehicle != nullptr)
        m_pVehicle->CalcTransformsForModels(m_vPositionForModels, m_qRotationForModels);
    CollidableBody::DoPhysicsUpdate();
    RacerItemServices::Get().AttachedItemsPhysicsUpdate(*this);
}

void Racer::CollisionTransformUpdate(bool b)
{
    if (m_uAttachedItemTypeFlags == 0)
        return;
    // The models the items ride on first, so that the items take this
    // step's matrices.
    if (m_pRenderComponent != nullptr) {
        using Kind = RacerRenderComponent::Render_t;
        // The order of this table is a contract: bit n of m_uAttachedItemTypeFlags stands for
        // entry n. Flags of 0x9, for instance, update the vehicle model and the passenger model
        // with index 1. Reordering the entries would refresh the wrong models.
        static constexpr struct {
            Kind kind;
            uint32_t index;
        } kModels[] = {{Kind::kVehicleModel, 0},   {Kind::kDriverModel, 0},    {Kind::kPassengerModel, 0},
                       {Kind::kPassengerModel, 1}, {Kind::kPassengerModel, 2}};
        for (uint32_t bit = 0; bit < std::size(kModels); ++bit)
            if ((m_uAttachedItemTypeFlags & (1u << bit)) != 0)
                m_pRenderComponent->UpdateModelMatricesForAttachedItem(kModels[bit].kind, kModels[bit].index, b);
    }
    RacerItemServices::Get().AttachedItemsCollisionTransformUpdate(*this);
}

// Works in a fixed order: repair an invalid state, derive drift and speeds, handle the impact, run
// down the timers, then triggers, models, camera, jumps and items. The later stages use the speeds
// and flags that the earlier ones leave behind.
void Racer::DoPhysicsCompleteUpdate(uint32_t numViews, const int32_t* viewVolumes)
{
    if (RacerRaceServices::Get().IsCarViewerActive()) {
        m_visVolume = -1;
        m_visibleThisFrame = 0xF;
    }
    if (m_pVehicle == nullptr)
        return;
    if (m_bInvalidPhysicsTest) {
        // The developer's self-test: a velocity that is not a number takes
        // the racer down the recovery below.
        m_bInvalidPhysicsTest = false;
        m_vLinearVelocity.x = std::numeric_limits<float>::quiet_NaN();
    }
    // Has to come before UpdateKinematics, or a value that is not a number would spread into the
    // speeds and the speed history.
    if (!IsPhysicsValid())
        RespotInvalidPhysics();

    if (m_eState >= kRacer_Active) {
        Vehicle& v = *m_pVehicle;
        if (v.m_eDriftState == kNoDrift) {
            m_eDriftState = kNoDrift;
            m_fDriftAmount = 0.0f;
        } else {
            const VehicleParams& p = *v.m_pVehicleParams;
            // The sign of the angle gives the side; an angle of exactly 0 counts as right.
            m_eDriftState = v.m_fDriftAngle > 0.0f ? kDriftingLeft : kDriftingRight;
            // The amount reaches 1 at three quarters of the usable angle. With a limit of 50 and
            // an inner adjustment of 10, full is 30, so an angle of 15 gives 0.5 and anything past
            // 30 stays at 1.
            const KoFloatInVec full = (p.fDriftAngleLimit - p.fDriftAngleInnerAdjust) * 0.75f;
            m_fDriftAmount = std::min(1.0f, v.m_fDriftAngle.GetAbs().v / full.v);
            m_bHasDrifted = true;
        }
        UpdateKinematics();

        if (m_bImpactCollisionThisFrame) {
            // The flags and the last racer hit are cleared only after this call, so they still
            // describe the step's contacts while it runs.
            HandleImpactCollision();
            m_bImpactCollisionThisFrame = false;
            m_bFlipCollisionAllowed = false;
            m_pLastRacerHit = nullptr;
            // While one of these bits is set, the racer counts as strong against other racers and
            // skips the bounce handling in CollisionResponseInitiated.
            if (m_bLargeCollision) {
                switch (m_eLargeCollision) {
                case kLargeCollSpinLeft:
                case kLargeCollSpinRight:
                    m_uInvulnerabilityFlags |= 0x1000;
                    break;
                case kLargeCollFlipOut:
                    m_uInvulnerabilityFlags |= 0x2000;
                    break;
                case kLargeCollFlatten:
                    m_uInvulnerabilityFlags |= 0x4000;
                    break;
                case kLargeCollUnknown:
                    break;
                }
            }
        }

        const KoFloatInVec dt = GameTime::ms_fLogicTime;
        m_fCollisionTimer -= dt;
        // Also true on every step in which no timer is running. A large collision therefore needs
        // a positive timer by this point, or its type and the bit set just above are wiped in the
        // same step.
        if (m_fCollisionTimer <= 0.0f) {
            m_fCollisionTimer = 0.0f;
            m_bUseCollisionHelper = false;
            m_bLargeCollision = false;
            m_eLargeCollision = kLargeCollUnknown;
            m_uInvulnerabilityFlags &= ~kLargeCollisionInvulnerability;
        }
        m_fSlowDownTimer -= dt;
        if (m_fSlowDownTimer <= 0.0f) {
            m_fSlowDownTimer = 0.0f;
            // The slow-down speed goes back to 16 when its timer ends, so an old limit does not
            // carry over into the next slow-down.
            m_fSlowDownSpeed = 16.0f;
        }

        // A half-speed racer checks its triggers and moves its models on
        // even logic steps only.
        const bool fullStep = !GetFlag(kHalfSpeed) || (GameTime::ms_uiLogicFrameCount & 1) == 0;
        // The racer passes itself as the context, and TriggerCallBack casts that pointer back to a
        // Racer.
        if (fullStep) {
            if (TriggerManager* triggers = TrackGameServices::Get().GetTriggerManager(); triggers != nullptr)
                triggers->CheckTriggers(m_vOldPosition, m_vPosition, TriggerCallBack, this);
            // The models follow the racer's new pose and its animation graph,
            // and the camera object what the graph makes of it.
            if (m_pRenderComponent != nullptr)
                m_pRenderComponent->UpdateLogic();
            // Comes after UpdateLogic because it asks the render component whether the animation
            // graph is driving the camera.
            UpdateCameraObject();
        }
        v.PostPhysicsUpdate();
        UpdateSpecialJumps();
        if (RacerHistory::ms_bShow) {
            const KoVector3 up = GetWorldTransform().GetRowY().AsKoVector3();
            m_vScaledLinearVelocity = m_vLinearVelocity * dt;
            m_History.AddFrame(m_vPosition, up, m_vLinearVelocity.GetLength().v, v.m_bOnGround);
        }
        RacerItemServices::Get().AttachedItemsPostPhysicsUpdate(*this, numViews, viewVolumes);
        if (m_pRevengeManager->m_eRevengeMode == kRevengePlaying && m_pRevengeManager->HasRevengePostPhysicsUpdate())
            m_pRevengeManager->RevengePostPhysicsUpdate();
    }

    // Recorded before the average replaces the velocity, so the ring takes in this step's solved
    // rate and the average includes it.
    RecordRotationalVelocity();
    if (GetFlag(kCollided)) {
        // A body that collided turns at its recent average rate, so a
        // contact's spin does not kick it.
        KoVector3 sum(0.0f, 0.0f, 0.0f);
        for (const KoVector3& sample : m_pStabilisationData->m_avSamples)
            sum += sample;
        // A single spike counts for only one part in kStabilisationSamples, which spreads it over
        // the following steps instead of showing it all at once.
        m_vRotationalVelocity = sum * (1.0f / static_cast<float>(kStabilisationSamples));
    }
}

// The context must be the racer that CheckTriggers was given. The base class sees each event
// first. Cases that test m_bForwards ignore a trigger crossed against its direction; the others
// act either way.
void Racer::TriggerCallBack(TriggerEvent* event, void* context, TriggerBase* trigger)
{
    CollidableBody::TriggerCallBack(event, context, trigger);
    auto* racer = static_cast<Racer*>(context);
    switch (event->m_Type) {
    // Direction is not tested here, so a respawn area works from whichever side the racer enters.
    case TriggerEventRespawn::kType:
        if (static_cast<TriggerEventRespawn*>(event)->m_bRespot)
            racer->PostToSelf(MSG_RESPOT);
        break;
    case TriggerEventTrackStart::kType:
    case TriggerEventTrackStop::kType:
        if (Circuit* circuit = TrackGameServices::Get().GetCircuit(); circuit != nullptr && trigger->m_bForwards)
            circuit->TriggerTrackEvents(event->m_Type == TriggerEventTrackStart::kType, racer->m_uRacerID, true);
        break;
    case TriggerEventCheckpoint::kType:
        if (trigger->m_bForwards)
            racer->PassCheckpoint(*static_cast<TriggerEventCheckpoint*>(event), trigger->m_NameHash);
        break;
    case TriggerEventAtmosphereEffect::kType:
        if (trigger->m_bForwards)
            racer->m_uCurrentAtmosphereEffectHash = static_cast<TriggerEventAtmosphereEffect*>(event)->m_Effect;
        break;
    case TriggerEventAtmosphereEffectScale::kType:
        if (trigger->m_bForwards)
            racer->m_fCurrentAtmosphereEffectScale = static_cast<TriggerEventAtmosphereEffectScale*>(event)->m_Scale;
        break;
    // Acts only under the capture-the-flag rule, and finds the item through the name that the
    // trigger shares with it.
    case TriggerEventScoreZone::kType:
        if (RacerProgressServices& progress = RacerProgressServices::Get();
            progress.HasMissionRule(RacerProgressServices::MissionRule::CaptureTheFlag))
            progress.PostMissionMessage(RacerProgressServices::MissionMessage::FlagReturnedToBase, racer,
                                        RacerItemServices::Get().FindItemByLocatorNameHash(trigger->m_NameHash),
                                        static_cast<float>(static_cast<TriggerEventScoreZone*>(event)->m_Score));
        break;
    case TriggerEventTriggerItem::kType:
        if (trigger->m_bForwards)
            RacerItemServices::Get().TriggerItemByHash(static_cast<TriggerEventTriggerItem*>(event)->m_ItemHash,
                                                       racer->m_uRacerID);
        break;
    case TriggerEventMissionEnd::kType:
        // The entrant is null for traffic and may be null for an id without a racer, so it is
        // tested before the gate is asked about.
        if (const Racer* entered = racer->GetMissionEntrant();
            entered != nullptr && !entered->m_bIsTraffic && RacerProgressServices::Get().IsMissionEndGateOpen())
            RacerProgressServices::Get().RacerFinishedMission(*racer);
        break;
    case TriggerEventMissionStart::kType:
        // A person's racer, on this console or another.
        if (const Racer* entered = racer->GetMissionEntrant(); entered != nullptr && entered->IsControlType_Human()) {
            RacerProgressServices::Get().PostMissionMessage(RacerProgressServices::MissionMessage::MissionIntroStart,
                                                            racer, nullptr, 0.0f);
            RacerRaceServices::Get().SetRaceTimerActive(true);
        }
        break;
    default:
        break;
    }
}

void Racer::PassCheckpoint(const TriggerEventCheckpoint& checkpoint, uint32_t triggerNameHash)
{
    using Message = RacerProgressServices::MissionMessage;
    using Rule = RacerProgressServices::MissionRule;
    RacerProgressServices& progress = RacerProgressServices::Get();
    // The trigger shares its name with the item it belongs to.
    Item* item = RacerItemServices::Get().FindItemByLocatorNameHash(triggerNameHash);
    // In these two modes a checkpoint is a zone, so only the score is sent, as an ordinary number
    // and without the time.
    if (progress.HasMissionRule(Rule::MusicalParking) || progress.HasMissionRule(Rule::KingOfTheHill)) {
        progress.PostMissionMessage(Message::ZoneEntered, this, item, static_cast<float>(checkpoint.m_Score));
        return;
    }
    // The time in the low half and the score in the high half of one word,
    // carried by its bits.
    const uint32_t packed = checkpoint.m_Time | (static_cast<uint32_t>(checkpoint.m_Score) << 16);
    // A time of 30 and a score of 2 pack into 0x2001E. The receiver must take the bits back out of
    // the float; converting its value to an integer would give something else. The time must fit
    // in sixteen bits for the halves to stay apart.
    progress.PostMissionMessage(Message::CheckPointPassed, this, item, std::bit_cast<float>(packed));
}

const Racer* Racer::GetMissionEntrant() const
{
    // Traffic never starts or ends a mission.
    if (m_idStartingState == STATE_Control_Traffic)
        return nullptr;
    // May be null, so callers check it before use.
    return RacerRaceServices::Get().GetRacerInfoRacer(m_uRacerID);
}

// One bad component clears the whole vector, since keeping the other two would give a direction
// that nobody asked for.
void Racer::SetLinearVelocityOrRest(const KoVector3& velocity)
{
    m_vLinearVelocity = IsFinite(velocity) ? velocity : KoVector3(0.0f, 0.0f, 0.0f);
}

// The racer's camera object: in show mode it follows the models while it
// plays; otherwise, while the animation graph animates it, a view is
// switched to it (the racer's own during the race, else view 0) as it comes
// on, and it follows the models; otherwise it is off.
void Racer::UpdateCameraObject()
{
    if (m_pCamera == nullptr || m_pRenderComponent == nullptr)
        return;
    const bool on = (m_pCamera->m_uFlags & BKTDynamicObject::kEnabled) != 0;
    // In show mode the camera object is neither switched on nor off here, only moved.
    if ((m_pRenderComponent->m_uFlags & RacerRenderComponent::kShowMode) != 0) {
        if (on && m_pCamera->IsAnimating())
            m_pCamera->UpdatePosition(GetPositionForModels(), GetRotationForModels(), false);
        return;
    }
    if (!m_pRenderComponent->IsAnimatingCamera()) {
        m_pCamera->Disable();
        return;
    }
    RacerRaceServices& race = RacerRaceServices::Get();
    if (!on) {
        // A negative view means the racer has none, and no camera is switched for it. Outside the
        // race the first view is used for any racer.
        const int32_t view = race.IsRacing() ? race.GetViewNumber(*this) : 0;
        const RacerSetup* setup = GetRacerSetup();
        // snprintf returns the length it needed, so a name that did not fit is rejected: the hash
        // of a shortened name would ask for a different camera. A set-up called "Car" with id 3
        // gives "Car_Camera_3".
        char name[2 * RacerSetup::kNameLength];
        if (view >= 0 && setup != nullptr &&
            std::snprintf(name, sizeof name, "%s_Camera_%u", setup->m_sName, m_uRacerID) < static_cast<int>(sizeof name))
            race.ShowAnimatedCamera(*this, Hash(name), static_cast<uint32_t>(view));
    }
    m_pCamera->UpdatePosition(GetPositionForModels(), GetRotationForModels(), false);
    m_pRenderComponent->UpdateAnimatingCamera(m_pCamera);
}

// m_uIndex is the slot to be written next, which holds the oldest sample once the ring has filled.
void Racer::RecordRotationalVelocity()
{
    RacerStabilisationData& ring = *m_pStabilisationData;
    ring.m_avSamples[ring.m_uIndex] = m_vRotationalVelocity;
    ring.m_uIndex = (ring.m_uIndex + 1) % kStabilisationSamples;
}

// Posts the respot message but also gives the racer a finite pose and velocity straight away,
// because the rest of this step goes on to use them.
void Racer::RespotInvalidPhysics()
{
    PostToSelf(MSG_RESPOT);
    // The fallback used when no respot point is found. Racers are parked 1024 apart by id, so
    // several of them do not end up inside each other: id 3 goes to x = 3072.
    KoVector3 position(1024.0f * static_cast<float>(m_uRacerID), kParkedDepth, 0.0f);
    KoVector3 direction(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    float targetSpeed = 0.0f;
    bool found = false;
    if (m_pControl != nullptr &&
        m_pControl->m_RacingLineTracker.GetRespotPosition(&position, &direction, &up, &targetSpeed)) {
        // Racers sent to the same point are stacked along its up direction, five units for each
        // id, so id 2 starts 10 above it.
        position += up * (5.0f * static_cast<float>(m_uRacerID));
        found = true;
    }
    SetPosition(position);
    m_qRotation = KoQuaternionConstants::g_IDENTITY;
    // The pose was written directly, so the world matrix must be marked for rebuilding.
    m_bWorldTransformDirty = true;
    // Without a respot point both factors are still zero, and the racer starts at rest.
    SetLinearVelocityOrRest(direction * targetSpeed);
    m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_pVehicle->m_vDebugOldRacerPosition = KoVector3(0.0f, 0.0f, 0.0f);
    m_fSpeed = 0.0f;
    m_fSpeedMPH = 0.0f;
    // If no point was found, the camera goes to the origin and does not follow the racer to its
    // parking place.
    RacerRaceServices::Get().ResetRacerCamera(*this, found ? position : KoVector3(0.0f, 0.0f, 0.0f));
}

// Derives speed and acceleration from the solved velocity. Apart from the miles per hour, the
// values are in metres a step: 50 m/s with a step of 0.02 s gives a speed of 1.
void Racer::UpdateKinematics()
{
    Vehicle& v = *m_pVehicle;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    const KoVector3 step = m_vLinearVelocity * dt;
    // Must run before the axes are read, as they come from the travel transform.
    v.CalcCoreTransforms();
    m_fOldSpeed = m_fSpeed;
    const KoVector3 right = v.m_mTravelTransform.GetRowX().AsKoVector3();
    const KoVector3 up = v.m_mTravelTransform.GetRowY().AsKoVector3();
    // The part along the up axis is taken out, so falling or bouncing does not count as speed.
    m_vTravelVelocity = step - up * step.DotProduct(up);
    m_fSpeed = m_vTravelVelocity.GetLength();
    // Speed is signed: motion against the travel direction makes it negative.
    if (m_vTravelVelocity.DotProduct(m_vTravelDirection) < 0.0f)
        m_fSpeed = -m_fSpeed;
    m_fSpeedMPH = m_fSpeed / dt * kMphPerMetrePerSecond;
    m_vAcceleration = step - m_vOldLinearVelocity;
    m_vLocalAcceleration = KoVector3(m_vAcceleration.DotProduct(right).v, m_vAcceleration.DotProduct(up).v,
                                     m_vAcceleration.DotProduct(m_vTravelDirection).v);
    // Must come before the old velocity is overwritten, because it compares this step with that
    // value.
    UpdateSpeedChangeHistory(step);
    m_vOldLinearVelocity = step;
    v.CalcTransformsForModels(m_vPositionForModels, m_qRotationForModels);
}

void Racer::UpdateSpeedChangeHistory(const KoVector3& step)
{
    // The change of speed in miles per hour over the step, as a fraction of
    // half a mile per hour per step, newest first.
    const float change = (step.GetLength() - m_vOldLinearVelocity.GetLength()).v / GameTime::ms_fLogicTime.v *
                         kMphPerMetrePerSecond / 0.5f;
    // Runs from the oldest entry down, so each value is moved before its place is overwritten.
    for (uint32_t i = kSpeedChangeHistory - 1; i > 0; --i)
        dvs[i] = dvs[i - 1];
    dvs[0] = std::clamp(change, -1.0f, 1.0f);
    // Must not exceed kSpeedChangeHistory, or the sum would read past the entries kept. At 50
    // steps a second it covers one second.
    constexpr uint32_t kAveraged = 50;
    KoFloatInVec sum = 0.0f;
    for (uint32_t i = 0; i < kAveraged; ++i)
        sum += dvs[i];
    // Moves the range from -1..1 to 0..1, so 0.5 means a steady speed. Gaining 0.1 mph on every
    // step gives entries of 0.2 and an average of 0.6.
    m_fCurrentAverageDV = (sum / static_cast<float>(kAveraged) + 1.0f) * 0.5f;
}

// --- the racer-collision time-out --------------------------------------------------

void Racer::SetRacerCollisionsTimeout(float seconds)
{
    RacerProgressServices& progress = RacerProgressServices::Get();
    // King of the hill refuses the call altogether, so even a request for zero does not end a
    // time-out in this mode.
    if (progress.HasMissionRule(RacerProgressServices::MissionRule::KingOfTheHill))
        return;
    // Any positive request becomes two seconds under this rule, longer and shorter ones alike.
    // Zero and below pass through, so the time-out can still be ended.
    if (progress.HasMissionRule(RacerProgressServices::MissionRule::RevengeControl) && seconds > 0.0f)
        seconds = 2.0f;
    if (seconds <= 0.0f) {
        EndRacerCollisionsTimeout();
        return;
    }
    m_fRacerCollisionsTimeout = seconds;
    // The first flash interval: one frame for the ghost effect, which switches every frame, or
    // four frames when the whole racer blinks.
    m_fRacerCollisionsFlash_Timeout =
        m_bRacerCollisionsFlash_UseGhostEffect ? GameTime::ms_fLastFrameTime : 4.0f * GameTime::ms_fLastFrameTime;
}

void Racer::ResetRacerCollisionsTimeout() { EndRacerCollisionsTimeout(); }

// Undoes whatever the flashing left behind, so the racer cannot stay hidden or ghosted, and
// forgets the network pairs. Traffic keeps the pairs of its hull.
void Racer::EndRacerCollisionsTimeout()
{
    m_fRacerCollisionsTimeout = 0.0f;
    m_fRacerCollisionsFlash_Timeout = 0.0f;
    m_bRacerCollisionsFlash_Ghosted = false;
    SetFlag(kVisible, true);
    ResetNetFrameCollidingPairs(kViewerObjectHash);
    if (!m_bIsTraffic)
        ResetNetFrameCollidingPairs(kHullObjectHash);
}

// Goes through the broad phase's pairs, which are based on bounds. It can therefore report an
// overlap a little before the shapes really touch, which makes the time-out wait longer, not
// shorter.
bool Racer::IsOverlappingARacer() const
{
    if (g_pCollisionWorld == nullptr)
        return false;
    for (const EmCollisionPair& pair : g_pCollisionWorld->GetSweepAndPrune().GetPairManager()) {
        const auto* a = static_cast<const EmSAPObject*>(pair.m_pObj1);
        const auto* b = static_cast<const EmSAPObject*>(pair.m_pObj2);
        // The broad phase can hold other kinds of object, so the type is checked before the
        // downcast.
        if (a == nullptr || b == nullptr || !a->HasSAPType(EmSAPObject::kSAPCollisionObject) ||
            !b->HasSAPType(EmSAPObject::kSAPCollisionObject))
            continue;
        const auto* oa = static_cast<const EmCollisionObject*>(a);
        const auto* ob = static_cast<const EmCollisionObject*>(b);
        // Picks the object on the far side of the pair, whichever way round it is stored. A pair
        // made of two of this racer's own objects is dropped by the test that follows.
        const EmCollisionObject* other = oa->m_pBody == this ? ob : ob->m_pBody == this ? oa : nullptr;
        if (other != nullptr && other->m_pBody != this && (other->GetPhysObjectType() & 0x2) != 0)
            return true;
    }
    return false;
}

void Racer::UpdateRacerCollisionsTimeout()
{
    const float dt = GameTime::ms_fLastFrameTime;
    m_fShunterPushTimer = std::max(0.0f, m_fShunterPushTimer - dt);
    // Either timer keeps this running. After the time-out itself has run out, the flash timer may
    // still have to bring the racer back into view.
    if (m_fRacerCollisionsTimeout > 0.0f || m_fRacerCollisionsFlash_Timeout > 0.0f) {
        // The time-out waits while the racer still overlaps another, so it
        // never ends inside one.
        if (m_fRacerCollisionsTimeout > 0.0f && !IsOverlappingARacer())
            m_fRacerCollisionsTimeout -= dt;
        m_fRacerCollisionsFlash_Timeout -= dt;
        const bool visiblePhase =
            m_bRacerCollisionsFlash_UseGhostEffect ? !m_bRacerCollisionsFlash_Ghosted : GetFlag(kVisible);
        // The end waits for a visible phase. If the time runs out while the racer is hidden, the
        // next flash shows it and a later call ends the time-out. With frames of 0.02 s, the
        // blinking changes every 0.08 s.
        if (m_fRacerCollisionsTimeout <= 0.0f && visiblePhase) {
            EndRacerCollisionsTimeout();
        } else if (m_fRacerCollisionsFlash_Timeout <= 0.0f) {
            if (m_bRacerCollisionsFlash_UseGhostEffect) {
                m_fRacerCollisionsFlash_Timeout = dt;
                m_bRacerCollisionsFlash_Ghosted = !m_bRacerCollisionsFlash_Ghosted;
            } else {
                m_fRacerCollisionsFlash_Timeout = 4.0f * dt;
                SetFlag(kVisible, !GetFlag(kVisible));
            }
        }
    }
    m_fTimeSinceRacerCollision += dt;
}

// --- the jump assist -----------------------------------------------------------------

void Racer::UpdateSpecialJumps()
{
    // There are two modes: while a jump is being assisted, the code below only watches for a
    // reason to stop; otherwise it looks for a jump start on the current racing line.
    if (!ms_bJumpAssistEnabled || m_pVehicle == nullptr)
        return;
    const float speed = m_vLinearVelocity.GetLength().v; // metres per second
    if (m_pSpecialJump != nullptr && m_pSpecialJump->m_pLinkedTrackMarker.get() != nullptr) {
        m_uTriggerFlags |= kTriggerSpecialJump;
        m_fSpecialJumpTimeout -= GameTime::ms_fLastFrameTime;
        const KoVector3 target = m_pSpecialJump->m_pLinkedTrackMarker.get()->m_vPos.Get();
        const KoVector3 toTarget = target - m_vPosition;
        const KoVector3 flat = Horizontal(m_vLinearVelocity);
        const float flatSpeed = flat.GetLength().v;
        const float flatDistance = Horizontal(toTarget).GetLength().v;
        const char* reason = nullptr;
        // The ground is ignored until the timeout has passed, because a racer that has just
        // triggered the jump may still be on the ramp.
        if (m_fSpecialJumpTimeout < 0.0f && m_pVehicle->m_bOnGround) {
            reason = "OnGround == true";
        } else if (speed < 0.85f * m_fSpecialJumpStartSpeed) {
            reason = "Speed dropped";
        } else {
            // The time needed to cover the flat distance at the present flat speed. With no flat
            // speed the racer never arrives, which the largest float stands for.
            const float t = flatSpeed > 0.0f ? flatDistance / flatSpeed : std::numeric_limits<float>::max();
            // Converts gravity from per step to per second: a stored -0.004 becomes -10.
            const float g = kGravityPerSecondSquared * m_vMyGravity.y;
            // The height of the free flight above the target. With 60 m to go at 30 m/s, t is 2 s;
            // rising at 12 m/s under a gravity of -10 adds 24 - 20 = 4 m to the present height.
            const float height = m_vPosition.y + m_vLinearVelocity.y * t + 0.5f * g * t * t;
            // Assistance ends when the racer would clear the target unaided, and also when the
            // target lies at a steeper angle than the flight path or is already behind.
            if (height > target.y)
                reason = "Can land safely";
            else if (std::atan2(toTarget.y, flatDistance) > std::atan2(m_vLinearVelocity.y, flatSpeed))
                reason = "Angle too low to reach target";
            else if (flat.DotProduct(Horizontal(toTarget)) < 0.0f)
                reason = "Missed target";
        }
        if (reason != nullptr) {
            // The marker and the trigger flag are cleared together, since the flag is set again on
            // each step for as long as a marker is held.
            m_pSpecialJump = nullptr;
            m_uTriggerFlags &= ~kTriggerSpecialJump;
            AddHistoryEvent(reason, m_vPosition, kJumpHistoryColour, 0.0f);
        }
        return;
    }
    const NavRacingLineLocation* location =
        m_pControl != nullptr ? m_pControl->m_RacingLineTracker.GetBestValidLocation() : nullptr;
    // A link that points against the travel direction means the racer is going the wrong way, and
    // no jump is started.
    if (location == nullptr || location->m_pLink == nullptr ||
        location->m_pLink->m_vFromToNormal.Get().DotProduct(m_vTravelDirection) < 0.0f)
        return;
    const Viff::NavData::NavWaypoint* from = location->m_pLink->m_pFrom.get();
    if (from == nullptr)
        return;
    const float threshold = m_pVehicle->GetMaxSpeedMps();
    for (uint32_t i = 0; i < from->m_uiTrackMarkers; ++i) {
        NavTrackMarker* marker = from->m_apTrackMarkers.get()[i].get();
        if (marker == nullptr || marker->m_eType != NavTrackMarker::JUMP_START)
            continue;
        // Sent for each jump start marker, including those marked as not assisted below, and
        // filled in only if Send returns a message.
        if (Message* msg = MessageManager::Send(MSG_RACER_JUMP_ENCOUNTERED, nullptr, this, 0, 0); msg != nullptr)
            static_cast<Message_JumpEncountered*>(msg)->m_pNavTrackMarkerJump = marker;
        if ((marker->m_uiFlags & 0x1) != 0) {
            DebugTTYPrint(tty::kGame, "Non-assisted jump - %d\n", static_cast<int>(GameTime::ms_uiLogicFrameCount));
            continue;
        }
        const float fraction = marker->m_fJumpSpeedPercentage != 0.0f ? marker->m_fJumpSpeedPercentage
                                                                      : kDefaultJumpSpeedFraction;
        char line[96];
        // The racer must be faster than a share of its top speed. With a maximum of 50 m/s and the
        // default of 0.65, that is anything above 32.5 m/s.
        const bool assisted = speed > threshold * fraction;
        std::snprintf(line, sizeof line, "%s - Start %3.3f, Max %3.3f, Threshold %3.3f", assisted ? "OK" : "FAILED",
                      static_cast<double>(speed), static_cast<double>(threshold),
                      static_cast<double>(threshold * fraction));
        AddHistoryEvent(line, m_vPosition, kJumpHistoryColour, 0.0f);
        if (assisted) {
            // The loop carries on, so with several suitable markers the last one is kept. The
            // start speed is stored because the assist gives up below 85 percent of it: a start at
            // 40 m/s ends below 34.
            m_pSpecialJump = marker;
            m_fSpecialJumpTimeout = 1.0f;
            m_fSpecialJumpStartSpeed = speed;
        }
    }
}

// Resizes the racer's hull box from the extents in its set-up, not from the present ones, so
// repeated calls do not add up and a factor of 1 restores the original size. Nothing changes
// unless both the shape and its set-up are boxes.
void Racer::SetHullScale(float factor)
{
    EmCollisionObject* hull = FindEmCollisionObjectByNameHash(kHullObjectHash);
    if (hull == nullptr || hull->m_pShape == nullptr || hull->m_pShape->GetType() != eBOX_TYPE ||
        hull->m_pSetupObj == nullptr)
        return;
    const EmCollisionShapeSetup* box = hull->m_pSetupObj->GetNextEmCollisionShapeSetup(nullptr);
    if (box == nullptr || box->m_eShapeType != eBOX_TYPE)
        return;
    const KoVector3 half = box->m_vExtents * KoFloatInVec(factor);
    static_cast<EmCollShapeBox*>(hull->m_pShape)->m_vHalfExtents = half;
    // The set-up's body scale sits in the local transform and applies to the
    // offset as to the extents.
    const float bodyScale = std::sqrt(hull->m_mLocalTransform.GetRowX().AsKoVector3().GetLengthSquared().v);
    // The centre rises by as much as the half height grows, so the underside stays put. With a
    // half height of 0.5 and a factor of 2 it rises by 0.5, and the base is still 0.5 below the
    // original offset.
    const KoVector3 centre =
        (box->m_vOffset + KoVector3(0.0f, half.y - box->m_vExtents.y, 0.0f)) * KoFloatInVec(bodyScale);
    hull->m_mLocalTransform.SetRowW(KoVector4(centre.x, centre.y, centre.z, 1.0f));
    // Moving the box must not move the point the racer turns about.
    KoVector3 massCentre;
    if (ShouldMoveCOM(&massCentre) && !hull->m_pShape->IsCOMOverridden())
        hull->m_pShape->m_vLocalCOM = massCentre.MatrixMultiply(hull->m_mLocalTransform.GetInverse());
    // Comes last, so that the world transform takes in the new local one.
    hull->SetWorldTransform(GetEmCollisionObjectWorldTransform(*hull), true);
}
