/*
 * Simulates particle emitters that share one static ring of particle records. In each Update an
 * emitter copies its survivors to the ring's write position, adds new particles behind them and
 * moves the position past both. Fields, ramps, orientation and plane checks then run over those
 * slots. Since the particles move at every step, an emitter that misses a frame gives its old
 * slots up as lost. KoEmitterInstance::Init must have made the ring before anything can spawn, and
 * Render passes drawing to the emitter's renderer.
 */
#include "engine/particles/KoEmitterInstance.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/particles/KoEmitterData.h"
#include "engine/particles/KoParticleSorter.h"
#include "engine/particles/KoRenderEmitterInstance.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/maths/KoMathsConstants.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "platform/ConsoleArithmetic.h"

// One state serves all emitters, so adding or removing a draw anywhere changes the values that
// later draws get.
uint32_t KoParticleRandom::ms_state = KoParticleRandom::kInitialState;

KoParticle* KoEmitterInstance::ms_pParticleRingBuffer = nullptr;
KoParticle* KoEmitterInstance::ms_pParticleRingBufferEnd = nullptr;
int KoEmitterInstance::ms_ringBufferSize = 0;
// The slot where the next emitter to update starts writing, kept below the ring size by the modulo
// in Update.
int KoEmitterInstance::ms_ringBufferPos = 0;
// Records free for spawning: Update takes from it for each birth, and AgeAndCompact gives back
// each death.
int KoEmitterInstance::ms_spaceLeft = 0;
// Particles lost with a deleted emitter or through a missed frame. They are counted here and not
// returned to ms_spaceLeft at that point.
int KoEmitterInstance::ms_deletedCount = 0;
int KoEmitterInstance::ms_iInstanceCount = 0;
KoEmitterInstance* KoEmitterInstance::ms_pCurrentInstance = nullptr;

KoEmitterManager::List KoEmitterManager::m_Emitters;

namespace {

// The material's vertex flag of particles lit by spherical harmonics.
constexpr uint32_t kMaterialLitBySH = 0x40;

const char* const kRanOut = "\nWARNING=================================================================\n"
                            "Ran out of particles. Reduce particle usage in assets or increase max count passed to "
                            "KoEmitterInstance::Init()\n"
                            "WARNING=================================================================\n";

uint32_t Grey(float brightness)
{
    // The low byte is alpha and stays 0xFF, so 1.0 gives 0xFFFFFFFF and 0 gives 0x000000FF.
    // Brightness should stay within 0 to 1, because the mask wraps larger values.
    const uint32_t g = FloatToU32(255.0f * brightness) & 0xFF;
    return g << 24 | g << 16 | g << 8 | 0xFF;
}

// A scroll offset kept in [0, 1] (exactly 1 stays), by whole turns.
float WrapUnit(float v)
{
    // For example -0.25 becomes 0.75, and -1 becomes 0.
    if (v < 0.0f)
        return v - std::floor(v);
    // Using ceil minus one sends 2.25 to 0.25 but 2.0 to 1.0, not to 0.
    if (v > 1.0f)
        return v - (std::ceil(v) - 1.0f);
    return v;
}

} // namespace

// Replaces the ring for all emitters. Any emitter that still counts particles would keep using its
// old offset, so call this while none holds any.
bool KoEmitterInstance::Init(int maxParticles)
{
    // The old ring goes first, so a refused size or a failed allocation leaves no ring at all.
    AppFunctions::Aligned_Free(ms_pParticleRingBuffer);
    ms_pParticleRingBuffer = ms_pParticleRingBufferEnd = nullptr;
    ms_ringBufferSize = ms_spaceLeft = ms_ringBufferPos = ms_deletedCount = 0;
    if (maxParticles <= 0 || maxParticles > kMaxRingRecords) {
        DebugTTYPrint(tty::kGraphics, "Particle ring of %d records refused: 1 to %d\n", maxParticles,
                      kMaxRingRecords);
        return false;
    }
    void* ring = nullptr;
    {
        const MemoryLibDebug::ScopedAnnotation scope("Particles KoEmitterInstance::Init");
        ring = AppFunctions::Aligned_Allocate(16, static_cast<uint32_t>(maxParticles) * sizeof(KoParticle));
    }
    // The sizes are still zero here, and Update then skips the ring arithmetic and spawns nothing.
    if (ring == nullptr)
        return false;
    ms_pParticleRingBuffer = static_cast<KoParticle*>(ring);
    // The allocation is raw memory, so each record is constructed in place before it is used.
    for (int i = 0; i < maxParticles; ++i)
        new (&ms_pParticleRingBuffer[i]) KoParticle{};
    ms_pParticleRingBufferEnd = ms_pParticleRingBuffer + maxParticles;
    ms_ringBufferSize = ms_spaceLeft = maxParticles;
    return true;
}

KoEmitterInstance::KoEmitterInstance(const KoRenderTree* tree, KoEmitterData* data, KoRenderInstance* instance)
    : m_pTree(tree), m_pFileEmitter(data), m_pRenderInstance(instance), m_myBufferOffset(ms_ringBufferPos),
      m_vCurrentVelocity(0.0f), m_Extents(1.0f)
{
    // Emitters made together do not spawn in step.
    m_fSpawnAccumulator = 0.999f * KoParticleRandom::Next();
    if (data->m_pCurve)
        m_CurveInstance = {data->m_pCurve.get(), instance};
    const bool sizeVaries = data->m_pWidthRamp || data->m_pHeightRamp || data->m_randomScale > kEpsilon;
    const bool colourVaries = data->m_pColourRamp || data->m_randomColour != 0;
    const KoRenderMaterial* material = data->m_pMaterial.get();
    // Worked out once from the authored data; later changes to that data do not alter these flags.
    // Facing the motion rules out spinning, as Orient handles one or the other.
    m_uAttributes = (sizeVaries ? kSizeVaries : 0) | (colourVaries ? kColourVaries : 0) |
                    (data->m_rotateSpeed != 0.0f && data->m_faceVelocity == 0 ? kSpins : 0) |
                    (data->m_faceVelocity != 0 ? kFacesMotion : 0) |
                    (material != nullptr && (material->m_uVertexFlags & kMaterialLitBySH) != 0 ? kLit : 0) |
                    (data->m_pTexture ? kTextured : 0);
    m_ObbTransform.SetToIdentity();
    // A failed allocation leaves null, which Render checks for; the emitter still simulates.
    m_pRenderer = new (std::nothrow) KoRenderEmitterInstance(this);
    m_vLastPosition = BranchMatrix().m_vTran;
    ++ms_iInstanceCount;
}

KoEmitterInstance::~KoEmitterInstance()
{
    // The slots themselves are not touched; only the count records that they were abandoned.
    ms_deletedCount += static_cast<int>(m_uNumParticles);
    delete m_pRenderer;
    --ms_iInstanceCount;
}

const KoMatrix44& KoEmitterInstance::BranchMatrix() const
{
    return m_pRenderInstance->m_pWorldMatrices[m_pFileEmitter->m_uBranchIndex];
}

bool KoEmitterInstance::IsLocalSpace() const { return (m_pFileEmitter->m_flags & kFlagLocalSpace) != 0; }

// The inverse is computed again on each call, so take it once before a loop.
KoMatrix44 KoEmitterInstance::LocalFrameInverse() const
{
    const int32_t branch = m_pFileEmitter->m_iParticleBranch;
    if (branch < 0)
        return KoMatrix44Constants::IDENTITY();
    return m_pRenderInstance->m_pWorldMatrices[branch].GetInverse();
}

void KoEmitterInstance::OverrideSHLighting(float brightness)
{
    // The value -1 stops Update from replacing this colour with the light manager's brightness.
    // Living particles pick the colour up in AgeAndCompact only if the emitter is lit and in local
    // space.
    m_iLastLightingUpdateFrame = -1;
    m_uSHLightColour = Grey(brightness);
}

float KoEmitterInstance::Rate() const
{
    // A disabled emitter spawns nothing, but Update goes on ageing the particles it already has.
    if (!m_bEnable)
        return 0.0f;
    const float rate = m_pFileEmitter->m_animatedData.GetMaskedValue(m_pRenderInstance->m_pFloatAnimData,
                                                                      m_pTree->m_uNoFloatStreams);
    return rate * m_RunTimeControls.m_fRate;
}

// Ages and moves the emitter's particles, copying the survivors to the ring's
// write position.
void KoEmitterInstance::AgeAndCompact(float dt)
{
    // Must not be zero, as both positions are taken modulo it; Update checks before calling.
    const auto size = static_cast<uint32_t>(ms_ringBufferSize);
    // Other emitters' particles keep the light colour they already carry.
    const bool relight = IsLocalSpace() && (m_uAttributes & kLit) != 0;
    // The emitter's values in locals: the particles' stores could alias
    // them, which would reload each one for every particle.
    const uint32_t count = m_uNumParticles;
    const float conserve = m_pFileEmitter->m_conserveFactor;
    const uint32_t lightColour = m_uSHLightColour;
    // Both walks step round the ring by a compare, not a division each.
    uint32_t read = static_cast<uint32_t>(m_myBufferOffset) % size;
    uint32_t write = static_cast<uint32_t>(ms_ringBufferPos) % size;
    uint32_t survivors = 0;
    for (uint32_t j = 0; j < count; ++j, read = read + 1 == size ? 0 : read + 1) {
        const KoParticle& from = Slot(read);
        // A sum that cannot wrap: a huge step saturates and the particle dies.
        const int64_t age = int64_t{from.Age} + FloatToS32(from.Life * 32768.0f * dt);
        // Life works as the inverse of the lifetime in seconds: 0.5 with a step of 1/32 adds 512,
        // so 32768 is reached after 64 steps, or two seconds. Particles that CheckPlanes marked
        // dead in the last step are dropped here too.
        if (from.Age < 0 || age >= KoParticle::kAgeEnd)
            continue;
        // Copied into its new slot and changed there: a copy built aside,
        // changed and then copied is read back wide over its narrow
        // changes, which stalls each particle on the store buffer. The
        // moved values come first, since the slot may be the particle's own.
        const KoVector4 position = from.Position + from.Velocity * dt;
        const KoVector4 velocity = from.Velocity * conserve;
        KoParticle& to = Slot(write);
        write = write + 1 == size ? 0 : write + 1;
        ++survivors;
        to = from;
        to.Position = position;
        to.Velocity = velocity;
        to.Age = static_cast<int16_t>(age);
        if (relight)
            to.LightColour = lightColour;
    }
    // Each particle not copied gives one record back, which this same Update may spend on new
    // ones.
    ms_spaceLeft += static_cast<int>(count - survivors);
    m_uNumParticles = survivors;
    // The shared write position is not advanced yet. Update still needs it to place new particles
    // directly behind the survivors.
    m_myBufferOffset = ms_ringBufferPos;
}

// Call once per particle frame. The order matters: survivors are moved before births so that the
// free space is known, and the shared write position advances only after both.
void KoEmitterInstance::Update(const float fTimeStep)
{
    const float dt = fTimeStep;
    // This returns before the frame stamp is written. If the frame counter moves on during a zero
    // step, the next real step counts as a missed frame.
    if (dt == 0.0f)
        return;
    const KoEmitterData& data = *m_pFileEmitter;
    // After frame 41 only frame 42 continues the run. Frame 43, or a second call in frame 41,
    // drops the particles.
    if (m_uLastUpdateFrame + 1 != KoGlobalRenderState::ms_iParticleUpdateFrame) {
        // A frame was missed: the old slots may have been written over.
        ms_deletedCount += static_cast<int>(m_uNumParticles);
        m_uNumParticles = 0;
        m_myBufferOffset = 0;
    }
    m_uLastUpdateFrame = KoGlobalRenderState::ms_iParticleUpdateFrame;

    // The brightness is fetched at most once per render frame, and an override marked by -1 is
    // left alone.
    if ((m_uAttributes & kLit) != 0 && KoLightManager::ms_bPCRT_SH_Enabled &&
        m_iLastLightingUpdateFrame != KoGlobalRenderState::ms_CurrentRenderFrame && m_iLastLightingUpdateFrame != -1) {
        m_iLastLightingUpdateFrame = KoGlobalRenderState::ms_CurrentRenderFrame;
        m_uSHLightColour = Grey(KoLightManager::ms_fPCRT_ParticleBrightness);
    }

    const float rate = Rate();
    const KoVector4 position = BranchMatrix().m_vTran;
    // Without a valid earlier position there is nothing to difference, so the first step reports
    // zero velocity instead of a jump.
    if (m_bLastPositionIsValid) {
        m_vCurrentVelocity = (position - m_vLastPosition) / KoVector4(dt);
    } else {
        m_vCurrentVelocity = KoVector4(0.0f);
        m_bLastPositionIsValid = true;
    }
    m_vLastPosition = position;
    // An idle emitter leaves here, but its position and frame stamp are already current, so it can
    // start again without a velocity spike.
    if (rate <= 0.0f && m_uNumParticles == 0)
        return;

    // Carries fractions of a particle between steps: 0.4 held, plus rate 30 over 0.05 seconds,
    // gives 1.9. One particle spawns and 0.9 is kept.
    m_fSpawnAccumulator += rate * dt;
    // A negative rate must not run up a debt that would delay later births.
    if (m_fSpawnAccumulator < 0.0f)
        m_fSpawnAccumulator = 0.0f;
    const float owed = std::floor(m_fSpawnAccumulator);
    m_UVOffset[0] = WrapUnit(m_UVOffset[0] + dt * data.m_scrollSpeedU);
    m_UVOffset[1] = WrapUnit(m_UVOffset[1] + dt * data.m_scrollSpeedV);

    if (ms_ringBufferSize > 0)
        AgeAndCompact(dt);

    int spawn = FloatToS32(m_fSpawnAccumulator);
    // The cap is three times the authored count, so 20 allows 60. Without a count it is 100.
    const int limit = data.m_maxCount > 0 ? FloatToS32(3.0f * static_cast<float>(data.m_maxCount)) : 100;
    // The sum is taken in 64 bits so that a huge spawn count cannot overflow. With a cap of 60 and
    // 55 alive, a spawn of 10 is cut to 5.
    if (static_cast<int64_t>(m_uNumParticles) + spawn > limit) {
        spawn = limit > static_cast<int>(m_uNumParticles) ? limit - static_cast<int>(m_uNumParticles) : 0;
        m_fSpawnAccumulator = owed; // the fraction owed is dropped
    }
    // The ring is shared, so an emitter below its own cap can still be cut short by the others.
    if (spawn > ms_spaceLeft) {
        spawn = ms_spaceLeft > 0 ? ms_spaceLeft : 0;
        DebugTTYPrint(tty::kGraphics, "%s", kRanOut);
    }
    ms_spaceLeft -= spawn;
    const auto size = static_cast<uint32_t>(ms_ringBufferSize);
    // Slots follow the survivors and wrap at the ring's end. With no ring, ms_spaceLeft is zero,
    // so the loop does not run and the modulo by zero is never reached.
    for (int j = 0; j < spawn; ++j)
        EmitParticle(Slot((static_cast<uint32_t>(ms_ringBufferPos) + m_uNumParticles + static_cast<uint32_t>(j)) % size),
                     j, spawn, dt);
    // The whole owed count comes off even when fewer were spawned, so a full ring does not cause a
    // burst later.
    m_fSpawnAccumulator -= owed;
    m_uNumParticles += static_cast<uint32_t>(spawn);
    // Moves past this emitter's survivors and births, so the next emitter to update writes behind
    // them. In a ring of 100, position 95 with 10 particles becomes 5.
    if (size > 0)
        ms_ringBufferPos = static_cast<int>((static_cast<uint32_t>(ms_ringBufferPos) + m_uNumParticles) % size);

    // The particles as at most two runs: to the ring's end, then from slot 0.
    const auto first = static_cast<uint32_t>(m_myBufferOffset);
    // In that ring of 100, a start of 95 with 10 particles gives a head of 5 and a second run of
    // 5.
    const uint32_t head = size > 0 ? std::min(m_uNumParticles, size - first) : 0;
    const struct {
        KoParticle* particles;
        uint32_t count;
    } runs[2] = {{ms_pParticleRingBuffer + first, head}, {ms_pParticleRingBuffer, m_uNumParticles - head}};
    for (const auto& run : runs) {
        if (run.count == 0)
            continue;
        // Fields come first so that Orient and CheckPlanes see the new velocities. Positions were
        // already advanced with the old ones, so a field's effect on movement shows in the next
        // step.
        for (int32_t f = 0; f < data.m_numFields; ++f)
            data.m_pFields.get()[f].Apply(run.particles, run.count, dt, m_pRenderInstance);
        KoRamp::ApplyRamps(run.particles, run.count, data.m_pColourRamp.get(), data.m_pWidthRamp.get(),
                           data.m_pHeightRamp.get(),
                           data.m_width, data.m_height, data.m_randomScale, m_RunTimeControls.m_fScale,
                           m_RunTimeControls.m_fAlpha);
        Orient(run.particles, run.count, dt);
        CheckPlanes(run.particles, run.count, dt);
    }
    m_ObbTransform = BranchMatrix();
}

// Quads that face their motion take its screen-space direction; spinning
// ones advance their angle.
void KoEmitterInstance::Orient(KoParticle* particles, uint32_t count, float dt)
{
    const KoEmitterData& data = *m_pFileEmitter;
    if (data.m_faceVelocity != 0) {
        KoCamera* camera = AppFunctions::GetCurrentCamera();
        if (camera == nullptr)
            return;
        // The view matrix is read directly below, so it has to be current first.
        camera->BringUpToDate();
        const KoMatrix44& v = camera->m_ViewMat;
        // The y and x columns of the view rotation are the camera's up and right axes in world
        // space.
        KoVector3 up(v.m_vRowX.y, v.m_vRowY.y, v.m_vRowZ.y);
        KoVector3 right(v.m_vRowX.x, v.m_vRowY.x, v.m_vRowZ.x);
        up.Normalise();
        right.Normalise();
        for (uint32_t i = 0; i < count; ++i) {
            const KoVector3 velocity = particles[i].Velocity.AsKoVector3();
            const float x = velocity.DotProduct(right).v, y = velocity.DotProduct(up).v;
            const float lengthSquared = x * x + y * y;
            // Written as a negated test so that a NaN length also takes this branch.
            if (!(lengthSquared > 0.0f)) {
                // Moving along the view axis: no screen direction, drawn unrotated.
                particles[i].ForwardsX = 0;
                particles[i].ForwardsY = 32767;
                continue;
            }
            const float s = KoRecipSqrtEstimate(lengthSquared);
            // The unit direction is stored as 16-bit fixed point: motion straight up the screen
            // gives about (0, 32767), matching the unrotated case above.
            particles[i].ForwardsX = static_cast<int16_t>(FloatToS32(32767.0f * x * s));
            particles[i].ForwardsY = static_cast<int16_t>(FloatToS32(32767.0f * y * s));
        }
    } else if (std::fabs(data.m_rotateSpeed) > kEpsilon) {
        // Half of dt x the spin in degrees, in radians.
        const float step = dt * (kPi * data.m_rotateSpeed / 180.0f) * 0.5f;
        // The angle stays between minus and plus one full turn, so it does not lose precision as
        // it accumulates.
        for (uint32_t i = 0; i < count; ++i)
            particles[i].Rotation = std::fmod(particles[i].Rotation + step, kTwoPi);
    }
}

// Distances are signed along the normal, n.p - c, so the plane's normal is expected to have unit
// length.
void KoEmitterInstance::CheckPlanes(KoParticle* particles, const unsigned int count, const KoFloatInVec& dt)
{
    const KoEmitterData& data = *m_pFileEmitter;
    const KoVector3 n = data.m_vPlaneNormal.Get().AsKoVector3();
    const float c = data.m_fPlaneConst;
    // Particles behind the plane or within 0.01 of it are killed. Only the age is marked; the slot
    // stays counted until the next AgeAndCompact drops it.
    if (data.m_ePlaneMode == 1) {
        for (uint32_t i = 0; i < count; ++i)
            if (n.DotProduct(particles[i].Position.AsKoVector3()).v - c <= 0.01f)
                particles[i].Age = KoParticle::kDead;
    } else if (data.m_ePlaneMode == 2) {
        // Compares the side the particle is on now with the side it would reach in one more step,
        // and acts only on a crossing, from either side.
        for (uint32_t i = 0; i < count; ++i) {
            KoParticle& p = particles[i];
            const KoVector3 position = p.Position.AsKoVector3();
            const KoVector3 velocity = p.Velocity.AsKoVector3();
            const float d0 = n.DotProduct(position).v - c;
            const float d1 = n.DotProduct(position + velocity * dt).v - c;
            if ((d0 < 0.0f) == (d1 < 0.0f))
                continue;
            // To the plane, mirrored, then on for the rest of the step.
            const KoVector3 mirrored = velocity - n * (2.0f * velocity.DotProduct(n).v);
            const KoVector3 there = position + velocity.GetNormalised() * std::fabs(d0);
            const KoVector3 after = there + mirrored.GetNormalised() * std::fabs(d1);
            // The position keeps its w. The mirrored velocity reverses only the part along the
            // normal: (1, -2, 0) against (0, 1, 0) becomes (1, 2, 0).
            p.Position = KoVector4(after, p.Position.w);
            p.Velocity = KoVector4(mirrored, 0.0f);
        }
    }
}

void KoEmitterInstance::Render()
{
    if (m_pRenderer == nullptr)
        return;
    // Both current-instance pointers are valid only during the renderer's call and are cleared
    // afterwards, so nothing should read them outside it.
    KoRenderInstance::ms_pCurrentInstance = m_pRenderInstance;
    ms_pCurrentInstance = this;
    m_pRenderer->Render();
    KoRenderInstance::ms_pCurrentInstance = nullptr;
    ms_pCurrentInstance = nullptr;
}

int KoEmitterInstance::GetSortedIndices(unsigned short* indices)
{
    // The particles may wrap past the ring's end, so they are given as a start offset and a count,
    // not as a pointer.
    return ParticleSorter::GetSortedIndices(this, m_myBufferOffset, m_uNumParticles, indices);
}

void KoEmitterManager::Remove(KoEmitterInstance* emitter)
{
    const auto& hook = emitter->m_VornSortListHook_EmitterEntryHook;
    // A lone entry has no neighbours either, so null links alone do not prove absence; it must
    // also not be the first. This makes removing an unlisted emitter do nothing.
    if (hook.m_pNext == nullptr && hook.m_pPrev == nullptr && m_Emitters.GetFirst() != emitter)
        return;
    m_Emitters.Remove(emitter);
}
