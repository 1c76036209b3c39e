/*
 * Runs a special move in which a passenger throws bombs from a blimp while the owner's kart rides
 * rails. Animation callbacks drive the opening: the start of state 0 launches the blimp near the
 * leading racer, and its end puts the passenger aboard and hands the owner's view to the item
 * camera. From then on the blimp's post-physics callback does the work, reading input, aiming,
 * stepping the passenger's states and throwing. m_KriboInBlimpState links the parts: the outro
 * state stops steering and throwing, lets the phase end and, once its clip is over, returns the
 * view. m_pBlimp can become null at any deactivation, so code that uses it tests it first or runs
 * under a caller that has.
 */
#include "specialmoves/ranged/Revenge_BoostSteal.h"

#include <algorithm>
#include <cmath>

#include "camera/BKTCameraManager.h"
#include "camera/cameras/ItemCamera.h"
#include "camera/KoCameraManager.h"
#include "engine/debug/KoDebugPrims.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "framework/determinism/AmmoLaunchData.h"
#include "items/Item.h"
#include "items/gadgets/LeadingRacer.h"
#include "items/gadgets/RacerGadgets.h"
#include "objects/BKTDynamicObject.h"
#include "race/handler/RaceHandler.h"
#include "race/RaceTypes.h"
#include "racer/Racer.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/RacerSetup.h"
#include "specialmoves/RevengeManager.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kBoostStealInvulnerability = 32;
constexpr int32_t kAIThrowChance = 10;        // about one throw in ten steps
constexpr uint32_t kReadyLoops = 0x7FFFFFFF; // loops for ever
constexpr uint32_t kPlayOnce = 0;            // the other clips play through once
constexpr float kOutroLead = 4.0f;           // seconds before the racer's absolute cap
// Added to the blimp's own movement per step. With the blimp moving 1.0 forward and the aim
// straight back, the bomb moves 1.0 - 1.3 = -0.3 along the blimp's axis, so it still travels
// backwards.
constexpr float kBombSpeed = 1.3f;           // metres a logic step, backwards
constexpr float kBombDrop = -0.35f;          // metres a logic step along the blimp's up
constexpr float kRailsAccelMul = 0.25f;
constexpr float kMinDirectionSq = 1e-7f;
constexpr float kFloatEpsilon = 1.1920929e-7f;
constexpr uint32_t kAllViews = 0xFFFFFFFFu;
constexpr uint32_t kPassengerOverride = 0x1; // the passenger model places itself in the blimp
// The view of the blimp: above it and looking back along it.
constexpr float sfHeightOffset = 3.9f;
constexpr float sfDistanceOffset = -0.55f;
constexpr float sfTargetHeightOffset = -0.4f;

// Drops the w component. Rows 0 to 2 are the axes, with the blimp's up in row 1 and its length in
// row 2; any other index gives the translation row.
KoVector3 Row(const KoMatrix44& m, int row)
{
    const KoVector4 r = row == 0 ? m.GetRowX() : row == 1 ? m.GetRowY() : row == 2 ? m.GetRowZ() : m.GetRowW();
    return KoVector3(r.x, r.y, r.z);
}

} // namespace

// The move owns this camera. Deleting null does nothing, so a move that was destroyed before
// Create needs no test.
Revenge_BoostSteal::~Revenge_BoostSteal() { delete m_pItemCamera; }

void Revenge_BoostSteal::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    SetBombBranch(KoRenderInstance::VOT_ALWAYS_OFF);
    // A repeated Create keeps the existing camera; allocating again would leak the first one.
    if (m_pItemCamera == nullptr)
        m_pItemCamera = new ItemCamera();
    m_pOldCamera = nullptr;
    m_pKriboInBlimp = nullptr;
    m_pBlimp = nullptr;
    m_bLaunchedBlimp = false;
    m_uiInvulnFlag = kBoostStealInvulnerability;
}

// Changes the owner's vehicle model, not the move, and does nothing when the racer, its render
// component or the model is absent. The branch is off from Create, automatic during the active
// phase and off again in OnEndRevenge.
void Revenge_BoostSteal::SetBombBranch(uint32_t visibility) const
{
    const RacerRenderComponent* render = m_pParentRacer != nullptr ? m_pParentRacer->m_pRenderComponent : nullptr;
    BKTDynamicObject* model = render != nullptr ? render->FindObject(RacerRenderComponent::kVehicleModel, 0) : nullptr;
    if (model != nullptr)
        model->SetBranchVisibility(kBombBranch, static_cast<KoRenderInstance::VisibilityOverideTypes>(visibility), true);
}

// False without a passenger model, so the waits on a clip's end fall through instead of holding
// the move for ever.
bool Revenge_BoostSteal::PassengerAnimating() const
{
    return m_pKriboInBlimp != nullptr && m_pKriboInBlimp->IsAnimating();
}

void Revenge_BoostSteal::OnMsg(Message* message)
{
    // A bomb that strikes a racer is confirmed to the thrower by the racer
    // hit; the move counts it as its own hit while the bombs fall, through
    // the active phase and the ending.
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || message->m_eType != MSG_HIT_SUCCESS ||
        (manager->m_eRevengeMode != kRevengePlaying && manager->m_eRevengeMode != kRevengeEnding))
        return;
    auto* hit = static_cast<Racer*>(message->m_pFrom);
    // Traffic and the thrower are left out, so a bomb that strikes its own racer does not count as
    // a hit.
    if (hit != nullptr && !hit->m_bIsTraffic && hit != m_pParentRacer)
        MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, hit, 0, 1);
}

// Makes two draws from RandGame on each call, steering first and then the throw, whether or not a
// throw results. Changing the number or order of draws would shift the values that later users of
// the generator receive.
void Revenge_BoostSteal::GetAIInput(RevengeInput* input) const
{
    if (input == nullptr)
        return;
    *input = RevengeInput{};
    // Maps the random number onto -1 to 1: 0.25 gives 2 * 0.25 - 1 = -0.5, a half turn of the
    // stick to one side.
    input->fLR = 2.0f * RandGame.getRandMT_float() - 1.0f;
    // The cast can make the number negative, but the remainder of a multiple of ten is zero for
    // either sign, so the chance stays about one in ten.
    if (static_cast<int32_t>(RandGame.getRandMT_uint32_t()) % kAIThrowChance == 0) {
        input->bBtnDn = true;
        input->bBtnPressed = true;
    }
}

void Revenge_BoostSteal::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    Racer& owner = *m_pParentRacer;
    if (RacerRenderComponent* render = owner.m_pRenderComponent; render != nullptr) {
        if (BKTDynamicObject* view = render->FindObject(RacerRenderComponent::kRevengeModel, 2); view != nullptr) {
            // Seen from the owner's view only.
            const uint32_t number = BKTCameraManager::GetViewNumberFromRacer(&owner);
            // A set bit hides the model in that view. For view 1 the mask is ~(1 << 1) =
            // 0xFFFFFFFD, which leaves only bit 1 clear. Without a valid view the model is hidden
            // everywhere, and the range test also keeps the shift within the mask.
            view->m_uiDisabledInView = number < KoCameraManager::kMaxViews ? ~(1u << number) : kAllViews;
            render->EnableObject(RacerRenderComponent::kRevengeModel, 2);
        }
    }
    // The state of the last run is cleared here, before the animation callbacks launch the blimp
    // and set the flags again. m_bLaunchedBlimp must be false by then, or AnimationStateChanged
    // would skip the launch.
    m_fvTimer = KoFloatInVec(0.0f);
    m_bKickedOffKribo = false;
    m_bLaunchedBlimp = false;
    m_vKriboPosition = KoVector3(0.0f, 0.0f, 0.0f);
    m_fKriboPosInBlimp = 0.0f;
    m_pBlimp = nullptr;
    m_KriboInBlimpState = kKriboNotInBlimp;
    m_bBombThrown = false;
    m_fKriboBombAngle = 0.0f;
    m_qKriboRot = KoQuaternionConstants::g_IDENTITY;
}

// Only state 0 matters. Its start launches the blimp, once for each cut-scene, and its end moves
// the passenger across, so the blimp has the length of that clip to get under way.
void Revenge_BoostSteal::AnimationStateChanged(uint32_t state, bool started)
{
    if (state != 0)
        return;
    if (started) {
        if (m_pKriboInBlimp != nullptr)
            m_pKriboInBlimp->Disable();
        if (!m_bLaunchedBlimp)
            LaunchBlimp();
    } else {
        KickOffKriboInBlimp();
    }
}

// Chooses the start point, launches the blimp and then overrides speed, heading and rotation on
// the item. If no item is returned, m_bLaunchedBlimp stays false and the camera is not set up.
void Revenge_BoostSteal::LaunchBlimp()
{
    Racer& owner = *m_pParentRacer;
    Racer* leader = GetLeadingRacerThatIsntYou(&owner);
    NavRacingLineTracker* leaderTracker = leader != nullptr ? leader->GetRacingLineTracker() : nullptr;
    const Viff::NavData::NavRacingLineSeg* seg = leaderTracker != nullptr ? leaderTracker->GetNextSeg() : nullptr;
    const Viff::NavData::NavWaypoint* waypoint =
        seg != nullptr && seg->m_pLink.get() != nullptr ? seg->m_pLink->m_pFrom.get() : nullptr;
    // Falls back in steps: the waypoint at the start of the leader's next racing line segment,
    // then the leader's own position, then the owner's, as when there is no other racer to lead.
    const KoVector3 target = waypoint != nullptr ? waypoint->m_vPos.Get()
                             : leader != nullptr ? leader->m_vPosition
                                                 : owner.m_vPosition;

    AmmoLaunchData record;
    RacerGadgets::GetAmmoLaunchData(owner, kBlimpAmmo, AmmoLaunchData::kNoTarget, kAmmoAttachFront,
                                    kAmmoFireForwardGround, record);
    record.vLaunchPosition = target;
    // The camera's up, once it has one; a camera not yet placed has none,
    // and the blimp takes the road's up where it starts instead.
    const KoVector3 cameraUp = m_pItemCamera != nullptr ? m_pItemCamera->m_vUp : KoVector3(0.0f, 0.0f, 0.0f);
    // The squared length is tested because a zero up vector gives no direction. The last resort is
    // the world's up.
    record.vLaunchUpVector = cameraUp.GetLengthSquared().v > kMinDirectionSq ? cameraUp
                             : waypoint != nullptr                             ? waypoint->m_vUp.Get()
                                                                               : KoVector3(0.0f, 1.0f, 0.0f);
    record.bFaceTravelDirection = true;
    record.bForceToGround = true;
    m_pBlimp = RacerGadgets::LaunchWeapon(owner, record, 0.0f, false, true);
    if (m_pBlimp == nullptr)
        return;
    Item& blimp = *m_pBlimp;
    blimp.Set(Item::kCallRevengePostPhysicsUpdate, true);
    blimp.m_fSpeed = owner.m_fSpeed;
    // The extra 0.1 keeps the blimp's limit above the kart's rails limit, which OnBeginRevenge
    // computes from the same product. A product of 1.5 gives the blimp 1.6.
    blimp.m_fMaxSpeed = KoFloatInVec(GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v + 0.1f);
    blimp.m_vLinearVelocity = owner.m_vTravelDirection;
    if (blimp.m_pNavTracker != nullptr)
        blimp.m_pNavTracker->PickRandomSafeRacingLine(target, 0, 0.0f, 0.0f, nullptr);
    if (waypoint != nullptr) {
        const KoVector3 up = waypoint->m_vUp.Get();
        const KoVector3 dir = waypoint->m_vDir.Get();
        // Builds a square basis from the waypoint, keeping its up and levelling its direction.
        // With up (0, 1, 0) and direction (0, 0.6, 0.8), side becomes (1, 0, 0) and side x up
        // gives (0, 0, 1), so the slope in the direction is dropped.
        const KoVector3 side = up.CrossProduct(dir).GetNormalised();
        blimp.m_qRotation.Ctor(KoMatrix33(side, up, side.CrossProduct(up).GetNormalised()));
    } else {
        blimp.m_qRotation = owner.m_qRotation;
    }
    // The rotation was written directly, so the cached world transform has to be marked stale
    // before the aiming code reads its rows.
    blimp.m_bWorldTransformDirty = true;
    blimp.SetCollidableUniqueID(record.uItemCounter, static_cast<uint16_t>(owner.m_uRacerID));
    // Hidden from the owner during the cut-scene; OnEndCutscene clears the flag.
    blimp.Set(Item::kDontRenderForLaunchingRacer, true);
    if (m_pItemCamera != nullptr)
        m_pItemCamera->SetUpCamera(nullptr, &blimp);
    m_bLaunchedBlimp = true;
}

// Hides the kart's passenger and shows the one in the blimp, so that the two are not seen
// together. OnBeginEnding undoes the kart's side of this.
void Revenge_BoostSteal::KickOffKriboInBlimp()
{
    Racer& owner = *m_pParentRacer;
    if (RacerRenderComponent* render = owner.m_pRenderComponent; render != nullptr) {
        render->DisableObject(RacerRenderComponent::kPassengerModel, 0);
        if (RacerRenderComponent::AdditionalAnimControls* controls = render->GetRevengeAnimControls())
            controls->m_uiOverrideFlags |= kPassengerOverride;
    }
    SetAnimState(2);
    if (m_pKriboInBlimp != nullptr) {
        m_pKriboInBlimp->Enable();
        m_pKriboInBlimp->PlayAnimation(kAnimArrive, 1.0f, 0.0f, kPlayOnce, 0.0f);
        // Set only when there is a model. Without one the state stays at kKriboNotInBlimp, in
        // which button presses do nothing.
        m_KriboInBlimpState = kKriboArriving;
    }
    const uint32_t view = BKTCameraManager::GetViewNumberFromRacer(&owner);
    // The view number is tested against the views in use, so an owner without a view of its own
    // leaves the cameras alone.
    if (view < KoCameraManager::ms_uNumViews && m_pItemCamera != nullptr) {
        m_pItemCamera->SetCameraPositions(sfHeightOffset, sfDistanceOffset, sfTargetHeightOffset,
                                          ItemCamera::eFaceBackwards);
        KoCameraManager::SetCamera(m_pItemCamera, view);
    }
    // Tells OnBeginRevenge that the passenger is already aboard, so that it does not hide the
    // model again.
    m_bKickedOffKribo = true;
}

void Revenge_BoostSteal::OnEndCutscene()
{
    // Only the cut-scene's own model: asked for a model it lacks, the
    // render component would switch every special-move model off, the
    // passenger with them.
    if (RacerRenderComponent* render = m_pParentRacer->m_pRenderComponent;
        render != nullptr && render->FindObject(RacerRenderComponent::kRevengeModel, 2) != nullptr)
        render->DisableObject(RacerRenderComponent::kRevengeModel, 2);
    if (m_pBlimp != nullptr)
        m_pBlimp->Set(Item::kDontRenderForLaunchingRacer, false);
}

void Revenge_BoostSteal::OnBeginRevenge()
{
    Racer& owner = *m_pParentRacer;
    m_uiPromtFlags = 1;
    SetBombBranch(KoRenderInstance::VOT_AUTO);
    owner.m_bForcePassVisibilityTest = true;
    Revenge_Base::OnBeginRevenge();
    LaunchDefaultRevengeBoost();
    if (const RacerRenderComponent* render = owner.m_pRenderComponent; render != nullptr) {
        m_pKriboInBlimp = render->FindObject(RacerRenderComponent::kRevengeModel, 0);
        // The end of the opening clip may come before or after this call. Hiding the model
        // regardless would blank a passenger who is already arriving.
        if (m_pKriboInBlimp != nullptr && !m_bKickedOffKribo)
            m_pKriboInBlimp->Disable();
    }
    if (Vehicle* vehicle = owner.m_pVehicle; vehicle != nullptr) {
        vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        vehicle->m_fRailsOffset = 0.0f;
        // The rails acceleration is cut to a quarter here and put back to 1 in OnEndRevenge.
        vehicle->m_RailsAccelMul = KoFloatInVec(kRailsAccelMul);
        vehicle->m_RailsMaxSpeed = KoFloatInVec(GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v);
    }
}

// Needs a blimp; the callers have tested m_pBlimp. The up row is normalised because the rotation
// needs a unit axis.
KoQuaternion Revenge_BoostSteal::AimedRotation() const
{
    KoQuaternion q;
    q.CreateRotation(Row(m_pBlimp->GetWorldTransform(), 1).GetNormalised(), m_fKriboBombAngle);
    q *= m_pBlimp->m_qRotation;
    return q;
}

// The step of the active move, run after the blimp has moved so that hand, passenger and aim use
// its new transform. The order is steering, hand position, states, fire direction and button. A
// throw made in the state step therefore uses the fire direction worked out in the step before.
void Revenge_BoostSteal::RevengeItemPostPhysicsUpdate(Item* item)
{
    if (item == nullptr || item != m_pBlimp)
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    // Positive input lowers the angle. From 0.3 radians, full negative input over a 0.0167 second
    // frame adds 0.167, and the clamp brings 0.467 back to 0.349. The outro ignores steering so
    // that the passenger stays centred.
    if (m_KriboInBlimpState != kKriboOutro && input.fLR != 0.0f)
        m_fKriboBombAngle = std::clamp(m_fKriboBombAngle - ms_KriboSteerSpeed * input.fLR * GameTime::GetFrameTime(),
                                       -ms_MaxLaunchAngle, ms_MaxLaunchAngle);

    const KoMatrix44& blimp = m_pBlimp->GetWorldTransform();
    const KoVector3 up = Row(blimp, 1);
    const KoMatrix44* hand = nullptr;
    if (m_pKriboInBlimp != nullptr) {
        // The bomb's own branch is preferred and the right hand stands in for it, so bombs leave
        // from where the model shows them.
        hand = m_pKriboInBlimp->GetWorldMatrixPtrByName(kBombBranch);
        if (hand == nullptr)
            hand = m_pKriboInBlimp->GetWorldMatrixPtrByName(kHandBranch);
    }
    if (hand != nullptr) {
        m_vKriboPosition = Row(*hand, 3);
    } else {
        // No throwing hand: from the owner's view camera under the blimp's
        // up, else from the blimp itself.
        const uint32_t view = BKTCameraManager::GetViewNumberFromRacer(m_pParentRacer);
        const KoCamera* camera =
            view < KoCameraManager::kMaxViews ? KoCameraManager::GetCurrentCamera(static_cast<int32_t>(view)) : nullptr;
        m_vKriboPosition = camera != nullptr ? camera->m_Position - up : m_pBlimp->m_vPosition;
    }
    KriboInBlimpUpdateStates();
    // The state step can launch a bomb, and LaunchedWeaponHasBeenDeactivated can clear m_pBlimp.
    // The matrix used below belongs to that item, so the member is tested again.
    if (m_pBlimp == nullptr)
        return;

    KoQuaternion turn;
    turn.CreateRotation(up.GetNormalised(), m_fKriboBombAngle);
    // Row 2 is negated to face back along the blimp before the aim angle turns it. At angle zero
    // the bombs go straight behind.
    const KoVector3 fire = (Row(blimp, 2) * -1.0f).MatrixMultiply(turn.GetAsMatrix33());
    m_vFireDirection = fire.GetLengthSquared().v > kMinDirectionSq ? fire.GetNormalised() : fire;

    // Accepted only in the ready state, so a press during the arrival, a running throw or the
    // outro is dropped, not kept for later.
    if (input.bBtnPressed && m_KriboInBlimpState == kKriboReady && m_pKriboInBlimp != nullptr) {
        if (!m_bBombThrown)
            m_pKriboInBlimp->PlayAnimation(kAnimThrow, ms_ThrowAnimSpeed, 0.0f, kPlayOnce, 0.0f);
        m_KriboInBlimpState = kKriboThrowing;
    }
}

// Two separate limits. The first applies with less than 1.5 + 2.3 = 3.8 seconds left, enough for
// the outro and the return to the kart. The second applies 4 seconds before the absolute cap, so a
// cap of 20 gives an outro after 16.
bool Revenge_BoostSteal::OutroDue()
{
    const RevengeManager* manager = GetManager();
    if (manager == nullptr)
        return false;
    const float remaining = manager->m_fvRevengeDuration.v - manager->m_fvRevengeTimer.v;
    // Calls the base version on purpose. This class's own RestrictEnding is true while the endless
    // ready clip plays, so asking it here would keep the outro from ever starting on this test.
    if (remaining < ms_BackToCarTime + ms_KriboInBlimpOutroTime && !Revenge_Base::RestrictEnding())
        return true;
    const RacerSetup* setup = m_pParentRacer->GetRacerSetup();
    return RaceHandler::GetGameType() != kGameType_Mission && setup != nullptr &&
           manager->m_fvInternalRevengeTimer.v > setup->m_RevengeParams.fvRevengeTimeAbsoluteMax.v - kOutroLead;
}

void Revenge_BoostSteal::KriboInBlimpUpdateStates()
{
    // A ready passenger leaves at once, since its loop never finishes, while an arrival or throw
    // clip is allowed to play out. The state test keeps the outro clip from being restarted on
    // each step.
    if (OutroDue() && m_KriboInBlimpState != kKriboOutro &&
        (m_KriboInBlimpState == kKriboReady || !PassengerAnimating())) {
        m_fKriboBombAngle = 0.0f;
        if (m_pKriboInBlimp != nullptr) {
            m_pKriboInBlimp->PlayAnimation(kAnimOutro, 1.0f, 0.0f, kPlayOnce, 0.0f);
            m_KriboInBlimpState = kKriboOutro;
        }
    }
    const KoMatrix44& blimp = m_pBlimp->GetWorldTransform();
    // Taken after the outro has zeroed the angle, so the passenger faces straight along the blimp
    // in that same step.
    m_qKriboRot = AimedRotation();
    if (m_pKriboInBlimp != nullptr)
        m_pKriboInBlimp->UpdatePosition(m_pBlimp->m_vPosition + Row(blimp, 1) * ms_fvKriboInBlimpOffSetUp +
                                            Row(blimp, 2) * ms_fvKriboInBlimpOffSetBack,
                                        m_qKriboRot, false);
    switch (m_KriboInBlimpState) {
    case kKriboReady:
        if (!PassengerAnimating() && m_pKriboInBlimp != nullptr) {
            // The flag is cleared here, once the throw clip is over, and not when the throw
            // starts. Until then it keeps one clip to one bomb.
            m_bBombThrown = false;
            m_pKriboInBlimp->PlayAnimation(kAnimReady, 1.0f, 0.0f, kReadyLoops, 0.0f);
        }
        break;
    case kKriboArriving:
        if (!PassengerAnimating()) {
            if (m_pKriboInBlimp != nullptr)
                m_pKriboInBlimp->PlayAnimation(kAnimReady, 1.0f, 0.0f, kReadyLoops, 0.0f);
            m_KriboInBlimpState = kKriboReady;
        }
        break;
    case kKriboThrowing:
        // The bomb leaves when the clip reaches frame 14, not on the press. The test is for at
        // least that frame because a clip at double speed can step past it.
        if (m_pKriboInBlimp != nullptr && m_pKriboInBlimp->GetAnimFrame() >= ms_ThrowFrame && !m_bBombThrown) {
            ThrowBomb();
            m_bBombThrown = true;
        }
        if (!PassengerAnimating())
            m_KriboInBlimpState = kKriboReady;
        break;
    default:
        break;
    }
}

// Needs a blimp, and reads the hand position and fire direction left by
// RevengeItemPostPhysicsUpdate.
void Revenge_BoostSteal::ThrowBomb()
{
    Racer& owner = *m_pParentRacer;
    const KoVector3 d = m_vFireDirection.GetLengthSquared().v > kFloatEpsilon ? m_vFireDirection.GetNormalised()
                                                                             : KoVector3(0.0f, 0.0f, 0.0f);
    AmmoLaunchData record;
    RacerGadgets::GetAmmoLaunchData(owner, kBombAmmo, AmmoLaunchData::kNoTarget, kAmmoAttachFront,
                                    kAmmoFireBackwardRacer, record);
    // The launch data is filled in for a backward shot, then these flags are cleared so that the
    // velocity and rotation set below decide the path.
    record.bLaunchedBackwards = false;
    record.bFiredBackDownTrack = false;
    record.bForceToGround = false;
    record.bFaceTravelDirection = false;
    record.bSuperLaunch = false;
    const KoVector3 up = Row(m_pBlimp->GetWorldTransform(), 1);
    record.vLaunchPosition = m_vKriboPosition;
    record.vLaunchUpVector = up;
    record.qLaunchRotation = AimedRotation();
    // Refreshed from the linear velocity so that the sum below is in metres a logic step
    // throughout.
    m_pBlimp->m_vScaledLinearVelocity = m_pBlimp->m_vLinearVelocity * GameTime::ms_fLogicTime.v;
    const KoVector3 w = m_pBlimp->m_vScaledLinearVelocity + d * kBombSpeed + up * kBombDrop;
    record.vLinearVelocity = w;
    // The speed must match the vector. With the blimp at rest and a level aim it is sqrt(1.3² +
    // 0.35²), about 1.35.
    record.fLaunchSpeed = w.GetLength();
    if (Item* bomb = RacerGadgets::LaunchWeapon(owner, record, 0.0f, false, true); bomb != nullptr) {
        bomb->SetCollidableUniqueID(record.uItemCounter, static_cast<uint16_t>(owner.m_uRacerID));
        // Thrown from high over the road: it looks further down for the
        // road it settles on than an item dropped at a kart's height.
        bomb->Set(Item::kUseExtraLongGroundCheckRay, true);
    }
}

// Acts only while the item camera still holds the owner's view. Repeated calls are therefore
// harmless, and another camera that has taken the view since is not replaced.
void Revenge_BoostSteal::GiveViewBack()
{
    const uint32_t view = BKTCameraManager::GetViewNumberFromRacer(m_pParentRacer);
    if (view >= KoCameraManager::kMaxViews || m_pItemCamera == nullptr ||
        KoCameraManager::GetCurrentCamera(static_cast<int32_t>(view)) != m_pItemCamera)
        return;
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(m_pParentRacer); camera != nullptr)
        KoCameraManager::SetCamera(camera, view);
}

void Revenge_BoostSteal::UpdateRevenge(const KoFloatInVec&)
{
    if (m_KriboInBlimpState == kKriboOutro && !PassengerAnimating())
        GiveViewBack();
}

// Holds the phase open while a clip plays outside the outro. As the ready clip loops for ever, the
// outro state is what releases it.
bool Revenge_BoostSteal::RestrictEnding()
{
    return Revenge_Base::RestrictEnding() || (m_KriboInBlimpState != kKriboOutro && PassengerAnimating());
}

void Revenge_BoostSteal::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    SetBombBranch(KoRenderInstance::VOT_ALWAYS_OFF);
    Racer& owner = *m_pParentRacer;
    if (Vehicle* vehicle = owner.m_pVehicle; vehicle != nullptr) {
        vehicle->StopRailsMode();
        vehicle->m_RailsAccelMul = KoFloatInVec(1.0f);
        vehicle->m_fvRailsVerticalOffset = KoFloatInVec(0.0f);
    }
    SetBoostAndSurfaceEffects(true);
    if (m_pKriboInBlimp != nullptr)
        m_pKriboInBlimp->Disable();
    Item* blimp = m_pBlimp;
    // Cleared before the blimp is told to expire, so a deactivation reported during that call
    // finds the move already without it.
    m_pBlimp = nullptr;
    if (blimp != nullptr)
        blimp->ChangeUpdateState(Item::kState_Expire, false, false, true);
}

void Revenge_BoostSteal::LaunchedWeaponHasBeenDeactivated(Item* item)
{
    // The pool may hand the blimp to someone else: the move forgets it now.
    if (item == m_pBlimp)
        m_pBlimp = nullptr;
}

void Revenge_BoostSteal::OnBeginEnding()
{
    if (RacerRenderComponent* render = m_pParentRacer->m_pRenderComponent; render != nullptr) {
        // Clears only the bit that KickOffKriboInBlimp set and leaves the other override flags as
        // they are.
        if (RacerRenderComponent::AdditionalAnimControls* controls = render->GetRevengeAnimControls())
            controls->m_uiOverrideFlags &= ~kPassengerOverride;
        render->EnableObject(RacerRenderComponent::kPassengerModel, 0);
    }
}

void Revenge_BoostSteal::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    ResetDefaultRevengeBoost();
    m_pParentRacer->m_bForcePassVisibilityTest = false;
}

void Revenge_BoostSteal::ResetRevenge()
{
    Revenge_Base::ResetRevenge();
    // A reset can come without the normal ending, so the visibility flag and the view are restored
    // here as well.
    m_pParentRacer->m_bForcePassVisibilityTest = false;
    GiveViewBack();
}

void Revenge_BoostSteal::DebugRender()
{
    const KoMatrix44* root = m_pKriboInBlimp != nullptr ? m_pKriboInBlimp->GetWorldMatrixPtrByName(kRootBranch) : nullptr;
    if (root != nullptr)
    {
        const KoVector3 at = Row(*root, 3);
        Debug_DrawSphere3d(at.x, at.y, at.z, 0.2f, 0xFFFFFFFFu);
    }
}
