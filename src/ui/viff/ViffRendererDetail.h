#pragma once

#include <cstdint>

#include "platform/gx/GX.h"
#include "ui/viff/ViffKeyFrame.h"
#include "ui/system/VrnMatrix.h"

class CGroupObject;
class CSceneEntry;
class CScissorObject;
class WiiTextureEntry;

// The renderer's shared steps, for its own source files.
namespace viff_render {

// The engine blend mode of a payload's blend type, sent when it differs.
void SetBlendType(int32_t blendType);
// The hardware scissor of an object drawn in `scene`: the scissor object's
// region in screen pixels clamped into the scene's clip rectangle, or that
// rectangle for none.
void SetScissor(CScissorObject* scissor, const CSceneEntry& scene);
// A point in tool pixels to the screen.
VrnVector2 ToScreen(const VrnVector4& p, const CSceneEntry& scene);
// The key frame's colour, 0 to 1, times the parent group's.
void ObjectColour(float out[4], const Viff::KeyFrame::KeyFrameData& kf, const CGroupObject* parent);
GXColor ToRGBA8(const float colour[4]);
// A colour as one word, red in the top byte.
inline uint32_t Packed(GXColor c)
{
    return uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | c.a;
}
// One unlit colour channel from the material colour (left as it is for
// null), positions and texture coordinates as floats in format 0.
void SetTexturedQuadState(const GXColor* materialColour);
// The used part of a texture's image, its top-left Width × Height texels,
// as the corners' texture coordinates (top-left, top-right, bottom-right,
// bottom-left).
void UsedPart(const WiiTextureEntry& texture, float u[4], float v[4]);
// Corners top-left, top-right, bottom-right, bottom-left, sent as a strip.
void SendTexturedStrip(const VrnToolVertex corners[4]);

} // namespace viff_render
