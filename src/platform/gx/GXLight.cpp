/*
 * Turns lighting calls into chip state: the channel count, channel control, ambient and material
 * registers, and eight lights. The GXInitLight setters and GXInitSpecularDir only fill a light
 * object in the caller's memory; changes made there take effect once GXLoadLightObjImm copies the
 * fields into a host_gx::Light and sends it. The functions in apply check their arguments before
 * the first write, so a false return leaves State as it was.
 */
#include <bit>
#include <cmath>

#include "platform/gx/GXCommand.h"
#include "platform/os/OSReport.h"

namespace {

using host_gx::State;

// Channel indices in State::channels and the colour registers they use.
constexpr uint32_t kColour0 = 0, kColour1 = 1, kAlpha0 = 2, kAlpha1 = 3;

// Which of the colour and alpha halves of register pair `pair` a channel id
// names: bit 0 colour, bit 1 alpha; 0 for ids that name no register.
uint32_t Halves(GXChannelID channel, uint32_t& pair)
{
    // The subtractions rely on the two ids of a group being consecutive: GX_COLOR1A1 gives pair 1
    // and returns 3. An unknown id leaves pair untouched, so callers test for 0 before using it.
    switch (channel) {
    case GX_COLOR0:
    case GX_COLOR1:
        pair = channel - GX_COLOR0;
        return 1;
    case GX_ALPHA0:
    case GX_ALPHA1:
        pair = channel - GX_ALPHA0;
        return 2;
    case GX_COLOR0A0:
    case GX_COLOR1A1:
        pair = channel - GX_COLOR0A0;
        return 3;
    default:
        return 0;
    }
}

bool SetRegister(GXColor (&registers)[2], GXChannelID channel, GXColor colour)
{
    uint32_t pair = 0;
    const uint32_t halves = Halves(channel, pair);
    if (halves == 0)
        return false;
    // Only the named half changes. With {10, 20, 30, 40} in the register, GX_ALPHA0 and an alpha
    // of 255 leave {10, 20, 30, 255}; a combined id runs both branches and replaces all four
    // components.
    GXColor& r = registers[pair];
    if (halves & 1)
        r = {colour.r, colour.g, colour.b, r.a};
    if (halves & 2)
        r.a = colour.a;
    return true;
}

// A direction turned far away: where a light along it sits.
constexpr float kFarAway = 1.0e18f;

} // namespace

namespace host_gx {

void Field<Light>::Put(BitWriter& w, const Light& l, uint32_t)
{
    Field<GXColor>::Put(w, l.colour, 32);
    for (const float* v : {l.a, l.k, l.pos, l.dir})
        for (int i = 0; i < 3; ++i)
            Field<float>::Put(w, v[i], 32);
}

Light Field<Light>::Get(BitReader& r, uint32_t)
{
    Light l{};
    // Reads must follow the order Put writes: colour, then a, k, pos and dir, three floats each.
    // Put writes no tags, so a changed order on one side would mix up the fields silently.
    l.colour = Field<GXColor>::Get(r, 32);
    for (float* v : {l.a, l.k, l.pos, l.dir})
        for (int i = 0; i < 3; ++i)
            v[i] = Field<float>::Get(r, 32);
    return l;
}

namespace apply {

bool NumChans(State& s, uint32_t count)
{
    if (count > 2)
        return false;
    s.numChans = static_cast<uint8_t>(count);
    return true;
}

bool ChanCtrl(State& s, GXChannelID channel, bool enable, GXColorSrc ambient, GXColorSrc material, uint32_t lights,
              GXDiffuseFn diffuse, GXAttnFn attenuation)
{
    uint32_t pair = 0;
    const uint32_t halves = Halves(channel, pair);
    // The limits are tested before the casts below narrow to 8 bits; a light mask of 0x100 would
    // otherwise be stored as 0.
    if (halves == 0 || ambient > GX_SRC_VTX || material > GX_SRC_VTX || lights > 0xFF || diffuse > GX_DF_CLAMP ||
        attenuation > GX_AF_NONE)
        return false;
    const Channel c{enable,
                    static_cast<uint8_t>(ambient),
                    static_cast<uint8_t>(material),
                    static_cast<uint8_t>(lights),
                    static_cast<uint8_t>(diffuse),
                    static_cast<uint8_t>(attenuation)};
    // A combined id gives both halves the same settings: GX_COLOR1A1 writes entries 1 and 3.
    if (halves & 1)
        s.channels[pair == 0 ? kColour0 : kColour1] = c;
    if (halves & 2)
        s.channels[pair == 0 ? kAlpha0 : kAlpha1] = c;
    return true;
}

bool ChanAmbColor(State& s, GXChannelID channel, GXColor colour) { return SetRegister(s.ambient, channel, colour); }

bool ChanMatColor(State& s, GXChannelID channel, GXColor colour) { return SetRegister(s.material, channel, colour); }

bool LoadLight(State& s, uint32_t index, Light light)
{
    if (index >= 8)
        return false;
    s.lights[index] = light;
    return true;
}

} // namespace apply

} // namespace host_gx

void GXSetNumChans(uint8_t channels) { host_gx::Send<host_gx::NumChansCmd>(uint32_t{channels}); }

void GXSetChanCtrl(GXChannelID channel, GXBool enable, GXColorSrc ambientSource, GXColorSrc materialSource,
                   uint32_t lightMask, GXDiffuseFn diffuse, GXAttnFn attenuation)
{
    host_gx::Send<host_gx::ChanCtrlCmd>(channel, enable != GX_FALSE, ambientSource, materialSource, lightMask, diffuse,
                                        attenuation);
}

void GXSetChanAmbColor(GXChannelID channel, GXColor colour)
{
    host_gx::Send<host_gx::ChanAmbColorCmd>(channel, colour);
}

void GXSetChanMatColor(GXChannelID channel, GXColor colour)
{
    host_gx::Send<host_gx::ChanMatColorCmd>(channel, colour);
}

void GXInitLightColor(GXLightObj* light, GXColor colour) { light->colour = colour; }

void GXInitLightPos(GXLightObj* light, float x, float y, float z)
{
    light->pos[0] = x;
    light->pos[1] = y;
    light->pos[2] = z;
}

// The light object keeps the direction as the lighting hardware takes it,
// pointing back towards the light: the reverse of the way it shines.
void GXInitLightDir(GXLightObj* light, float nx, float ny, float nz)
{
    light->dir[0] = -nx;
    light->dir[1] = -ny;
    light->dir[2] = -nz;
}

void GXInitLightAttn(GXLightObj* light, float a0, float a1, float a2, float k0, float k1, float k2)
{
    light->a[0] = a0;
    light->a[1] = a1;
    light->a[2] = a2;
    light->k[0] = k0;
    light->k[1] = k1;
    light->k[2] = k2;
}

void GXInitSpecularDir(GXLightObj* light, float nx, float ny, float nz)
{
    // Half-angle between the direction towards the light and the view axis.
    const float hx = -nx;
    const float hy = -ny;
    const float hz = 1.0f - nz;
    // The sum bisects the two directions only when the input has unit length. For (-1, 0, 0) it is
    // (1, 0, 1), about 1.414 long, so dir becomes about (0.707, 0, 0.707).
    const float length = std::sqrt(hx * hx + hy * hy + hz * hz);
    // An input of (0, 0, 1) makes the sum zero; the zero scale then stores a zero direction
    // instead of dividing by zero.
    const float scale = length > 0.0f ? 1.0f / length : 0.0f;
    // Position and direction are both replaced, so values from earlier GXInitLightPos or
    // GXInitLightDir calls are lost.
    GXInitLightPos(light, -nx * kFarAway, -ny * kFarAway, -nz * kFarAway);
    light->dir[0] = hx * scale;
    light->dir[1] = hy * scale;
    light->dir[2] = hz * scale;
}

void GXLoadLightObjImm(const GXLightObj* light, GXLightID id)
{
    // Exactly one light bit.
    const bool single = id != 0 && id < GX_MAX_LIGHT && std::has_single_bit(uint32_t{id});
    OS_ASSERT(single);
    if (!single)
        return;
    host_gx::Light l{light->colour, {}, {}, {}, {}};
    for (int i = 0; i < 3; ++i) {
        l.a[i] = light->a[i];
        l.k[i] = light->k[i];
        l.pos[i] = light->pos[i];
        l.dir[i] = light->dir[i];
    }
    // The id is a bit but the command takes an index: 0x04 has two trailing zeros and becomes
    // light 2.
    host_gx::Send<host_gx::LoadLightCmd>(static_cast<uint32_t>(std::countr_zero(uint32_t{id})), l);
}
