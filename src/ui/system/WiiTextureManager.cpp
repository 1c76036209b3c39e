/*
 * Keeps a hash index of the textures in registered chunks and sets up the graphics chip to draw
 * with one. Registering makes a heap entry for each accepted record; entries point into the chunk,
 * so it must stay in place until it is unregistered, which reads its records again. GetTexture
 * finds an entry, whose SetTexture then loads the image and programs one combiner stage, or two
 * when the alpha is a separate image.
 */
#include "ui/system/WiiTextureManager.h"

#include <new>

#include "foundation/DebugTTY.h"
#include "platform/gx/GX.h"

using Viff::Texture::TableEntry;

namespace {

const TableEntry* Records(const char* chunk) { return reinterpret_cast<const TableEntry*>(chunk + sizeof(Viff::Texture::Header)); }

uint32_t RecordCount(const char* chunk) { return reinterpret_cast<const Viff::Texture::Header*>(chunk)->num_texture_entries; }

void LoadImage(const TableEntry& record, char* image, uint32_t format, GXTexMapID map)
{
    GXTexObj object;
    GXInitTexObj(&object, image, record.ImageWidth, record.ImageHeight, static_cast<GXTexFmt>(format), GX_CLAMP,
                 GX_CLAMP, GX_FALSE);
    GXLoadTexObj(&object, map);
}

// One stage reading map `map` through coordinate 0 and colour channel 0.
void StageInputs(GXTevStageID stage, GXTexMapID map, GXTevSwapSel textureSwap)
{
    GXSetTevOrder(stage, GX_TEXCOORD0, map, GX_COLOR0A0);
    GXSetTevSwapMode(stage, GX_TEV_SWAP0, textureSwap);
    GXSetTevDirect(stage);
}

// Both results are clamped and left in the previous-stage register, where a second stage picks up
// the colour.
void StageOutputs(GXTevStageID stage)
{
    GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

} // namespace

uint32_t Viff::Texture::ColourFormat(uint32_t alphaType)
{
    switch (alphaType) {
    case kRGBA8:
        return GX_TF_RGBA8;
    case kRGB5A3:
        return GX_TF_RGB5A3;
    default:
        return GX_TF_CMPR;
    }
}

uint32_t Viff::Texture::AlphaFormat(uint32_t alphaType)
{
    switch (alphaType) {
    case kAlphaGreenOfCmpr:
        return GX_TF_CMPR;
    case kAlphaI4:
        return GX_TF_I4;
    default:
        return kNoAlphaImage;
    }
}

void WiiTextureEntry::SetTexture() const
{
    const TableEntry& record = *m_pTextureData;
    char* image = record.Image;
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    LoadImage(record, image, Viff::Texture::ColourFormat(record.AlphaType), GX_TEXMAP0);
    GXSetNumChans(1);
    // Lighting is off and the source is a register, so the rasterised colour is the material
    // colour in force, not a vertex colour.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumIndStages(0);
    StageInputs(GX_TEVSTAGE0, GX_TEXMAP0, GX_TEV_SWAP0);
    // The combiner computes d + (1 - c) * a + c * b; with a and d zero that is texture times
    // rasterised colour.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    StageOutputs(GX_TEVSTAGE0);
    const uint32_t alphaFormat = Viff::Texture::AlphaFormat(record.AlphaType);
    if (alphaFormat == Viff::Texture::kNoAlphaImage) {
        // The stage count is set on both paths, so a 2 from an earlier texture does not linger.
        GXSetNumTevStages(1);
        return;
    }
    // The alpha image's green (swap table 1) or intensity times the
    // rasterised alpha; the colour passes through from stage 0.
    LoadImage(record, image + record.AlphaOffset, alphaFormat, GX_TEXMAP1);
    // An intensity texel reads the same in all four channels, so the green swap suits both alpha
    // formats.
    StageInputs(GX_TEVSTAGE1, GX_TEXMAP1, GX_TEV_SWAP1);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_ONE, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    StageOutputs(GX_TEVSTAGE1);
    GXSetNumTevStages(2);
}

void WiiTextureManager::RegisterTexturePack(char* chunk)
{
    const TableEntry* records = Records(chunk);
    for (uint32_t i = 0; i < RecordCount(chunk); ++i) {
        auto* entry = new (std::nothrow) WiiTextureEntry(&records[i]);
        if (entry == nullptr) {
            DebugTTYPrint(tty::kVornTool, "WiiTextureManager: no memory for texture %08x\n",
                          static_cast<uint32_t>(records[i].Hash));
            continue;
        }
        if (!m_TextureEntryTree.Insert(entry))
            delete entry; // the first record of a hash stays
    }
}

void WiiTextureManager::UnregisterTexturePack(char* chunk)
{
    const TableEntry* records = Records(chunk);
    for (uint32_t i = 0; i < RecordCount(chunk); ++i) {
        WiiTextureEntry* entry = m_TextureEntryTree.Find(records[i].Hash);
        // The record is compared, not just the hash: a duplicate that lost at registration finds
        // another record's entry, or null once that is gone.
        if (entry == nullptr || entry->m_pTextureData != &records[i])
            continue;
        // Unlinked before the delete, because the tree hook lives inside the entry.
        m_TextureEntryTree.Remove(entry);
        delete entry;
    }
}

WiiTextureEntry* WiiTextureManager::GetTexture(uint32_t hash) const { return m_TextureEntryTree.Find(hash); }
