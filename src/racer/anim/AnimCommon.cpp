/*
 * Does the arithmetic that combines poses and texture transforms for the blend strategies. A
 * direct blend moves one pose toward another; an additive one first turns a pose into its
 * difference from a base, then applies that difference to the current pose by weight. The two
 * additive steps have to agree on the mask and on the order of the rotation product. Entries are
 * worked out one by one, so the output may be the same array as an input.
 */
#include "racer/anim/AnimCommon.h"

namespace {

// Equals the inverse rotation only for a quaternion of unit length.
KoQuaternion Conjugate(const KoQuaternion& q)
{
    const KoVector4& v = q.GetAsVector4();
    return KoQuaternion(KoVector4(-v.x, -v.y, -v.z, v.w));
}

KoQuaternion Product(const KoQuaternion& a, const KoQuaternion& b)
{
    KoQuaternion r = a;
    r *= b;
    return r;
}

KoQuaternion Nlerp(const KoQuaternion& a, const KoQuaternion& b, float w)
{
    KoQuaternion r;
    a.SafeNormalisedLerp(b, w, r);
    return r;
}

// Each of the five values through f.
template <typename F>
void ForEachValue(KoTextureTransform& out, const KoTextureTransform& a, const KoTextureTransform& b, F f)
{
    out.PosU = f(a.PosU, b.PosU);
    out.PosV = f(a.PosV, b.PosV);
    out.Angle = f(a.Angle, b.Angle);
    out.ScaleU = f(a.ScaleU, b.ScaleU);
    out.ScaleV = f(a.ScaleV, b.ScaleV);
}

} // namespace

namespace AnimCommon {

void ApplyBlendResult(KoAnimationDest* dst, const KoAnimationDest* src, uint32_t n, float w)
{
    for (uint32_t i = 0; i < n; ++i) {
        dst[i].rotation = Nlerp(dst[i].rotation, src[i].rotation, w);
        // Moves by a share of the distance: 2 toward 6 at w 0.25 gives 3.
        dst[i].translation += (src[i].translation - dst[i].translation) * w;
        dst[i].scale += (src[i].scale - dst[i].scale) * w;
    }
}

void ApplyBlendUVResult(KoTextureTransform* dst, const KoTextureTransform* src, const KoTextureTransform* base,
                        uint32_t n, float w)
{
    for (uint32_t i = 0; i < n; ++i)
        ForEachValue(dst[i], base[i], src[i], [w](float b, float s) { return (1.0f - w) * b + w * s; });
}

void ComputeAdditivePose(KoAnimationDest* out, const KoAnimationDest* pose, const KoAnimationDest* base, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        // The turn that leads from base to pose. Multiplied onto base from the left it gives pose
        // again, which is why the strategies apply it with postMultiply false.
        out[i].rotation = Product(pose[i].rotation, Conjugate(base[i].rotation));
        out[i].translation = pose[i].translation - base[i].translation;
        // Scale is kept as a difference and not a ratio: 1.5 over a base of 1.0 gives 0.5, and 0
        // means unchanged.
        out[i].scale = pose[i].scale - base[i].scale;
    }
}

void ComputeAdditivePose(KoAnimationDest* out, const KoAnimationDest* pose, const KoAnimationDest* base, uint32_t n,
                         const uint8_t* mask)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (mask[i] != 0 && base != nullptr)
            ComputeAdditivePose(out + i, pose + i, base + i, 1);
        else
            out[i] = pose[i];
    }
}

void ComputeAdditiveUVTransforms(KoTextureTransform* out, const KoTextureTransform* uv,
                                 const KoTextureTransform* base, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        ForEachValue(out[i], uv[i], base[i], [](float u, float b) { return u - b; });
}

// Needs a base wherever the mask is clear; AnimBlendReplace::Blend tests for one before it calls.
void ComputeAdditiveUVTransforms(KoTextureTransform* out, const KoTextureTransform* uv,
                                 const KoTextureTransform* base, uint32_t n, const uint8_t* mask)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (mask[i] != 0)
            out[i] = uv[i];
        else
            ComputeAdditiveUVTransforms(out + i, uv + i, base + i, 1);
    }
}

void ApplyAdditiveResult(KoAnimationDest* dst, const KoAnimationDest* cur, const KoAnimationDest* delta, uint32_t n,
                         float w, bool postMultiply)
{
    for (uint32_t i = 0; i < n; ++i) {
        const KoQuaternion moved = postMultiply ? Product(cur[i].rotation, delta[i].rotation)
                                                : Product(delta[i].rotation, cur[i].rotation);
        // A partial weight goes only part of the way to the fully moved pose: a translation of 10
        // with a delta of 4 at w 0.5 gives 12.
        dst[i].rotation = Nlerp(cur[i].rotation, moved, w);
        dst[i].translation = cur[i].translation + delta[i].translation * w;
        dst[i].scale = cur[i].scale + delta[i].scale * w;
    }
}

void ApplyAdditiveResult(KoAnimationDest* dst, const KoAnimationDest* cur, const KoAnimationDest* delta, uint32_t n,
                         const uint8_t* mask, float w)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (mask[i] != 0) {
            ApplyAdditiveResult(dst + i, cur + i, delta + i, 1, w, false);
        } else if (w == 1.0f) {
            // At full weight nothing of cur is left, so a plain copy avoids the rounding of a
            // lerp.
            dst[i] = delta[i];
        } else {
            // Here delta is a whole pose, so its distance from cur is scaled: cur 10 and delta 4
            // at w 0.5 give 7, where a masked bone would get 12.
            dst[i].rotation = Nlerp(cur[i].rotation, delta[i].rotation, w);
            dst[i].translation = cur[i].translation + (delta[i].translation - cur[i].translation) * w;
            dst[i].scale = cur[i].scale + (delta[i].scale - cur[i].scale) * w;
        }
    }
}

void ApplyAdditiveUVResult(KoTextureTransform* dst, const KoTextureTransform* src, const KoTextureTransform* delta,
                           uint32_t n, float w)
{
    for (uint32_t i = 0; i < n; ++i)
        ForEachValue(dst[i], src[i], delta[i], [w](float s, float d) { return s + w * d; });
}

} // namespace AnimCommon
