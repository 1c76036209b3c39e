// The birth of one particle: size, place and velocity by emitter type, the
// emitter's frame, birth time within the update, spin, life and colour.
#include <algorithm>
#include <cmath>

#include "engine/particles/KoEmitterData.h"
#include "engine/particles/KoEmitterInstance.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/maths/KoMathsConstants.h"
#include "platform/ConsoleArithmetic.h"

namespace {

// As a Life this is a rate of 8388608 lifetimes per second, so a step of even a microsecond spans
// more than eight of them.
constexpr float kDeadLife = 8388608.0f; // gone by the next update

// Type 2 has no name here; EmitParticle sends it, like a curve emitter without a curve, to the
// branch that places the particle at the emitter at rest.
enum EmitterType : int32_t { kDirectional = 0, kOmni = 1, kCurve = 3, kVolume = 4 };
enum VolumeShape : int32_t { kCube = 0, kBall = 1, kCylinder = 2 };

KoVector3 Normalised(const KoVector3& v) { return v * KoRecipSqrtEstimate(v.GetLengthSquared().v); }

// Three random numbers as a centred point: the first drawn is z.
KoVector3 RandomCentred()
{
    // Drawn into named locals because C++ leaves the order of evaluating constructor arguments
    // open, and the sequence must give z, then y, then x.
    const float a = KoParticleRandom::Next();
    const float b = KoParticleRandom::Next();
    const float c = KoParticleRandom::Next();
    return KoVector3(c - 0.5f, b - 0.5f, a - 0.5f);
}

float Lerp(float low, float high, float r) { return low + r * (high - low); }

} // namespace

// Fills one ring record. The random numbers come from one shared sequence, so adding, dropping or
// moving a draw changes every later particle. Rotation is written only for a spinning emitter, and
// ForwardsX and ForwardsY not at all: they keep what the caller's record held.
void KoEmitterInstance::EmitParticle(KoParticle& particle, const int iCurrSpawnNo, const int iSpawnCount,
                                     const float fTimeStep)
{
    const KoEmitterData& data = *m_pFileEmitter;
    const RunTimeControls& controls = m_RunTimeControls;
    const float dt = fTimeStep;
    KoParticle& p = particle;

    // With m_randomScale 0.2 and a draw of 0.75 the factor is 1 + 0.2 * 0.5 = 1.1. The number is
    // drawn even when m_randomScale is 0.
    const float s = (1.0f + data.m_randomScale * (2.0f * KoParticleRandom::Next() - 1.0f)) * controls.m_fScale;
    p.Scale = s;
    p.Width = s * data.m_width;
    p.Height = s * data.m_height;
    p.AlphaScale = controls.m_fAlpha;

    const bool local = IsLocalSpace();
    const KoMatrix44 toLocal = local ? LocalFrameInverse() : KoMatrix44Constants::IDENTITY();
    const KoMatrix44& m = BranchMatrix();
    const KoVector4 at = m.m_vTran;
    const KoVector3 direction = data.m_direction.Get().AsKoVector3();

    // The place in world space; the velocity in the emitter's frame.
    KoVector3 position = at.AsKoVector3();
    KoVector3 velocity(0.0f);
    bool moving = true;
    const int32_t type = data.m_type;
    if (type == kDirectional || type == kOmni || (type == kCurve && data.m_pCurve)) {
        const float speed = Lerp(data.m_speedMin, data.m_speedMax, KoParticleRandom::Next());
        if (type == kDirectional) {
            if (data.m_spread < kEpsilon) {
                velocity = direction * speed;
            } else {
                // Two axes across the direction. The small x and z in the helper vector keep the
                // cross product from vanishing when the direction is straight up.
                const KoVector3 a = Normalised(KoVector3(kEpsilon, 1.0f, kEpsilon).CrossProduct(direction));
                const KoVector3 b = Normalised(direction.CrossProduct(a));
                const float r1 = KoParticleRandom::Next();
                const float r2 = KoParticleRandom::Next();
                const KoVector3 o = a * (data.m_spread * (2.0f * r1 - 1.0f)) + b * (data.m_spread * (2.0f * r2 - 1.0f));
                // The further the offset leans out, the less of the direction is added: an offset
                // of length 0.5 leaves 0.75 of it. The cap at 1 stops the weight going negative,
                // which would turn wide particles backwards.
                const float lengthSquared = std::min(o.GetLengthSquared().v, 1.0f);
                velocity = Normalised(o + direction * (1.0f - lengthSquared)) * speed;
            }
        } else if (type == kOmni) {
            velocity = Normalised(RandomCentred()) * speed;
        } else {
            const float t = KoParticleRandom::Next();
            const KoCurve& curve = *m_CurveInstance.m_pCurve;
            position = curve.GetPointOnCurve(t, m_pRenderInstance).AsKoVector3();
            if (data.m_tangentSpeed > kEpsilon) {
                // The tangent comes from a second point 0.05 away, on the side that stays within
                // the curve's 0 to 1. For t = 0.8 it lies at 0.75, for t = 0.2 at 0.25; swapping
                // the difference keeps the velocity towards rising t in both cases.
                const KoVector3 q = curve.GetPointOnCurve(t > 0.5f ? t - 0.05f : t + 0.05f, m_pRenderInstance)
                                        .AsKoVector3();
                velocity = Normalised(t > 0.5f ? position - q : q - position) * speed;
            } else {
                velocity = direction * speed;
            }
        }
    } else if (type == kVolume && data.m_volumeShape >= kCube && data.m_volumeShape <= kCylinder) {
        // The cube spans -0.5 to 0.5 on each axis, whereas the ball has radius 1 and the cylinder
        // radius 1 with y from -1 to 1. Cylinder particles start on its side, not inside.
        KoVector3 q = RandomCentred();
        if (data.m_volumeShape == kBall) {
            q = Normalised(q) * KoParticleRandom::Next();
        } else if (data.m_volumeShape == kCylinder) {
            const float inPlane = KoRecipSqrtEstimate(q.x * q.x + q.z * q.z);
            q = KoVector3(q.x * inPlane, 2.0f * KoParticleRandom::Next() - 1.0f, q.z * inPlane);
        }
        velocity = Normalised(q) * data.m_awayFromCenter;
        velocity += Normalised(RandomCentred()) * data.m_randomDirection;
        velocity += KoVector3(0.0f, data.m_alongAxis, 0.0f);
        velocity += direction * data.m_directionalSpeed;
        // Swapping x and z with one sign changed gives a vector at right angles to q in the xz
        // plane, so this part circles the y axis.
        velocity += Normalised(KoVector3(q.z, 0.0f, -q.x)) * data.m_aroundAxis;
        // Only the random part of the speed.
        if (velocity.GetLengthSquared().v > kEpsilon)
            velocity += Normalised(velocity) * (KoParticleRandom::Next() * (data.m_speedMax - data.m_speedMin));
        // The unit volume into the emitter's frame.
        position = (q * data.m_convertorFactor).MatrixMultiply(m);
    } else {
        // No type, shape or curve to place it by: born at the emitter, at rest.
        moving = false;
    }

    if (moving) {
        // Into the emitter's frame; the frame's scale does not change the speed.
        velocity *= data.m_convertorFactor;
        // Each component is divided by its row's length, because the multiplication by the matrix
        // below scales it by that length again. A row of length 2 halves x here and doubles it
        // there.
        velocity.x /= 1.0f / KoRecipSqrtEstimate(m.m_vRowX.AsKoVector3().GetLengthSquared().v);
        velocity.y /= 1.0f / KoRecipSqrtEstimate(m.m_vRowY.AsKoVector3().GetLengthSquared().v);
        velocity.z /= 1.0f / KoRecipSqrtEstimate(m.m_vRowZ.AsKoVector3().GetLengthSquared().v);
        velocity *= controls.m_fSpeed;
        velocity = velocity.MatrixMultiply33(m);
    }
    if (local) {
        position = position.MatrixMultiply(toLocal);
        velocity = velocity.MatrixMultiply33(toLocal);
    }
    // With w at 1 and 0, adding a velocity to a position leaves it a point.
    p.Position = KoVector4(position, 1.0f);
    p.Velocity = KoVector4(velocity, 0.0f);

    // The part of the update the particle has already lived. Four even births give 0, 0.25, 0.5
    // and 0.75; this case draws no random number.
    const float f = (data.m_flags & kFlagEvenBirths) != 0
                        ? static_cast<float>(iCurrSpawnNo) / static_cast<float>(iSpawnCount)
                        : KoParticleRandom::Next();
    if (data.m_rotateSpeed != 0.0f)
        p.Rotation = kTwoPi * KoParticleRandom::Next();
    const float lifetime = Lerp(data.m_lifeMin, data.m_lifeMax, KoParticleRandom::Next()) * controls.m_fLife;
    // Life is a reciprocal, 0.5 for a lifetime of two seconds; the test keeps a zero or tiny
    // lifetime out of the division.
    p.Life = lifetime >= kEpsilon ? 1.0f / lifetime : kDeadLife;

    // A list number past the last names no list: plain colour.
    const uint32_t list = data.m_randomColour <= KoEmitterData::kRandomColourLists ? data.m_randomColour : 0;
    if (list == 0) {
        p.Colour = 0xFFFFFF00u | (static_cast<uint32_t>(FloatToS32(255.0f * p.AlphaScale)) & 0xFF);
    } else {
        // The table holds alpha in the top byte, the particle in the lowest: 0x80FF4020 becomes
        // 0xFF402080 at an AlphaScale of 1. The list's size must not be 0.
        const uint32_t c = KoEmitterData::ms_randomColours[list][KoParticleRandom::NextValue() %
                                                                KoEmitterData::ms_randomColourListSize[list]];
        const auto alpha = static_cast<float>(c >> 24);
        p.Colour = (c & 0x00FFFFFF) << 8 | (static_cast<uint32_t>(FloatToS32(alpha * p.AlphaScale)) & 0xFF);
    }
    p.LightColour = m_uSHLightColour;

    // Born part of the way through the update: aged and moved by that part,
    // from where the emitter was then.
    const int32_t age = FloatToS32(f * p.Life * 32768.0f * dt);
    // A lifetime of 2 s, a step of 1/30 s and f = 0.5 give 0.5 * 0.5 * 32768 / 30, about 273. An
    // age of 32768 or more would not fit the 16-bit field, so it becomes kDead.
    p.Age = age >= KoParticle::kAgeEnd ? KoParticle::kDead : static_cast<int16_t>(age);
    p.Position += p.Velocity * (dt * f);
    // In world space the emitter has moved on since the birth, so its travel over that time is
    // taken off. The inherited velocity is added last and so plays no part in this first move.
    // Local-space particles ride with their frame and need neither.
    if (!local) {
        p.Position -= m_vCurrentVelocity * (dt * f);
        p.Velocity += m_vCurrentVelocity * data.m_inheritFactor;
    }
}
