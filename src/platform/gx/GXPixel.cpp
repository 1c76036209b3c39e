/*
 * Sets the pixel-engine state: depth, blending, alpha, culling, dither, field masks, depth
 * textures and fog. Most GXSet calls pass their arguments to Send as a command, while
 * GXSetPixelFmt and the GXPoke calls write the live state directly. The functions in apply test
 * their arguments before the first write, so a false return leaves State unchanged. The poke
 * settings live in their own record, State::poke, apart from the drawing settings of the same
 * kind.
 */
#include "platform/gx/GXCommand.h"
#include "platform/os/OSReport.h"

namespace {

using host_gx::State;

// Shared by BlendMode and GXPokeBlendMode, so both accept the same values. It has to pass before
// BlendOf runs, because BlendOf narrows each value to 8 bits without checking.
bool IsBlend(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op)
{
    return mode <= GX_BM_SUBTRACT && source <= GX_BL_INVDSTALPHA && destination <= GX_BL_INVDSTALPHA && op <= GX_LO_SET;
}

host_gx::Blend BlendOf(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op)
{
    return {static_cast<uint8_t>(mode), static_cast<uint8_t>(source), static_cast<uint8_t>(destination),
            static_cast<uint8_t>(op)};
}

bool IsFogType(uint32_t type)
{
    // The fog types are not contiguous: 3, 8, 9 and 11 lie inside the range but name no type, so a
    // plain range test would let them through.
    return type == GX_FOG_NONE || (type >= GX_FOG_PERSP_LIN && type <= GX_FOG_ORTHO_REVEXP2 && type != 3 && type != 8 &&
                                   type != 9 && type != 11);
}

} // namespace

namespace host_gx::apply {

bool SetZMode(State& s, bool compare, GXCompare function, bool update)
{
    if (function > GX_ALWAYS)
        return false;
    s.z = {compare, static_cast<uint8_t>(function), update};
    return true;
}

bool ZCompLoc(State& s, bool beforeTexture)
{
    s.zBeforeTexture = beforeTexture;
    return true;
}

bool ColorUpdate(State& s, bool update)
{
    s.colourUpdate = update;
    return true;
}

bool AlphaUpdate(State& s, bool update)
{
    s.alphaUpdate = update;
    return true;
}

bool CullMode(State& s, GXCullMode mode)
{
    if (mode > GX_CULL_ALL)
        return false;
    // Kept as the enum itself, which GXGetCullMode hands back without conversion.
    s.cullMode = mode;
    return true;
}

bool BlendMode(State& s, GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op)
{
    if (!IsBlend(mode, source, destination, op))
        return false;
    s.blend = BlendOf(mode, source, destination, op);
    return true;
}

bool SetAlphaCompare(State& s, GXCompare comp0, uint32_t ref0, GXAlphaOp op, GXCompare comp1, uint32_t ref1)
{
    // The references arrive as 32-bit values, so they are checked here even though
    // GXSetAlphaCompare can only supply 0 to 255.
    if (comp0 > GX_ALWAYS || comp1 > GX_ALWAYS || op > GX_AOP_XNOR || ref0 > 0xFF || ref1 > 0xFF)
        return false;
    s.alphaCompare = {static_cast<uint8_t>(comp0), static_cast<uint8_t>(ref0), static_cast<uint8_t>(op),
                      static_cast<uint8_t>(comp1), static_cast<uint8_t>(ref1)};
    return true;
}

bool Dither(State& s, bool dither)
{
    s.dither = dither;
    return true;
}

bool DstAlpha(State& s, bool enable, uint32_t alpha)
{
    // The alpha must fit 8 bits even when enable is false, since it is stored either way.
    if (alpha > 0xFF)
        return false;
    s.dstAlphaEnable = enable;
    s.dstAlpha = static_cast<uint8_t>(alpha);
    return true;
}

bool FieldMask(State& s, bool odd, bool even)
{
    s.oddFieldMask = odd;
    s.evenFieldMask = even;
    return true;
}

bool CoPlanar(State& s, bool enable)
{
    s.coPlanar = enable;
    return true;
}

bool ZTexture(State& s, GXZTexOp op, GXTexFmt format, uint32_t bias)
{
    // A depth format is required whatever the op is, and GX_MAX_Z24 itself is still an accepted
    // bias.
    const bool depthFormat = format == GX_TF_Z8 || format == GX_TF_Z16 || format == GX_TF_Z24X8;
    if (op > GX_ZT_REPLACE || !depthFormat || bias > GX_MAX_Z24)
        return false;
    s.zTextureOp = static_cast<uint8_t>(op);
    s.zTextureFormat = static_cast<uint8_t>(format);
    s.zTextureBias = bias;
    return true;
}

bool SetFog(State& s, GXFogType type, std::array<float, 4> range, GXColor colour)
{
    if (!IsFogType(type))
        return false;
    Fog& f = s.fog;
    f.type = static_cast<uint8_t>(type);
    // The array order is start, end, near, far, and GXSetFog builds it the same way; change both
    // together. The range adjustment fields of the same record are left alone, so SetFog and
    // FogRangeAdj can come in either order.
    f.startZ = range[0];
    f.endZ = range[1];
    f.nearZ = range[2];
    f.farZ = range[3];
    f.colour = colour;
    return true;
}

bool FogRangeAdj(State& s, bool enable, uint32_t center, GXFogAdjTable table)
{
    // The centre is stored in 16 bits; without this test 0x10000 would become 0.
    if (center > 0xFFFF)
        return false;
    s.fog.rangeAdjust = enable;
    s.fog.rangeCenter = static_cast<uint16_t>(center);
    s.fog.rangeTable = table;
    return true;
}

} // namespace host_gx::apply

void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 zFormat)
{
    OS_ASSERT(pixelFormat <= GX_PF_RGB565_Z16 && zFormat <= GX_ZC_FAR);
    // The limits are tested again after the assertion so that a bad format is never stored, even
    // if execution continues past it. Nothing changes either when NotRecording() returns false, as
    // this setting is written directly and not sent as a command.
    if (!host_gx::NotRecording() || pixelFormat > GX_PF_RGB565_Z16 || zFormat > GX_ZC_FAR)
        return;
    host_gx::Live().pixelFormat = pixelFormat;
    host_gx::Live().zFormat = zFormat;
}

void GXSetZMode(GXBool compare, GXCompare function, GXBool update)
{
    // Comparing with GX_FALSE turns every nonzero GXBool into true, so a flag of 2 is stored the
    // same as 1.
    host_gx::Send<host_gx::ZModeCmd>(compare != GX_FALSE, function, update != GX_FALSE);
}

void GXSetZCompLoc(GXBool beforeTexture) { host_gx::Send<host_gx::ZCompLocCmd>(beforeTexture != GX_FALSE); }

void GXSetColorUpdate(GXBool update) { host_gx::Send<host_gx::ColorUpdateCmd>(update != GX_FALSE); }

void GXSetAlphaUpdate(GXBool update) { host_gx::Send<host_gx::AlphaUpdateCmd>(update != GX_FALSE); }

void GXSetCullMode(GXCullMode mode) { host_gx::Send<host_gx::CullModeCmd>(mode); }

// The caller must pass a valid pointer. The result is the mode in the live state at the time of
// the call.
void GXGetCullMode(GXCullMode* mode) { *mode = host_gx::LiveView().cullMode; }

void GXSetBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op)
{
    host_gx::Send<host_gx::BlendModeCmd>(mode, source, destination, op);
}

void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1)
{
    host_gx::Send<host_gx::AlphaCompareCmd>(comp0, uint32_t{ref0}, op, comp1, uint32_t{ref1});
}

void GXSetDither(GXBool dither) { host_gx::Send<host_gx::DitherCmd>(dither != GX_FALSE); }

void GXSetDstAlpha(GXBool enable, uint8_t alpha)
{
    host_gx::Send<host_gx::DstAlphaCmd>(enable != GX_FALSE, uint32_t{alpha});
}

void GXSetFieldMask(GXBool oddMask, GXBool evenMask)
{
    host_gx::Send<host_gx::FieldMaskCmd>(oddMask != GX_FALSE, evenMask != GX_FALSE);
}

void GXSetCoPlanar(GXBool enable) { host_gx::Send<host_gx::CoPlanarCmd>(enable != GX_FALSE); }

void GXSetZTexture(GXZTexOp op, GXTexFmt format, uint32_t bias)
{
    host_gx::Send<host_gx::ZTextureCmd>(op, format, bias);
}

void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor colour)
{
    host_gx::Send<host_gx::FogCmd>(type, std::array<float, 4>{startZ, endZ, nearZ, farZ}, colour);
}

void GXSetFogRangeAdj(GXBool enable, uint16_t center, const GXFogAdjTable* table)
{
    // The table's contents go into the command, not its address. A null table is replaced by a
    // value-initialised one, so a caller that only disables the adjustment need not supply any.
    host_gx::Send<host_gx::FogRangeAdjCmd>(enable != GX_FALSE, uint32_t{center},
                                           table != nullptr ? *table : GXFogAdjTable{});
}

void GXPokeColorUpdate(GXBool update) { host_gx::Live().poke.colourUpdate = update != GX_FALSE; }

void GXPokeAlphaUpdate(GXBool update) { host_gx::Live().poke.alphaUpdate = update != GX_FALSE; }

void GXPokeDither(GXBool dither) { host_gx::Live().poke.dither = dither != GX_FALSE; }

void GXPokeBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op)
{
    OS_ASSERT(IsBlend(mode, source, destination, op));
    // A rejected combination leaves the previous poke blend in place.
    if (IsBlend(mode, source, destination, op))
        host_gx::Live().poke.blend = BlendOf(mode, source, destination, op);
}

void GXPokeAlphaMode(GXCompare function, uint8_t threshold)
{
    OS_ASSERT(function <= GX_ALWAYS);
    // The mask keeps the low three bits, so values 0 to 7 pass unchanged. If execution continues
    // past the assertion, 9 is stored as 1, whereas GXPokeAlphaRead ignores a bad mode.
    host_gx::Live().poke.alphaFunction = static_cast<uint8_t>(function & 7);
    host_gx::Live().poke.alphaThreshold = threshold;
}

void GXPokeAlphaRead(GXAlphaReadMode mode)
{
    OS_ASSERT(mode <= GX_READ_NONE);
    if (mode <= GX_READ_NONE)
        host_gx::Live().poke.alphaRead = static_cast<uint8_t>(mode);
}

void GXPokeDstAlpha(GXBool enable, uint8_t alpha)
{
    host_gx::Live().poke.dstAlphaEnable = enable != GX_FALSE;
    host_gx::Live().poke.dstAlpha = alpha;
}

void GXPokeZMode(GXBool compare, GXCompare function, GXBool update)
{
    OS_ASSERT(function <= GX_ALWAYS);
    // All three depth fields are replaced together, with the function masked as in
    // GXPokeAlphaMode. State::z, which SetZMode writes, is not touched.
    host_gx::Live().poke.z = {compare != GX_FALSE, static_cast<uint8_t>(function & 7), update != GX_FALSE};
}
