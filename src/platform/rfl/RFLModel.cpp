#include <bit>
#include <iterator>
#include <cstring>

#include "platform/BigEndianBytes.h"
#include "platform/rfl/RFL.h"
#include "platform/rfl/RFLDatabase.h"

namespace {

// The setting last loaded: RFLSetMtx loads into its matrix slot.
RFLDrawCoreSetting s_setting{};

// The side of a resolution's largest level.
uint32_t BaseSize(RFLResolution resolution)
{
    switch (resolution) {
    case RFLResolution_64:
    case RFLResolution_64M:
        return 64;
    case RFLResolution_128:
    case RFLResolution_128M:
        return 128;
    case RFLResolution_256:
    case RFLResolution_256M:
        return 256;
    }
    return 0;
}

bool Reduced(RFLResolution r) { return r == RFLResolution_64M || r == RFLResolution_128M || r == RFLResolution_256M; }

// A head as this library builds it: a block of the avatar's proportions in
// one of four skin tones, under a cap of its favourite colour (which, for
// the avatars of gender 1, falls to the neck at the back), with two eyes on
// the front (+z). Units are the library's: a caller scales the head to its
// world (about 1/50). The head's origin is the middle of its chin.
struct HostHead {
    float halfWidth;
    float height;
    float halfDepth;
    GXColor skin;
    GXColor cap;
    uint32_t longCap;
};
static_assert(sizeof(HostHead) <= 64 * 64, "a head fits the smallest model memory");

constexpr GXColor kSkinTones[] = {{250, 215, 180, 255}, {230, 180, 140, 255}, {190, 130, 90, 255}, {120, 80, 50, 255}};
constexpr GXColor kEyes = {30, 30, 40, 255};
// The largest of the avatar's height and build values.
constexpr float kProportionMax = 127.0f;

HostHead ShapeHead(const RFLAdditionalInfo& info)
{
    const float build = static_cast<float>(info.build) / kProportionMax;
    const float tall = static_cast<float>(info.height) / kProportionMax;
    HostHead head;
    head.halfWidth = 7.0f + 3.0f * build;
    head.height = 14.0f + 4.0f * tall;
    head.halfDepth = 7.5f + 1.5f * build;
    // The tone comes from the creation identifier, so an avatar keeps it.
    head.skin = kSkinTones[info.createID.data[7] % std::size(kSkinTones)];
    head.cap = RFLGetFavoriteColor(info.favoriteColor);
    head.longCap = info.gender == 1 ? 1 : 0;
    return head;
}

// A colour dimmed to `percent`, for the sides that face away from the light
// above the head.
GXColor Shade(GXColor c, uint32_t percent)
{
    return {static_cast<uint8_t>(c.r * percent / 100), static_cast<uint8_t>(c.g * percent / 100),
            static_cast<uint8_t>(c.b * percent / 100), c.a};
}

struct Box {
    float x0, y0, z0, x1, y1, z1;
};

// A vertex with its face's normal, which the caller's environment lighting
// looks its light up by.
void EmitVertex(float x, float y, float z, const float (&normal)[3], GXColor c)
{
    GXPosition3f32(x, y, z);
    GXNormal3f32(normal[0], normal[1], normal[2]);
    GXColor4u8(c.r, c.g, c.b, c.a);
}

// The four corners of each face of a box, counter-clockwise seen from
// outside, with its normal and shading: top, front, back, left, right (the
// underside is never seen).
constexpr int kBoxFaces = 5;
constexpr float kFront[3] = {0.0f, 0.0f, 1.0f};
void EmitBox(const Box& b, GXColor colour)
{
    const float quads[kBoxFaces][4][3] = {
        {{b.x0, b.y1, b.z1}, {b.x1, b.y1, b.z1}, {b.x1, b.y1, b.z0}, {b.x0, b.y1, b.z0}},
        {{b.x0, b.y0, b.z1}, {b.x1, b.y0, b.z1}, {b.x1, b.y1, b.z1}, {b.x0, b.y1, b.z1}},
        {{b.x1, b.y0, b.z0}, {b.x0, b.y0, b.z0}, {b.x0, b.y1, b.z0}, {b.x1, b.y1, b.z0}},
        {{b.x0, b.y0, b.z0}, {b.x0, b.y0, b.z1}, {b.x0, b.y1, b.z1}, {b.x0, b.y1, b.z0}},
        {{b.x1, b.y0, b.z1}, {b.x1, b.y0, b.z0}, {b.x1, b.y1, b.z0}, {b.x1, b.y1, b.z1}},
    };
    constexpr float kNormals[kBoxFaces][3] = {{0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}};
    constexpr uint32_t kShades[kBoxFaces] = {100, 90, 70, 80, 80};
    for (int f = 0; f < kBoxFaces; ++f) {
        const GXColor c = Shade(colour, kShades[f]);
        for (const auto& v : quads[f])
            EmitVertex(v[0], v[1], v[2], kNormals[f], c);
    }
}

void EmitQuad(float x0, float y0, float x1, float y1, float z, GXColor c)
{
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& v : corners)
        EmitVertex(v[0], v[1], z, kFront, c);
}

// A colour in RGB5A3: opaque colours keep 5 bits a channel, others 3 bits of
// alpha and 4 a channel.
uint16_t ToRGB5A3(GXColor c)
{
    if (c.a == 255)
        return static_cast<uint16_t>(0x8000 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
    return static_cast<uint16_t>((c.a >> 5) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | c.b >> 4);
}

} // namespace

// Each expression keeps a face texture of one byte a texel at the
// resolution's side, a third more with the reduced levels.
uint32_t RFLGetModelBufferSize(RFLResolution resolution, uint32_t expressionFlags)
{
    const uint32_t side = BaseSize(resolution);
    const auto expressions = static_cast<uint32_t>(std::popcount(expressionFlags & ((1u << RFLExp_Max) - 1)));
    uint32_t bytes = side * side * (expressions > 0 ? expressions : 1);
    if (Reduced(resolution))
        bytes += bytes / 3;
    return (bytes + 31) & ~31u;
}

RFLErrcode RFLInitCharModel(RFLCharModel* model, RFLDataSource source, const RFLMiddleDB* db, uint16_t index,
                            void* buffer, RFLResolution resolution, uint32_t expressionFlags)
{
    RFLAdditionalInfo info;
    if (buffer == nullptr || BaseSize(resolution) == 0 || !host_rfl::FindAvatar(source, db, index, &info))
        return RFLErrcode_NotAvailable;
    std::memset(buffer, 0, RFLGetModelBufferSize(resolution, expressionFlags));
    const HostHead head = ShapeHead(info);
    std::memcpy(buffer, &head, sizeof head);
    *model = {source, index, resolution, expressionFlags, buffer, 1};
    return RFLErrcode_Success;
}

RFLErrcode RFLMakeIcon(void* texture, RFLDataSource source, const RFLMiddleDB* db, uint16_t index, RFLExpression,
                       const RFLIconSetting* setting)
{
    RFLAdditionalInfo info;
    if (texture == nullptr || setting == nullptr || setting->width == 0 || setting->width > 1024 ||
        setting->height == 0 || setting->height > 1024 || !host_rfl::FindAvatar(source, db, index, &info))
        return RFLErrcode_NotAvailable;
    const GXColor background =
        setting->bgType == RFLIconBG_Direct ? setting->bgColor : RFLGetFavoriteColor(info.favoriteColor);
    // One colour everywhere, so the texel order of the tiles does not matter.
    const uint16_t texel = ToRGB5A3(background);
    const uint32_t bytes = GXGetTexBufferSize(setting->width, setting->height, GX_TF_RGB5A3, GX_FALSE, 0);
    auto* out = static_cast<uint8_t*>(texture);
    for (uint32_t i = 0; i + 2 <= bytes; i += 2)
        host_bytes::Store16(out + i, texel);
    return RFLErrcode_Success;
}

// Heads are built along this library's own axes (y up, the face to +z).
void RFLSetCoordinate(uint32_t, uint32_t) {}

void RFLLoadVertexSetting(const RFLDrawCoreSetting* setting)
{
    s_setting = *setting;
    GXSetCurrentMtx(setting->posNrmMtxID);
    GXSetCullMode(setting->reverseCulling ? GX_CULL_FRONT : GX_CULL_BACK);
}

void RFLLoadMaterialSetting(const RFLDrawCoreSetting* setting)
{
    s_setting = *setting;
    GXSetNumChans(1);
    // Unlit: the head's colours are its vertices', shaded as they are built.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(static_cast<uint8_t>(setting->txcGenNum));
    GXSetTexCoordGen(setting->txcID, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(static_cast<uint8_t>(setting->tevStageNum));
    GXSetTevOrder(GX_TEVSTAGE0, setting->txcID, setting->texMapID, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, setting->tevOutRegID);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, setting->tevOutRegID);
    GXSetTevSwapMode(GX_TEVSTAGE0, setting->tevSwapTable, setting->tevSwapTable);
}

void RFLSetMtx(const Mtx modelView)
{
    const uint32_t slot = s_setting.posNrmMtxID;
    GXLoadPosMtxImm(modelView, slot);
    Mtx inverse;
    Mtx normal;
    if (PSMTXInverse(modelView, inverse) != 0) {
        PSMTXTranspose(inverse, normal);
        GXLoadNrmMtxImm(normal, slot);
    }
}

void RFLDrawOpaCore(const RFLCharModel* model, const RFLDrawCoreSetting*)
{
    if (model == nullptr || model->built == 0 || model->buffer == nullptr)
        return;
    HostHead h;
    std::memcpy(&h, model->buffer, sizeof h);
    const float w = h.halfWidth;
    const float d = h.halfDepth;
    const float brow = h.height * 0.75f; // where the cap starts
    const float eyeY = h.height * 0.55f;
    const float eye = w * 0.18f;
    const Box face{-w, 0.0f, -d, w, brow, d};
    const Box cap{-w * 1.05f, brow, -d * 1.05f, w * 1.05f, h.height, d * 1.15f};
    const Box back{-w * 1.05f, 0.0f, -d * 1.1f, w * 1.05f, brow, -d * 0.9f};
    const int boxes = h.longCap != 0 ? 3 : 2;
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXBegin(GX_QUADS, GX_VTXFMT2, static_cast<uint16_t>((boxes * kBoxFaces + 2) * 4));
    EmitBox(face, h.skin);
    EmitBox(cap, h.cap);
    if (h.longCap != 0)
        EmitBox(back, Shade(h.cap, 85));
    // Just in front of the face, so the eyes are not lost in it.
    const float front = d + 0.05f;
    EmitQuad(-w * 0.5f - eye, eyeY - eye, -w * 0.5f + eye, eyeY + eye, front, kEyes);
    EmitQuad(w * 0.5f - eye, eyeY - eye, w * 0.5f + eye, eyeY + eye, front, kEyes);
    GXEnd();
}

// Heads are opaque throughout.
void RFLDrawXluCore(const RFLCharModel*, const RFLDrawCoreSetting*) {}
