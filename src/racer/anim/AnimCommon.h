#pragma once

#include <cstdint>

#include "engine/animation/KoAnimation.h"
#include "engine/tree/KoRenderTree.h"

// Pose arithmetic over arrays of n poses (rotations are quaternions blended
// by normalised lerp) or n texture transforms. A mask holds one byte per
// bone (or per texture matrix), non-zero where set.
namespace AnimCommon {

// dst moves toward src by w.
void ApplyBlendResult(KoAnimationDest* dst, const KoAnimationDest* src, uint32_t n, float w);
// dst = (1 - w) base + w src, value by value.
void ApplyBlendUVResult(KoTextureTransform* dst, const KoTextureTransform* src, const KoTextureTransform* base,
                        uint32_t n, float w);
// out = the motion of pose relative to base.
void ComputeAdditivePose(KoAnimationDest* out, const KoAnimationDest* pose, const KoAnimationDest* base, uint32_t n);
// As above on the mask's bones when a base is given; the pose itself elsewhere.
void ComputeAdditivePose(KoAnimationDest* out, const KoAnimationDest* pose, const KoAnimationDest* base, uint32_t n,
                         const uint8_t* mask);
void ComputeAdditiveUVTransforms(KoTextureTransform* out, const KoTextureTransform* uv,
                                 const KoTextureTransform* base, uint32_t n);
// Masked matrices keep their own transform; the others become relative.
void ComputeAdditiveUVTransforms(KoTextureTransform* out, const KoTextureTransform* uv,
                                 const KoTextureTransform* base, uint32_t n, const uint8_t* mask);
// dst = cur plus w times the motion delta (rotation delta x cur, or
// cur x delta with `postMultiply`).
void ApplyAdditiveResult(KoAnimationDest* dst, const KoAnimationDest* cur, const KoAnimationDest* delta, uint32_t n,
                         float w, bool postMultiply);
// Masked bones add the motion; the others take delta as their own pose,
// faded in by w.
void ApplyAdditiveResult(KoAnimationDest* dst, const KoAnimationDest* cur, const KoAnimationDest* delta, uint32_t n,
                         const uint8_t* mask, float w);
void ApplyAdditiveUVResult(KoTextureTransform* dst, const KoTextureTransform* src, const KoTextureTransform* delta,
                           uint32_t n, float w);

} // namespace AnimCommon
