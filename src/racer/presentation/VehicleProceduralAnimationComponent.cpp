/*
 * Moves the parts of a vehicle model that follow the driving: wheels, suspension arms, propeller,
 * body bank and brake lights. Setup ties the racer's override list to model branches and measures
 * the suspension clips, and must run before the rest. Update then advances roll and turn once per
 * logic step, keeping the old value beside the new, and PrepareForRendering blends the two by t
 * and writes the node matrices. Both walk the same override list and look up what to do in
 * kVpaKinds, so one table row decides how a kind advances and how it draws.
 */
#include "racer/presentation/VehicleProceduralAnimationComponent.h"

#include <algorithm>

#include "engine/debug/KoDebugPrims.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix44.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/RevengeManagerBase.h"
#include "racer/anim/ActiveAnimation.h"
#include "racer/anim/AnimMixer.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/Vehicle.h"

namespace {

using VPA = VehicleProceduralAnimationComponent;

constexpr uint32_t kVpaRootHash = 0x29B7CF34; // "Root"
// Stands for "no clip": SetupAnimatedSuspension gives up when it gets this value.
constexpr uint32_t kVpaNoneHash = 0xD3F77803;
// The suspension clip of each wheel (front-left, rear-left, front-right,
// rear-right).
constexpr uint32_t kVpaSuspensionClips[4] = {0xE5BBFFBA, 0x63FF69F2, 0xE00FCB06, 0x444E57D0};
// How far a frame must pass the extreme found so far before it replaces it, so tiny wobbles in a
// clip do not shift the chosen frame.
constexpr float kVpaCalibrationStep = 0.002f;

// What a kind does: the wheel it advances in the logic step (and whether
// that counts towards the front-left group), the wheel it draws with its
// control flags, and whether it rests while the models have no suspension.
enum class VpaAdvance : uint8_t { None, Wheel, WheelUncounted, SharedFrontLeft };
enum class VpaDraw : uint8_t { None, Wheel, AnimatedSuspension, LinkedWheel, Propeller, BankX, BankZ, Remove };
// Advancing and drawing are separate because several nodes can show one wheel, which must still
// roll only once per step.
struct VpaKind {
    VpaAdvance advance;
    uint8_t advanceWheel;
    VpaDraw draw;
    uint8_t drawWheel;
    // Read only when draw is VpaDraw::Wheel.
    uint16_t flags;
    // Checked only when drawing; Update advances the wheel regardless.
    bool needsSuspension;
};

// These also index kVpaSuspensionClips and the per-wheel arrays in the setup, so they must agree
// with the wheel numbers Setup derives from the override types.
constexpr uint8_t kFL = kWheelFL, kRL = kWheelRL, kFR = kWheelFR, kRR = kWheelRR;
// A counted front-left wheel tells later shared kinds in the list that it has already advanced
// this step; an uncounted one does not.
constexpr VpaKind VpaWheel(uint8_t w, uint16_t flags, bool counted = true, bool suspension = true)
{
    return {counted ? VpaAdvance::Wheel : VpaAdvance::WheelUncounted, w, VpaDraw::Wheel, w, flags, suspension};
}
// For nodes that all copy the front-left wheel's roll and turn, whichever corner they sit at.
constexpr VpaKind VpaShared(uint16_t flags, bool suspension)
{
    return {VpaAdvance::SharedFrontLeft, kFL, VpaDraw::Wheel, kFL, flags, suspension};
}
constexpr VpaKind VpaNothing{VpaAdvance::None, 0, VpaDraw::None, 0, 0, false};
constexpr VpaKind VpaDrawOnly(VpaDraw draw, uint8_t w, bool suspension) { return {VpaAdvance::None, 0, draw, w, 0, suspension}; }

// Indexed directly by the override's eType, so the rows must keep the order of
// ProceduralAnimationOverride_t. Too many rows fail to compile, but a missing one only shifts the
// later kinds and leaves a zeroed row at the end, which does nothing.
constexpr VpaKind kVpaKinds[kNumProceduralAnimationOverrides] = {
    VpaWheel(kFL, 0x0C00), VpaWheel(kRL, 0x0400), VpaWheel(kFR, 0x0C00), VpaWheel(kRR, 0x0400), VpaNothing,
    VpaWheel(kFL, 0x2400, false, false), VpaWheel(kRL, 0x2400, false),
    // Just spin, just spin reversed.
    VpaShared(0x5400, false), VpaShared(0x5400, false), VpaShared(0x5400, false), VpaShared(0x5400, false),
    VpaShared(0x6400, false), VpaShared(0x6400, false), VpaShared(0x6400, false), VpaShared(0x6400, false),
    // Suspension only.
    VpaWheel(kFL, 0x1001), VpaWheel(kFR, 0x1001), VpaWheel(kRL, 0x1000), VpaWheel(kRR, 0x1000),
    // Suspension and spin, and reversed.
    VpaWheel(kFL, 0x1400), VpaWheel(kFR, 0x1400), VpaWheel(kRL, 0x1400), VpaWheel(kRR, 0x1400),
    VpaWheel(kFL, 0x2400), VpaWheel(kFR, 0x2400), VpaWheel(kRL, 0x2400), VpaWheel(kRR, 0x2400),
    // Animated suspension.
    VpaDrawOnly(VpaDraw::AnimatedSuspension, kFL, true), VpaDrawOnly(VpaDraw::AnimatedSuspension, kRL, true),
    VpaDrawOnly(VpaDraw::AnimatedSuspension, kFR, true), VpaDrawOnly(VpaDraw::AnimatedSuspension, kRR, true),
    // Wheels linked to an animated suspension arm: the front ones steer.
    {VpaAdvance::Wheel, kFL, VpaDraw::LinkedWheel, kFL, 0, true}, VpaDrawOnly(VpaDraw::LinkedWheel, kRL, true),
    {VpaAdvance::Wheel, kFR, VpaDraw::LinkedWheel, kFR, 0, true}, VpaDrawOnly(VpaDraw::LinkedWheel, kRR, true),
    // Spin.
    VpaWheel(kFL, 0x0400), VpaWheel(kFR, 0x0400), VpaWheel(kRL, 0x0400), VpaWheel(kRR, 0x0400),
    // Spin and turn, reversed, negative turn; just turn, negative.
    VpaShared(0x5C00, false), VpaShared(0x5C00, false), VpaShared(0x5C00, false), VpaShared(0x5C00, false),
    VpaShared(0x6C00, false), VpaShared(0x6C00, false), VpaShared(0x6C00, false), VpaShared(0x6C00, false),
    VpaShared(0xD400, false), VpaShared(0xD400, false), VpaShared(0xD400, false), VpaShared(0xD400, false),
    VpaShared(0x6800, true), VpaShared(0x6800, true), VpaShared(0x6800, true), VpaShared(0x6800, true),
    VpaShared(0xE000, true), VpaShared(0xE000, true), VpaShared(0xE000, true), VpaShared(0xE000, true),
    // Propeller; rudder, elevator, ailerons and the limbs are not moved here.
    {VpaAdvance::None, 0, VpaDraw::Propeller, 0, 0, false}, VpaNothing, VpaNothing, VpaNothing, VpaNothing,
    VpaNothing,
    // Banks, the avatar kinds (the character's), removing the animation.
    VpaDrawOnly(VpaDraw::BankX, 0, false), VpaDrawOnly(VpaDraw::BankZ, 0, false), VpaDrawOnly(VpaDraw::BankX, 0, false),
    VpaDrawOnly(VpaDraw::BankZ, 0, false), VpaNothing, VpaNothing, VpaDrawOnly(VpaDraw::Remove, 0, true),
};

// Plain blend without wrapping: from 2 to 3 at t 0.25 gives 2.25. The roll angles are left to grow
// past a full turn, so old and new stay close and the blend never runs backwards through a wrap.
float VpaLerp(const KoFloatInVec& t, const KoFloatInVec& from, const KoFloatInVec& to)
{
    return (from + t * (to - from)).v;
}

KoVector3 VpaRow(const KoVector4& v) { return KoVector3(v.x, v.y, v.z); }

KoVector3 VpaTransformPoint(const KoVector3& p, const KoMatrix44& m)
{
    // Points are rows here: the first three rows turn and scale, row W moves. With unit axes and
    // row W (1, 2, 3), the point (1, 0, 0) lands on (2, 2, 3).
    return VpaRow(m.GetRowX()) * KoFloatInVec(p.x) + VpaRow(m.GetRowY()) * KoFloatInVec(p.y) +
           VpaRow(m.GetRowZ()) * KoFloatInVec(p.z) + VpaRow(m.GetRowW());
}

// A direction given in the world, in the frame of `m` (rigid).
KoVector3 VpaIntoFrame(const KoVector3& d, const KoMatrix44& m)
{
    // Dotting with the rows multiplies by the transpose, which undoes the rotation only while the
    // rows are perpendicular and of unit length. Row W is left out because a direction has no
    // position.
    return KoVector3(d.DotProduct(VpaRow(m.GetRowX())).v, d.DotProduct(VpaRow(m.GetRowY())).v,
                     d.DotProduct(VpaRow(m.GetRowZ())).v);
}

void VpaDrawCross(const KoVector3& at, uint32_t colour)
{
    for (const KoVector3& axis : {KoVector3(1.0f, 0.0f, 0.0f), KoVector3(0.0f, 1.0f, 0.0f), KoVector3(0.0f, 0.0f, 1.0f)})
        Debug_DrawLine3D(at - axis, at + axis, colour, colour);
}

} // namespace

VehicleProceduralAnimationComponent::VehicleProceduralAnimationComponent()
{
    // An entry Setup does not resolve keeps kNoBranch, which the wheel drawing skips.
    std::fill(std::begin(m_auOverrideBranch), std::end(m_auOverrideBranch), kNoBranch);
}

void VehicleProceduralAnimationComponent::Setup(BKTDynamicObject* object, void* setupData)
{
    // The cast is unchecked: setupData must point to a SetupData.
    const auto& data = *static_cast<const SetupData*>(setupData);
    m_pDynamicObject = object;
    m_pRacer = data.m_pRacer;
    RacerSetup* setup = m_pRacer != nullptr ? m_pRacer->GetRacerSetup() : nullptr;
    if (setup == nullptr || object == nullptr)
        return;
    const uint32_t count = data.m_bRevengeVehicle ? setup->m_uNumRevengeVehicleProcduralAnimationOverrides
                                                  : setup->m_uNumVehicleProcduralAnimationOverrides;
    // The list is used in place, not copied, so the racer setup must outlive this component.
    m_aOverrideParams = data.m_bRevengeVehicle ? setup->m_aRevengeVehicleProceduralAnimationOverrides
                                               : setup->m_VehicleProceduralAnimationOverrides;
    // Entries past kMaxProceduralAnimationOverrides are ignored, which keeps m_auOverrideBranch in
    // bounds; a missing list counts as empty.
    m_uNumOverrides = m_aOverrideParams != nullptr
                          ? static_cast<uint16_t>(std::min(count, kMaxProceduralAnimationOverrides))
                          : 0;
    VehicleOnWheelsParams& wheels = setup->m_VehicleOnWheelsParams;
    for (uint32_t i = 0; i < m_uNumOverrides; ++i) {
        const RacerProceduralAnimationOverride& o = m_aOverrideParams[i];
        if (object->m_pInstance != nullptr) {
            const uint32_t branch = object->m_pInstance->GetBranchIndex(o.uNodeHash);
            // Clamped before narrowing to 16 bits, so an index too large to fit becomes kNoBranch
            // instead of wrapping round to a real branch.
            m_auOverrideBranch[i] = static_cast<uint16_t>(std::min<uint32_t>(branch, kNoBranch));
        }
        // Nodes without a local procedural matrix are not measured or counted, though their branch
        // index is kept.
        if (object->GetLocalProcMatrixPtrByName(o.uNodeHash) == nullptr)
            continue;
        // The four types must be consecutive in the enum: the distance from the first one is the
        // wheel number.
        if (o.eType >= kFrontLeftAnimatedSuspension && o.eType <= kRearRightAnimatedSuspension) {
            SetupAnimatedSuspension(*setup, o.uNodeHash, o.uLinkedNodeHash, o.eType - kFrontLeftAnimatedSuspension,
                                    o.vOffset);
            ++m_uNumAnimationOverrides;
        } else if (o.eType >= kFrontLeftWheelLinkedToAnimatedSuspension &&
                   o.eType <= kRearRightWheelLinkedToAnimatedSuspension) {
            const uint32_t w = o.eType - kFrontLeftWheelLinkedToAnimatedSuspension;
            // Brings the world matrices up to date before they are read below.
            object->PrepareForRendering(KoFloatInVec(1.0f), 0);
            const KoMatrix44* node = object->GetWorldMatrixPtrByName(o.uNodeHash);
            const KoMatrix44* linked = object->GetWorldMatrixPtrByName(o.uLinkedNodeHash);
            if (node != nullptr && linked != nullptr) {
                wheels.mAttachedWheelMatrix[w] = *node;
                // PrepareLinkedWheelForRendering adds this offset to the linked node's position to
                // find where the wheel goes.
                wheels.vAttachedWheelOffset[w] = node->GetRowW() - linked->GetRowW();
            }
            // A count above zero makes PrepareForRendering refresh the world matrices before it
            // starts on the list.
            ++m_uNumAnimationOverrides;
        }
    }
    m_uNumBrakesLightsOn = m_uNumBrakesLightsOff = 0;
    if (object->m_pInstance == nullptr)
        return;
    const KoRenderTree& tree = *object->m_pInstance->m_pTree;
    // Stopping at kNoBranch keeps the indices within the 16 bits they are stored in. Lights beyond
    // kMaxBrakeLights are left as the model has them.
    for (uint32_t b = 0; b < tree.m_uNumBranches && b < kNoBranch; ++b) {
        const uint32_t hash = tree.GetBranch(b)->m_uHashValue;
        if (hash == Hash("BRAKES_ON")) {
            if (m_uNumBrakesLightsOn < kMaxBrakeLights)
                m_uBrakesOn[m_uNumBrakesLightsOn++] = static_cast<uint16_t>(b);
        } else if (hash == Hash("BRAKES_OFF") && m_uNumBrakesLightsOff < kMaxBrakeLights) {
            m_uBrakesOff[m_uNumBrakesLightsOff++] = static_cast<uint16_t>(b);
        }
    }
}

// Steps the wheel's clip through its frames, notes how far the wheel moves from its place in frame
// 0, and stores a four-point table of frame against height. PrepareAnimatedSuspensionForRendering
// later reads that table backwards, from a wanted height to a frame. The results go into the racer
// setup, not into this component.
void VehicleProceduralAnimationComponent::SetupAnimatedSuspension(RacerSetup& setup, uint32_t topNode,
                                                                  uint32_t wheelNode, uint32_t w,
                                                                  const KoVector3& topOffset)
{
    BKTDynamicObject& model = *m_pDynamicObject;
    const uint32_t clip = w < 4 ? kVpaSuspensionClips[w] : kVpaNoneHash;
    // Without a playable clip the setup keeps the values it had.
    if (clip == kVpaNoneHash || !model.PlayAnimation(clip, 1.0f, 0.0f, 0x7FFFFFFF, 0.0f))
        return;
    const auto* mixer = static_cast<const AnimMixer*>(model.GetAnimator());
    const ActiveAnimation* active = mixer != nullptr ? mixer->GetActiveAnimationByHash(clip) : nullptr;
    // With no active animation there are no frames to step through, so the table ends up with zero
    // frames and the rest offsets are not written.
    const float numFrames = active != nullptr ? active->m_fNumFrames : 0.0f;
    // Placed without rotation, so the plain y differences taken in frame 0 are heights along the
    // model's own up axis.
    model.UpdatePosition(KoVector3(0.0f) - setup.m_aRacerModelParams[0].m_vModelOffset, KoQuaternionConstants::g_IDENTITY, true);

    VehicleOnWheelsParams& p = setup.m_VehicleOnWheelsParams;
    // Setting the frame is not enough: the world matrices read afterwards follow only once the
    // model has been prepared.
    const auto pose = [&](float frame) {
        model.SetAnimFrame(frame);
        model.PrepareForRendering(KoFloatInVec(1.0f), 0);
    };
    const auto wheelAt = [&] {
        const KoMatrix44* m = model.GetWorldMatrixPtrByName(wheelNode);
        // A missing wheel node reads as the origin in each frame, so it shows no movement.
        return m != nullptr ? VpaRow(m->GetRowW()) : KoVector3(0.0f);
    };
    KoVector3 restWheel(0.0f), highest(0.0f), lowest(0.0f);
    float highFrame = 0.0f, lowFrame = 0.0f;
    for (float f = 0.0f; f < numFrames; f += 1.0f) {
        pose(f);
        const KoMatrix44& world = *model.GetWorldTransform();
        const KoVector3 wheel = wheelAt();
        // Frame 0 is the rest pose. The heights of the arm's top point and of the wheel are kept
        // apart, because the drawing code measures both again and subtracts these.
        if (f == 0.0f) {
            const KoMatrix44* top = model.GetWorldMatrixPtrByName(topNode);
            const KoVector3 topAt = top != nullptr ? VpaTransformPoint(topOffset, *top) : KoVector3(0.0f);
            restWheel = wheel;
            p.fRestSuspensionOffset[0][w] = topAt.y - world.GetRowW().y;
            p.fRestSuspensionOffset[1][w] = wheel.y - world.GetRowW().y;
            continue;
        }
        const KoVector3 d = VpaIntoFrame(wheel - restWheel, world);
        // Compared with the best so far, not with the frame before. Rises of 0.001, 0.003 and
        // 0.004 in frames 1 to 3 pick frame 2: the first is too small, and the last gains only
        // 0.001 on it.
        if (d.y - highest.y > kVpaCalibrationStep) {
            highest = d;
            highFrame = f;
        }
        if (d.y - lowest.y < -kVpaCalibrationStep) {
            lowest = d;
            lowFrame = f;
        }
    }
    // Narrows the wheel's travel to what the clip can show: a limit of 0.3 with a clip reaching
    // 0.2 becomes 0.2. A limit already tighter than the clip stays.
    p.fMaxSuspensionPos[w] = std::min(p.fMaxSuspensionPos[w].v, highest.y);
    p.fMinSuspensionPos[w] = std::max(p.fMinSuspensionPos[w].v, lowest.y);
    float* frames = p.fAnimatedSuspensionFrame[w];
    float* heights = p.fAnimatedSuspension[w];
    // Four frames evenly spaced from lowest to highest: 10 and 40 give 10, 20, 30, 40. It also
    // works when the highest frame comes first in the clip, the frames then running downwards.
    frames[0] = lowFrame;
    frames[1] = lowFrame + (highFrame - lowFrame) / 3.0f;
    frames[2] = lowFrame + 2.0f * (highFrame - lowFrame) / 3.0f;
    frames[3] = highFrame;
    heights[0] = lowest.y;
    heights[3] = highest.y;
    // The end heights are known from the scan; the two between must be posed again, as their
    // frames can be fractional.
    for (int i = 1; i <= 2; ++i) {
        pose(frames[i]);
        heights[i] = VpaIntoFrame(wheelAt() - restWheel, *model.GetWorldTransform()).y;
    }
    // The clip was played only to be measured; from now on single frames of it are overlaid.
    model.CeaseAllAnimations();
}

// Moves one wheel on by one logic step. The old values are saved first, so a second call in the
// same step would lose the true starting point of the blend as well as roll too far.
void VehicleProceduralAnimationComponent::AdvanceWheel(WheelData_t& wheel) const
{
    const Vehicle& vehicle = *m_pRacer->m_pVehicle;
    const VehicleParams& params = *vehicle.m_pVehicleParams;
    const uint32_t e = wheel.m_eType;
    wheel.m_fOldRoll = wheel.m_fRoll;
    // Distance over radius gives the angle, with the speed taken as distance per step: 0.5 on a
    // radius of 0.25 adds 2 radians. The radius must not be zero.
    wheel.m_fRoll += m_pRacer->m_fSpeed * (1.0f / params.fWheelRadius[e].v);
    wheel.m_fOldTurn = wheel.m_fTurn;
    if (params.bIsFrontWheel[e]) {
        const RacerRenderComponent* render = m_pRacer->m_pRenderComponent;
        // The steering prepared for animation is preferred, with the racer's raw steering as the
        // fallback.
        const float s = render != nullptr && render->GetAnimLogicParams() != nullptr
                            ? render->GetAnimLogicParams()->m_Params.GetSteering()
                            : m_pRacer->m_fSteering.v;
        // Each side has its own limit. With limits of 0.6 and -0.6, steering of -0.5 gives a turn
        // of 0.3 and 0.5 gives -0.3.
        wheel.m_fTurn = s < 0.0f ? -s * params.fMaxWheelTurn[e].v : s * params.fMinWheelTurn[e].v;
    } else {
        wheel.m_fTurn = 0.0f;
    }
}

void VehicleProceduralAnimationComponent::Update()
{
    Vehicle* vehicle = m_pRacer != nullptr ? m_pRacer->m_pVehicle : nullptr;
    if (vehicle == nullptr || vehicle->m_pVehicleParams == nullptr)
        return;
    // Counts the entries so far that have dealt with the front-left wheel in this step.
    uint32_t spins = 0;
    for (uint32_t i = 0; i < m_uNumOverrides; ++i) {
        const ProceduralAnimationOverride_t type = m_aOverrideParams[i].eType;
        if (type == kPropellor) {
            m_fOldPropellorRoll = m_fPropellorRoll;
            // Turns by 0.25 per step with no accelerator and by 0.375 with it at 1. Handled before
            // the table lookup, since the propeller's row advances nothing.
            m_fPropellorRoll += 0.25f + m_pRacer->m_fAccelerator.v * 0.125f;
            continue;
        }
        if (type >= kNumProceduralAnimationOverrides)
            continue;
        const VpaKind& kind = kVpaKinds[type];
        switch (kind.advance) {
        case VpaAdvance::Wheel:
            AdvanceWheel(vehicle->m_wheel[kind.advanceWheel]);
            spins += kind.advanceWheel == kFL;
            break;
        case VpaAdvance::WheelUncounted:
            AdvanceWheel(vehicle->m_wheel[kind.advanceWheel]);
            break;
        case VpaAdvance::SharedFrontLeft:
            // With four shared entries the first sees 0 and advances the wheel, and the other
            // three only count. Without this the wheel would spin four times too fast.
            if (spins == 0)
                AdvanceWheel(vehicle->m_wheel[kFL]);
            ++spins;
            break;
        case VpaAdvance::None:
            break;
        }
    }
}

void VehicleProceduralAnimationComponent::PrepareForRendering(const KoFloatInVec& t)
{
    Vehicle* vehicle = m_pRacer != nullptr ? m_pRacer->m_pVehicle : nullptr;
    if (vehicle == nullptr || m_pDynamicObject == nullptr)
        return;
    BKTDynamicObject& model = *m_pDynamicObject;
    // The suspension and linked wheel entries read world matrices, which must be current before
    // the first of them is reached.
    if (m_uNumAnimationOverrides > 0 && model.m_pInstance != nullptr)
        model.m_pInstance->UpdateWorldTransforms();
    const bool noSuspension = vehicle->m_fRemoveSuspensionForModels.v == 1.0f;
    // The refresh happens once, at the first linked wheel, so animated suspension entries must
    // stand before the linked wheels in the list for their clips to be seen.
    bool linkedRefreshed = false;
    for (uint32_t i = 0; i < m_uNumOverrides; ++i) {
        const RacerProceduralAnimationOverride& o = m_aOverrideParams[i];
        if (o.eType >= kNumProceduralAnimationOverrides)
            continue;
        const VpaKind& kind = kVpaKinds[o.eType];
        // Skipped entries write nothing to their node.
        if (kind.needsSuspension && noSuspension)
            continue;
        KoMatrix44 m;
        switch (kind.draw) {
        case VpaDraw::None:
            break;
        case VpaDraw::Wheel:
            PrepareWheelProceduralAnimationForRendering(t, m_auOverrideBranch[i], vehicle->m_wheel[kind.drawWheel],
                                                        kind.flags);
            break;
        case VpaDraw::AnimatedSuspension:
            PrepareAnimatedSuspensionForRendering(t, o.uNodeHash, o.uLinkedNodeHash, kVpaSuspensionClips[kind.drawWheel],
                                                  kind.drawWheel, o.vOffset);
            break;
        case VpaDraw::LinkedWheel:
            // The suspension clips overlaid above must be in the world
            // matrices the wheel follows.
            if (!linkedRefreshed && model.m_pInstance != nullptr) {
                model.m_pInstance->UpdateWorldTransforms();
                linkedRefreshed = true;
            }
            PrepareLinkedWheelForRendering(t, o, kind.drawWheel);
            break;
        case VpaDraw::Propeller:
            m.SetToZRotation(VpaLerp(t, m_fOldPropellorRoll, m_fPropellorRoll));
            model.SetLocalProcMatrixAdditive(o.uNodeHash, m);
            break;
        case VpaDraw::BankX:
        case VpaDraw::BankZ: {
            const RacerRenderComponent* render = m_pRacer->m_pRenderComponent;
            // While air animation is disabled a zero angle is still written, so the body is
            // levelled rather than left at its last bank.
            const float a = render != nullptr && render->IsInAirProceduralAnimationDisabled()
                                ? 0.0f
                                : VpaLerp(t, vehicle->m_fOldPlaneRoll, vehicle->m_fPlaneRoll);
            if (kind.draw == VpaDraw::BankX)
                m.SetToXRotation(a);
            else
                m.SetToZRotation(a);
            // A bank tilts the whole model, so it goes on the root node and the entry's own node
            // is not used.
            model.SetLocalProcMatrixAdditive(kVpaRootHash, m);
            break;
        }
        case VpaDraw::Remove:
            model.SetLocalProcMatrixOverwrite(o.uNodeHash, KoMatrix44Constants::g_IDENTITY);
            break;
        }
    }
    PrepareBrakeLightsForRendering();
}

// Builds the wheel's local matrix as spin, then turn, then suspension. With points as rows the
// leftmost factor acts first, so the wheel spins about its axle and the spinning wheel is then
// steered; swapped, a steered wheel would wobble.
void VehicleProceduralAnimationComponent::PrepareWheelProceduralAnimationForRendering(const KoFloatInVec& t,
                                                                                     uint32_t branch,
                                                                                     const WheelData_t& wheel,
                                                                                     uint32_t flags)
{
    if (branch == kNoBranch)
        return;
    KoMatrix44 m = KoMatrix44Constants::g_IDENTITY;
    if ((flags & kWheelSpin) != 0)
        m.SetToXRotation(VpaLerp(t, wheel.m_fOldRoll, wheel.m_fRoll));
    if ((flags & (kWheelTurn | kWheelNegativeTurn)) != 0) {
        const float a = VpaLerp(t, wheel.m_fOldTurn, wheel.m_fTurn);
        KoMatrix44 turn;
        turn.SetToYRotation((flags & kWheelNegativeTurn) != 0 ? -a : a);
        m = m * turn;
    }
    // Such a wheel tilts with its suspension instead of sliding up and down, and
    // kWheelNoSuspension is not consulted for it.
    if ((wheel.m_uSuspensionFlags & 0x1) != 0) {
        const float b = VpaLerp(t, wheel.m_fRenderOldSuspensionAngle, wheel.m_fRenderSuspensionAngle);
        KoMatrix44 tilt;
        tilt.SetToZRotation((flags & kWheelNegateSuspensionAngle) != 0 ? -b : b);
        m = m * tilt;
    } else if ((flags & kWheelNoSuspension) == 0) {
        // Set after the rotations, so the height itself is not turned by them.
        m.SetRowW(KoVector4(0.0f, VpaLerp(t, wheel.m_fRenderOldSuspensionPos, wheel.m_fRenderSuspensionPos), 0.0f, 1.0f));
    }
    // Additive wins if both additive flags are set; with neither, the matrix overwrites the
    // node's.
    const uint32_t mode = (flags & kWheelAdditive) != 0          ? BKTDynamicObject::kProcAdditive
                          : (flags & kWheelAdditiveReverse) != 0 ? BKTDynamicObject::kProcAdditiveReverse
                                                                 : BKTDynamicObject::kProcOverwrite;
    m_pDynamicObject->SetLocalProcMatrixByIndex(branch, m, mode);
}

// Picks the clip frame that puts the wheel at its suspension height, using the table
// SetupAnimatedSuspension measured, and overlays it on the current pose.
void VehicleProceduralAnimationComponent::PrepareAnimatedSuspensionForRendering(const KoFloatInVec& t, uint32_t topNode,
                                                                               uint32_t wheelNode, uint32_t clip,
                                                                               uint32_t w, const KoVector3& topOffset)
{
    BKTDynamicObject& model = *m_pDynamicObject;
    const RacerSetup* setup = m_pRacer->GetRacerSetup();
    const KoMatrix44* topMatrix = model.GetWorldMatrixPtrByName(topNode);
    const KoMatrix44* wheelMatrix = model.GetWorldMatrixPtrByName(wheelNode);
    const KoMatrix44* world = model.GetWorldTransform();
    if (setup == nullptr || topMatrix == nullptr || wheelMatrix == nullptr || world == nullptr)
        return;
    const VehicleOnWheelsParams& p = setup->m_VehicleOnWheelsParams;
    const KoVector3 top = VpaTransformPoint(topOffset, *topMatrix);
    const KoVector3 wheel = VpaRow(wheelMatrix->GetRowW());
    const KoVector3 origin = VpaRow(world->GetRowW());
    const KoVector3 up = VpaRow(world->GetRowY());
    // How far the current pose already lifts the arm's top and the wheel from rest. Measuring
    // along the model's up axis keeps this right on slopes and in banks.
    const float topRise = (top - origin).DotProduct(up).v - p.fRestSuspensionOffset[0][w];
    const float wheelRise = (wheel - origin).DotProduct(up).v - p.fRestSuspensionOffset[1][w];
    const WheelData_t& data = m_pRacer->m_pVehicle->m_wheel[w];
    const float s = VpaLerp(t, data.m_fRenderOldSuspensionPos, data.m_fRenderSuspensionPos);
    const float* heights = p.fAnimatedSuspension[w];
    const float* frames = p.fAnimatedSuspensionFrame[w];
    // Only the travel the pose has not yet supplied is asked of the clip: a suspension of 0.10
    // with rises of 0.02 and 0.01 leaves 0.07. The clamp keeps it within the measured heights.
    const float d = std::min(std::max(s - (topRise + wheelRise), heights[0]), heights[3]);
    // Finds the highest table point not above d, then blends towards the next. With heights -0.1,
    // 0, 0.1, 0.2 and frames 10, 20, 30, 40, a d of 0.05 stops at point 1 and gives frame 25.
    // Stopping at point 3 means full height, which takes the last frame as it is.
    uint32_t i = 3;
    while (i > 0 && !(heights[i] <= d))
        --i;
    float frame = frames[3];
    if (i < 3) {
        // A clip whose heights do not move has nothing to interpolate: its
        // first frame serves.
        const float span = heights[i + 1] - heights[i];
        frame = span != 0.0f ? frames[i] + (frames[i + 1] - frames[i]) * (d - heights[i]) / span : frames[i];
    }
    model.OverlayAnimationFrame(clip, frame);
    if (RacerRenderComponent::m_bTestSuspension) {
        VpaDrawCross(top, 0xFF0000FF);
        VpaDrawCross(wheel, 0x00FF00FF);
        VpaDrawCross(VpaRow(topMatrix->GetRowW()), 0x0000FFFF);
    }
}

// Keeps a wheel on its animated arm by copying the arm node's position but not its rotation, so
// the wheel does not tilt with the arm.
void VehicleProceduralAnimationComponent::PrepareLinkedWheelForRendering(const KoFloatInVec& t,
                                                                        const RacerProceduralAnimationOverride& o,
                                                                        uint32_t w)
{
    BKTDynamicObject& model = *m_pDynamicObject;
    const KoMatrix44* parent = model.GetParentWorldMatrixPtrByName(o.uNodeHash);
    const KoMatrix44* linked = model.GetWorldMatrixPtrByName(o.uLinkedNodeHash);
    const RacerSetup* setup = m_pRacer->GetRacerSetup();
    if (parent == nullptr || linked == nullptr || setup == nullptr)
        return;
    // The matrix written is local to the wheel's parent, so the world position has to be taken
    // back through the parent's inverse.
    const KoMatrix44 inverse = parent->GetInverse();
    KoMatrix44 r = KoMatrix44Constants::g_IDENTITY;
    if (o.eType == kFrontLeftWheelLinkedToAnimatedSuspension || o.eType == kFrontRightWheelLinkedToAnimatedSuspension) {
        const WheelData_t& wheel = m_pRacer->m_pVehicle->m_wheel[w];
        // Only a third of the wheel's turn is shown here: 0.6 becomes 0.2. Rear wheels keep the
        // identity rotation.
        r.SetToYRotation(VpaLerp(t, wheel.m_fOldTurn, wheel.m_fTurn) / 3.0f);
    }
    const KoVector3 at = VpaRow(linked->GetRowW() + setup->m_VehicleOnWheelsParams.vAttachedWheelOffset[w]);
    const KoVector3 local = VpaTransformPoint(at, inverse);
    r.SetRowW(KoVector4(local.x, local.y, local.z, 1.0f));
    model.SetLocalProcMatrix(o.uNodeHash, r);
}

// Switches between the lit and unlit light branches, with counters that stop quick taps from
// making them flicker. It runs from PrepareForRendering, so the counters count prepared frames,
// not logic steps.
void VehicleProceduralAnimationComponent::PrepareBrakeLightsForRendering()
{
    const Racer& racer = *m_pRacer;
    // Local human players get shorter holds than the rest, so the lights answer their input
    // sooner.
    const bool human = racer.IsControlType_Human() && !racer.IsControlType_Remote();
    const int32_t onLimit = human ? 2 : 8;
    const int32_t offLimit = human ? 3 : 8;
    float brake = 0.0f, drive = 0.0f;
    if (racer.m_pControl != nullptr) {
        const ControlData& controls = racer.m_pControl->m_ControlData;
        // In reverse the pedals swap roles: the accelerator slows the vehicle and the brake drives
        // it.
        const bool reversing = racer.IsReversing();
        brake = (reversing ? controls.GetAccelerator() : controls.GetBrake()).v;
        drive = (reversing ? controls.GetBrake() : controls.GetAccelerator()).v;
    }
    const bool on = (m_uFlags & kBrakesShowing) != 0;
    // Braking lights up only after offLimit frames dark, and releasing goes dark only after
    // onLimit frames lit. For a local human a one-frame tap shows for two frames; braking again
    // after the first dark frame must wait two more before the lights return.
    bool show = brake > 0.0f && drive == 0.0f ? on || m_iBrakesOffCounter >= offLimit
                                                : on && m_iBrakesOnCounter < onLimit;
    const eRevengeMode_t move = racer.m_pRevengeManager != nullptr ? racer.m_pRevengeManager->m_eRevengeMode : kRevengeOff;
    // Revenge moves force the lights off whatever the pedals do, even within the minimum lit time.
    if (move == kRevengeCutscene || move == kRevengePlaying || move == kRevengeEnding)
        show = false;
    // Each state clears the other's counter, so both measure only the current unbroken run.
    if (show) {
        m_iBrakesOffCounter = 0;
        ++m_iBrakesOnCounter;
        m_uFlags |= kBrakesShowing;
    } else {
        m_iBrakesOnCounter = 0;
        ++m_iBrakesOffCounter;
        m_uFlags &= ~kBrakesShowing;
    }
    const auto lit = show ? KoRenderInstance::VOT_ALWAYS_ON : KoRenderInstance::VOT_ALWAYS_OFF;
    const auto unlit = show ? KoRenderInstance::VOT_ALWAYS_OFF : KoRenderInstance::VOT_ALWAYS_ON;
    for (uint32_t i = 0; i < m_uNumBrakesLightsOn; ++i)
        m_pDynamicObject->SetBranchVisibilityByIndex(m_uBrakesOn[i], lit, true);
    for (uint32_t i = 0; i < m_uNumBrakesLightsOff; ++i)
        m_pDynamicObject->SetBranchVisibilityByIndex(m_uBrakesOff[i], unlit, true);
}
