#include <bit>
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

// Heads are built empty, so the axes they would be built along change nothing.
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
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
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

// Models build empty: there is nothing to draw.
void RFLDrawOpaCore(const RFLCharModel*, const RFLDrawCoreSetting*) {}

void RFLDrawXluCore(const RFLCharModel*, const RFLDrawCoreSetting*) {}
