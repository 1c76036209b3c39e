/*
 * Plays particle effects at points of a racer's vehicle, chosen by the surface under a wheel and
 * by how the racer is driving. SurfaceFX::Init reads two sheets, makes an emission point for every
 * locator the model has, and gives it the effects switched on for it. Each frame one test decides
 * whether the points may emit; a point then picks a wanted group, activates the matching effect,
 * ends the others and sets the controls of those still running. Points own their effects and
 * setups but borrow the racer and its model, which must exist before Init.
 */
#include "camera/effects/SurfaceFX.h"

#include "camera/effects/BKTEffect.h"
#include "camera/effects/EffectBlindData.h"
#include "camera/effects/EffectsDebugSwitches.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "collision/body/SurfaceType.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/maths/KoMatrix33.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/SetupManager.h"
#include "vehicle/Vehicle.h"

namespace {

// The channel of the artists' surface-effect messages.
constexpr uint32_t kSurfaceFXTTY = 0x2000;
// What the height fade's ray meets: the track's ground.
constexpr uint32_t kSurfaceFXGroundFilter = 0x60000001u;
// The range for an unknown surface. Its width, 100 - 2 = 98, divides the speed in SpeedFactor, so
// 49 mph gives 0.5.
constexpr float kSurfaceFXDefaultMinSpeed = 2.0f;
constexpr float kSurfaceFXDefaultMaxSpeed = 100.0f;

struct SurfaceSourceWheel {
    uint32_t sourceHash;
    int wheel;
};
constexpr SurfaceSourceWheel kSurfaceSourceWheels[] = {
    {Hash("SurfaceSource_FrontLeftWheel"), 0},
    {Hash("SurfaceSource_BackLeftWheel"), 1},
    {Hash("SurfaceSource_FrontRightWheel"), 2},
    {Hash("SurfaceSource_BackRightWheel"), 3},
};

// The wheel whose surface a source follows, -1 for none.
int SurfaceSourceWheelOf(uint32_t sourceHash)
{
    for (const SurfaceSourceWheel& entry : kSurfaceSourceWheels)
        if (entry.sourceHash == sourceHash)
            return entry.wheel;
    return -1;
}

// Follows racer, render component and vehicle model, and gives null as soon as one of them is
// missing.
const KoRenderInstance* VehicleModelInstance(const Racer* racer)
{
    const RacerRenderComponent* render = racer != nullptr ? racer->m_pRenderComponent : nullptr;
    const BKTDynamicObject* vehicle = render != nullptr ? render->GetVehicleModel() : nullptr;
    return vehicle != nullptr ? vehicle->m_pInstance : nullptr;
}

} // namespace

// --- an emission point -------------------------------------------------------------

SurfaceFX_EmissionPoint::~SurfaceFX_EmissionPoint()
{
    // The effects were created with pointers to their setups, so the setups are freed last. Slots
    // whose creation failed hold null, which delete accepts.
    for (uint32_t i = 0; i < m_uNumEffects; ++i)
        delete m_aEffects[i];
    delete[] m_aEffects;
    delete[] m_aEffectSetups;
}

void SurfaceFX_EmissionPoint::Init(Racer* racer, uint32_t locatorHash, uint32_t sourceHash, uint32_t numEffects)
{
    m_pRacer = racer;
    m_uLocatorNameHash = locatorHash;
    m_uSurfaceSource = sourceHash;
    m_uNumEffects = numEffects;
    m_uCurrentEffect = kNoEffect;
    // The empty brackets set every slot to null, the mark of a slot without an effect that
    // SetupEffect and the loops test for.
    m_aEffects = new BKTEffect*[numEffects]();
    m_aEffectSetups = new BKTEffectSetup[numEffects];
    m_artistData = SurfaceFX_EmissionPointArtistData();
    const KoRenderInstance* vehicle = VehicleModelInstance(racer);
    if (vehicle == nullptr)
        return;
    const KoRenderTree& tree = *vehicle->m_pTree;
    const uint32_t branch = tree.GetBranchIndex(locatorHash);
    // An unknown name gives an index at or beyond the branch count. It becomes kNoBranch, which
    // keeps the point from emitting in the frame step.
    m_uEmissionPointBranchIndex = branch < tree.m_uNumBranches ? branch : kNoBranch;
    const KoNameFloatPairs* values = FindBranchFloatTable(tree, locatorHash);
    if (values == nullptr)
        return;
    // Pairs each name in the model's table with the field it fills, so a further scale needs just
    // one more row. A missing value prints a message and the rest are still read.
    const struct {
        const char* name;
        float* value;
    } artist[] = {
        {"ParticleSpeed", &m_artistData.fParticleSpeedScale}, {"ParticleScale", &m_artistData.fParticleSizeScale},
        {"ParticleLifespan", &m_artistData.fParticleLifeScale}, {"ParticleOpacity", &m_artistData.fParticleAlphaScale},
        {"EmitterRate", &m_artistData.fEmissionRateScale},     {"MaxHeight", &m_artistData.fMaxHeight},
    };
    for (const auto& entry : artist)
        if (!values->GetValue(Hash(entry.name), *entry.value))
            DebugTTYPrint(kSurfaceFXTTY, "Failed to find %s\n", entry.name);
}

void SurfaceFX_EmissionPoint::SetupEffect(uint32_t index, const char* forestName, const char* groupName,
                                          uint32_t locatorHash, BKTDynamicObject* parent)
{
    // A slot is filled once: filling it again would lose the effect it owns and rewrite a setup
    // still in use.
    if (index >= m_uNumEffects || m_aEffects[index] != nullptr)
        return;
    // The setup lives in the point's array, not on the stack, because the effect is given its
    // address.
    BKTEffectSetup& setup = m_aEffectSetups[index];
    setup.m_uEffectType = 0;
    setup.m_uEffectForestHash = Hash(forestName);
    setup.m_uEffectGroupHash = Hash(groupName);
    setup.m_uParentBranchHash = locatorHash;
    setup.SetDebugName(groupName);
    auto* effect = new BKTEffect;
    if (!effect->Create(parent, &setup, true)) {
        // The slot stays null after a failure, and the point carries on with its other effects.
        effect->Cleanup(true);
        delete effect;
        return;
    }
    effect->Enable();
    effect->Deactivate(true);
    // Needs the racer and its render component, so Init must have run with a racer whose model
    // exists.
    for (int o = 0; o < effect->m_iNumInstances; ++o)
        m_pRacer->m_pRenderComponent->AddDynamicObject(RacerRenderComponent::kSurfaceEffect, effect->m_pInstances[o]);
    m_aEffects[index] = effect;
}

// The order of the tests is their priority: the debug override beats everything, a missing surface
// beats the forced strengths, and these beat the state of the racer. From there the strongest
// group that applies wins, with light as the remainder.
uint32_t SurfaceFX_EmissionPoint::WantedGroup(const Racer& racer, const SurfaceType* surface)
{
    if (EffectsDebugSwitches::ms_bUseParticleOverride)
        return Hash(EffectsDebugSwitches::ms_szParticleOverrideName);
    if (surface == nullptr)
        return SurfaceParticleParams::kHashLowerNone;
    const SurfaceParticleParams& params = surface->m_ParticleParams;
    if (EffectsDebugSwitches::ms_bUseHeavyEffect)
        return params.m_iParticleGroupHash_Heavy;
    if (EffectsDebugSwitches::ms_bUseMediumEffect)
        return params.m_iParticleGroupHash_Medium;
    if (EffectsDebugSwitches::ms_bUseLightEffect)
        return params.m_iParticleGroupHash_Light;
    // Of the collisions only a spin counts here; a flip-out has already switched the points off in
    // SurfaceFX::PointsEnabled.
    const bool hit = racer.m_fCollisionTimer.GetAsFloat() > 0.0f;
    if (racer.GetIsBoosting() || (hit && racer.m_eCollisionType == RacerBody::kSpin) ||
        racer.m_eDriftState != kNoDrift || racer.GetIsStalling())
        return params.m_iParticleGroupHash_Heavy;
    const Vehicle* vehicle = racer.m_pVehicle;
    const float skid = vehicle != nullptr ? vehicle->m_fSkidSpeedFactor.GetAsFloat() : 0.0f;
    if (skid >= params.m_fMediumLevelSteerThreshold || racer.IsLanding())
        return params.m_iParticleGroupHash_Medium;
    return params.m_iParticleGroupHash_Light;
}

float SurfaceFX_EmissionPoint::SpeedFactor(float speedMPH, float minimum, float maximum)
{
    // An empty or reversed range gives 0 and so avoids a division by zero. The result is not
    // capped: with the default range 147 mph gives 1.5.
    return maximum > minimum ? speedMPH / (maximum - minimum) : 0.0f;
}

void SurfaceFX_EmissionPoint::Finish(uint32_t i, bool immediate, const KoFloatInVec& t)
{
    BKTEffect* effect = m_aEffects[i];
    if (effect == nullptr)
        return;
    effect->Deactivate(immediate);
    // An effect that runs on after the deactivation gets this frame's update here, because both
    // callers' paths return before the common step.
    if (effect->IsRunning()) {
        effect->Update();
        effect->PrepareForRendering(t);
    }
}

// Reads m_uCurrentEffect but leaves it as it is, so the caller must set it afterwards.
void SurfaceFX_EmissionPoint::DeactivateShown()
{
    if (m_uCurrentEffect != kNoEffect && m_aEffects[m_uCurrentEffect] != nullptr)
        m_aEffects[m_uCurrentEffect]->Deactivate(false);
}

void SurfaceFX_EmissionPoint::Disable()
{
    m_uCurrentEffect = kNoEffect;
    if (!m_bEnabled)
        return;
    m_bEnabled = false;
    // Goes through all effects, not just the current one, since an earlier one may still be
    // running out.
    for (uint32_t i = 0; i < m_uNumEffects; ++i)
        if (m_aEffects[i] != nullptr)
            m_aEffects[i]->Deactivate(true);
}

// Gives 1 on the ground, falling to 0 at fMaxHeight. With a maximum of 2 and ground 0.5 below, the
// ray reports 0.25 and the fade is 0.75.
float SurfaceFX_EmissionPoint::HeightFade(const KoVector3& at) const
{
    const float maxHeight = m_artistData.fMaxHeight;
    // Without a positive maximum height the fade is switched off.
    if (!(maxHeight > 0.0f))
        return 1.0f;
    EmCollisionRayCastResult hit;
    // Starts as a miss: with no ground in reach, or no collision world, the fade comes out as 0.
    float h = 1.0f;
    if (g_pCollisionWorld != nullptr &&
        g_pCollisionWorld->RayCast(hit, at, KoVector3(0.0f, -maxHeight, 0.0f), kSurfaceFXGroundFilter) && hit.IsHit())
        h = hit.m_fIntersectDistance.GetAsFloat(); // the fraction of fMaxHeight
    h = h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
    return 1.0f - h;
}

void SurfaceFX_EmissionPoint::PlaceAtLocator(BKTEffect& effect) const
{
    // Not tested for null: the branch index is valid only if the model was found in Init, and the
    // frame step returns before this for kNoBranch.
    const KoRenderInstance* vehicle = VehicleModelInstance(m_pRacer);
    const KoMatrix44& world = vehicle->m_pWorldMatrices[m_uEmissionPointBranchIndex];
    // The branch may carry scale: its axes made orthonormal, the first kept.
    KoVector3 x = world.GetRowX().AsKoVector3();
    x.Normalise();
    KoVector3 y = world.GetRowY().AsKoVector3();
    // Takes away the part of y that lies along x, which works because x already has length 1. With
    // x (1, 0, 0), a y of (0.6, 0.8, 0) becomes (0, 0.8, 0) and then (0, 1, 0).
    y = y - x * y.DotProduct(x);
    y.Normalise();
    KoVector3 z = world.GetRowZ().AsKoVector3();
    // Needs the finished x and y, so the axes must be treated in this order.
    z = z - x * z.DotProduct(x) - y * z.DotProduct(y);
    z.Normalise();
    KoQuaternion rotation;
    rotation.SetTo(KoMatrix33(x, y, z));
    const KoVector3 position = world.GetRowW().AsKoVector3();
    for (int o = 0; o < effect.m_iNumInstances; ++o)
        effect.m_pInstances[o]->UpdatePosition(position, rotation, false);
}

// The point's whole frame step: choose the effect, set its controls, place it, then update and
// prepare it. It also runs for a disabled point, whose effects may still have to be ended or
// carried on.
void SurfaceFX_EmissionPoint::SetEnabledUpdateAndPrepareForRendering(bool enabled, const KoFloatInVec& t)
{
    if (!enabled) {
        m_uCurrentEffect = kNoEffect;
        // The effects are cut off on the frame of the change alone; on later disabled frames those
        // still running are just updated.
        if (m_bEnabled) {
            m_bEnabled = false;
            for (uint32_t i = 0; i < m_uNumEffects; ++i)
                Finish(i, true, t);
        } else {
            for (uint32_t i = 0; i < m_uNumEffects; ++i) {
                if (BKTEffect* effect = m_aEffects[i]; effect != nullptr && effect->IsRunning()) {
                    effect->Update();
                    effect->PrepareForRendering(t);
                }
            }
        }
        return;
    }
    m_bEnabled = true;
    if (m_uNumEffects == 0)
        return;
    // The model lacks this locator, so there is no matrix to place anything by; an effect shown
    // until now is ended at once.
    if (m_uEmissionPointBranchIndex == kNoBranch) {
        if (m_uCurrentEffect != kNoEffect) {
            Finish(m_uCurrentEffect, true, t);
            m_uCurrentEffect = kNoEffect;
        }
        return;
    }

    const int wheel = SurfaceSourceWheelOf(m_uSurfaceSource);
    // A source that follows no wheel gives -1, which must not reach GetWheelSurface; the surface
    // then stays null.
    const SurfaceType* surface =
        wheel >= 0 && m_pRacer->m_pVehicle != nullptr ? m_pRacer->m_pVehicle->GetWheelSurface(wheel) : nullptr;
    const uint32_t wanted = WantedGroup(*m_pRacer, surface);
    // Ends the shown effect without cutting it off. The loop below still runs, so its last
    // particles keep being updated.
    if (wanted == SurfaceParticleParams::kHashLowerNone && m_uCurrentEffect != kNoEffect) {
        DeactivateShown();
        m_uCurrentEffect = kNoEffect;
    }

    const float minimum = surface != nullptr ? surface->m_ParticleParams.m_fParticleMinScaleSpeed : kSurfaceFXDefaultMinSpeed;
    const float maximum = surface != nullptr ? surface->m_ParticleParams.m_fParticleMaxScaleSpeed : kSurfaceFXDefaultMaxSpeed;
    // A stalling racer counts as driving at the top of the range, whatever its speed. With the
    // default range the factor is then 100 / 98, about 1.02.
    const float speed = m_pRacer->GetIsStalling() ? maximum : m_pRacer->m_fSpeedMPH.GetAsFloat();
    const float f = SpeedFactor(speed, minimum, maximum);
    for (uint32_t i = 0; i < m_uNumEffects; ++i) {
        BKTEffect* effect = m_aEffects[i];
        if (effect == nullptr)
            continue;
        if (m_aEffectSetups[i].m_uEffectGroupHash == wanted) {
            // Activates on a change only, not on every frame. The groups of one point must differ,
            // or two matching slots would take over from each other each frame.
            if (m_uCurrentEffect != i) {
                // Must come before m_uCurrentEffect is overwritten, since it reads there which
                // effect to end.
                DeactivateShown();
                effect->Activate(false, true);
                m_uCurrentEffect = i;
            }
        } else {
            effect->Deactivate(false);
            if (m_uCurrentEffect == i)
                m_uCurrentEffect = kNoEffect;
        }
        if (!effect->IsRunning())
            continue;
        // Speed scales opacity, rate and particle speed, while size and life keep the artists'
        // values. An opacity scale of 0.8 at a factor of 0.5 gives 0.4.
        effect->m_fAlphaControl = m_artistData.fParticleAlphaScale * f;
        effect->m_fSizeControl = m_artistData.fParticleSizeScale;
        effect->m_fRateControl = m_artistData.fEmissionRateScale * f;
        effect->m_fLifeControl = m_artistData.fParticleLifeScale;
        effect->m_fSpeedControl = m_artistData.fParticleSpeedScale * f;
        if (m_uSurfaceSource == kSourceLocator) {
            const KoRenderInstance* vehicle = VehicleModelInstance(m_pRacer);
            // Multiplies the value assigned afresh above, so the fade does not build up from frame
            // to frame.
            effect->m_fAlphaControl *= HeightFade(vehicle->m_pWorldMatrices[m_uEmissionPointBranchIndex].GetRowW().AsKoVector3());
            PlaceAtLocator(*effect);
        }
        // Follows the controls and the placing, so that this frame's particles are made with them.
        effect->Update();
        effect->PrepareForRendering(t);
    }
}

void SurfaceFX_EmissionPoint::Render()
{
    for (uint32_t i = 0; i < m_uNumEffects; ++i)
        if (m_aEffects[i] != nullptr)
            m_aEffects[i]->Render();
}

// --- the racer's surface effects -------------------------------------------------------

bool SurfaceFX::Init(Racer* racer)
{
    m_bEnabled = true;
    m_pRacer = racer;
    const KoRenderInstance* vehicle = VehicleModelInstance(racer);
    const ExcelData& params = SetupManager::GetEffectsParams();
    const Worksheet* effects = params.GetWorksheet("SurfaceFX");
    const Worksheet* locators = params.GetWorksheet("SurfaceFX_Locators");
    if (vehicle == nullptr || effects == nullptr || locators == nullptr)
        return false;
    const KoRenderTree& tree = *vehicle->m_pTree;
    // Used by the counting pass and the building pass alike, so the array has exactly as many
    // points as get filled.
    const auto usable = [&tree](const Column& column) {
        return tree.GetBranchIndex(Hash(column.GetString("Name", ""))) < tree.m_uNumBranches;
    };
    uint32_t count = 0;
    for (uint32_t c = 0; c < locators->num_columns; ++c)
        count += usable(*locators->Columns()[c].get()) ? 1 : 0;
    if (count == 0)
        return false;

    m_aEmissionPoints = new SurfaceFX_EmissionPoint[count];
    BKTDynamicObject* model = racer->m_pRenderComponent->GetVehicleModel();
    for (uint32_t c = 0; c < locators->num_columns; ++c) {
        const Column& locator = *locators->Columns()[c].get();
        if (!usable(locator))
            continue;
        const char* name = locator.GetString("Name", "");
        // The effects sheet has a row named after each locator; a value other than 0 switches the
        // effect on there, provided STP_GetSurfaceFXUsed accepts its group as well.
        const auto available = [name](const Column& effect) {
            return effect.GetInt(name, 0) != 0 && STP_GetSurfaceFXUsed(Hash(effect.GetString("Group Name", "")));
        };
        // Counted ahead of time because the point allocates its slots once, in Init.
        uint32_t numEffects = 0;
        for (uint32_t e = 0; e < effects->num_columns; ++e)
            numEffects += available(*effects->Columns()[e].get()) ? 1 : 0;
        // The counter serves as the index into the new array, so it must be 0 when Init is
        // entered.
        SurfaceFX_EmissionPoint& point = m_aEmissionPoints[m_uNumEmissionPoints++];
        point.Init(racer, Hash(name), Hash(locator.GetString("Surface Source", "")), numEffects);
        uint32_t index = 0;
        for (uint32_t e = 0; e < effects->num_columns; ++e) {
            const Column& effect = *effects->Columns()[e].get();
            // The index moves on only for available effects, so the slots fill without gaps and it
            // stays below numEffects.
            if (available(effect))
                point.SetupEffect(index++, effect.GetString("Forest Name", ""), effect.GetString("Group Name", ""),
                                  Hash(name), model);
        }
    }
    return true;
}

// Disabling cuts the effects off at once. Enabling just sets the flags, and the next frame step
// chooses what to activate.
void SurfaceFX::SetEnabled(bool enabled)
{
    m_bEnabled = enabled;
    for (uint32_t i = 0; i < m_uNumEmissionPoints; ++i) {
        if (enabled)
            m_aEmissionPoints[i].m_bEnabled = true;
        else
            m_aEmissionPoints[i].Disable();
    }
}

bool SurfaceFX::PointsEnabled() const
{
    const Racer* racer = m_pRacer;
    if (!m_bEnabled || racer == nullptr || racer->m_pVehicle == nullptr || racer->GetRacerSetup() == nullptr)
        return false;
    // A vehicle in the air has no wheel on a surface to raise particles from.
    if (racer->m_pVehicle->IsAirborne())
        return false;
    if (racer->m_visibleThisFrame == 0 && !racer->m_bForcePassVisibilityTest)
        return false;
    return !(racer->m_fCollisionTimer.GetAsFloat() > 0.0f && racer->m_eCollisionType == RacerBody::kFlipOut);
}

void SurfaceFX::UpdateAndPrepareForRendering(const KoFloatInVec& t)
{
    // Asked once, so all points of the racer agree within a frame.
    const bool enabled = PointsEnabled();
    for (uint32_t i = 0; i < m_uNumEmissionPoints; ++i)
        m_aEmissionPoints[i].SetEnabledUpdateAndPrepareForRendering(enabled, t);
}

void SurfaceFX::Render()
{
    for (uint32_t i = 0; i < m_uNumEmissionPoints; ++i)
        m_aEmissionPoints[i].Render();
}
