/*
 * Prepares the tables and display lists for drawing lighting maps, and decides when the current
 * light group's maps must be drawn again. Initialise builds tables and lists once; the lists are
 * recorded from the same helpers that send the commands directly. During a frame the update
 * methods compare the frame and view stamped in the group's data with the current ones, then take
 * the processor or the GPU path. The getters only pick a texture and draw nothing, so the updates
 * have to run first, with KoLightManager's current group and m_mapNo already set.
 */
#include "engine/state/KoPlatformRenderState.h"

#include <cmath>
#include <cstring>

#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/LightingMapTexel.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "platform/MTX.h"
#include "platform/os/OSCache.h"

KoPlatformRenderState::SHSamplesLoaded KoPlatformRenderState::ms_shSamplesLoaded = nullptr;

namespace {

// Room for one list at a time. A point takes 24 bytes (six floats), so the at most 256 points of a
// 16 x 16 map need up to 6144 bytes besides their batch headers.
constexpr uint32_t kScratchBytes = 65536;
constexpr uint32_t kTableAlignment = 64;
constexpr uint32_t kListAlignment = 32;

// The direction a specular map looks up at a texel: the view vector (0, 0,
// 1) reflected about the hemisphere's normal.
void Reflection(const LightingMapTexel& t, float* n)
{
    // This is 2(N.V)N - V with V = (0, 0, 1), so N.V is just z; y changes sign because map rows
    // run downward. A unit normal gives a unit result: (0.6, 0, 0.8) becomes (0.96, 0, 0.28).
    n[0] = 2.0f * t.x * t.z;
    n[1] = -2.0f * t.y * t.z;
    n[2] = 2.0f * t.z * t.z - 1.0f;
}

// Bytes of one row of 4 x 4 RGBA8 tiles: 64 bytes a tile.
uint32_t TileRowBytes(uint32_t size) { return size / 4 * 64; }

void* Table(uint32_t bytes)
{
    void* table = mem::memalign(kTableAlignment, bytes);
    // Texels outside the disc rely on this: FillTable gives them an offset only, so their
    // direction stays zero.
    if (table != nullptr)
        std::memset(table, 0, bytes);
    return table;
}

// Fills a table of `size` x `size` texels and its row limits; specular
// tables hold reflection directions, diffuse ones normals.
void FillTable(uint32_t size, bool specular, SpecEnvUpdateInfo* info, WLims* limits)
{
    for (uint32_t row = 0; row < size; ++row) {
        WLims lim = {0xFFFF, 0xFFFF};
        bool wasInside = false;
        for (uint32_t column = 0; column < size; ++column) {
            const LightingMapTexel t = LightingMapTexelAt(size, row, column);
            SpecEnvUpdateInfo& e = info[row * size + column];
            // Each 4 x 4 tile starts with 32 bytes of alpha and red pairs, and the final 1 steps
            // over alpha to red. For size 16, row 5, column 6: 4 within the tile's row, 256 for
            // one row of tiles, 8 for the second line in the tile, 64 for the second tile, plus 1,
            // gives 333.
            e.swizzleOffset = (column % 4) * 2 + (row / 4) * TileRowBytes(size) + (row % 4) * 8 + (column / 4) * 64 + 1;
            if (t.inside) {
                if (lim.wStart == 0xFFFF)
                    lim.wStart = static_cast<uint16_t>(column);
                float n[3] = {t.x, -t.y, t.z};
                if (specular) {
                    Reflection(t, n);
                    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                    if (length < 0.99999f || length > 1.00001f)
                        DebugTTYPrint(tty::kGraphics, "Wrong (%f)!!!!\n", static_cast<double>(length));
                }
                e.nx = n[0];
                e.ny = n[1];
                e.nz = n[2];
            } else if (wasInside && lim.wEnd == 0xFFFF) {
                // The first texel past the disc closes the span: with columns 3 to 12 inside,
                // column 13 stores 12.
                lim.wEnd = static_cast<uint16_t>(column - 1);
            }
            wasInside = t.inside;
        }
        // A row still inside at its last column never met a closing texel, so it ends at size - 1.
        // A row with no texel inside gets the full range, 0 to size - 1.
        limits[row] = {lim.wStart == 0xFFFF ? uint16_t{0} : lim.wStart,
                       lim.wEnd == 0xFFFF ? static_cast<uint16_t>(size - 1) : lim.wEnd};
    }
}

// The map state's commands (KoPlatformRenderState::SendMapState).
void SendMapCommands()
{
    // The uncached call matters when recording: a cached one would leave the command out of the
    // list if the mode were already current. The Z calls below bypass their caches too, and
    // SendMapState records those values.
    DispEnvSetPixelBlendMode(kBlendOpaque);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZCompLoc(GX_TRUE);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_1);
    // With the first three inputs zero the stage passes the fourth through: the rasterised colour
    // here, and below the constant 1 selected for alpha.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetNumTexGens(0);
    GXSetNumChans(1);
    GXLoadPosMtxImm(g_MTXIdentity, GX_PNMTX9);
    GXLoadNrmMtxImm(g_MTXIdentity, GX_PNMTX9);
    GXSetCurrentMtx(GX_PNMTX9);
    Mtx44 projection;
    // Top is -1 and bottom 1, so y runs downward on the map, which is why the normals negate it.
    // Near 1 and far 15 enclose the points, which DrawHemisphere places at z = -2.
    C_MTXOrtho(projection, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 15.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
}

// One batch of points per column, of the column's texels inside the disc,
// after their vertex layout (so that a list of points stands on its own).
void DrawHemisphere(uint32_t size, bool specular)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    for (uint32_t column = 0; column < size; ++column) {
        uint16_t inside = 0;
        // GXBegin needs the exact number of vertices beforehand, so the column is walked twice;
        // both passes must use the same inside test.
        for (uint32_t row = 0; row < size; ++row)
            inside = static_cast<uint16_t>(inside + (LightingMapTexelAt(size, row, column).inside ? 1 : 0));
        if (inside == 0)
            continue;
        GXBegin(GX_POINTS, GX_VTXFMT0, inside);
        for (uint32_t row = 0; row < size; ++row) {
            const LightingMapTexel t = LightingMapTexelAt(size, row, column);
            if (!t.inside)
                continue;
            float n[3] = {t.x, -t.y, t.z};
            if (specular) {
                Reflection(t, n);
            } else {
                // Only the diffuse normal is scaled to unit length here; the reflection of a unit
                // normal already has it.
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (float& v : n)
                    v /= length;
            }
            GXPosition3f32(t.x, t.y, -2.0f);
            GXNormal3f32(n[0], n[1], n[2]);
        }
        GXEnd();
    }
}

// Records `send` into the scratch buffer and keeps an exact copy; null (and
// a size of 0) when the list overflows or no memory is left, and the maps
// then send their commands directly.
template <typename Send>
uint8_t* Record(uint8_t* scratch, uint32_t& size, Send send)
{
    size = 0;
    if (scratch == nullptr)
        return nullptr;
    // The list is written to memory past the processor's cache, so stale lines must go first or
    // they could be written back over it.
    DCInvalidateRange(scratch, kScratchBytes);
    GXBeginDisplayList(scratch, kScratchBytes);
    send();
    const uint32_t bytes = GXEndDisplayList();
    if (bytes == 0)
        return nullptr;
    auto* list = static_cast<uint8_t*>(mem::memalign(kListAlignment, bytes));
    if (list == nullptr)
        return nullptr;
    std::memcpy(list, scratch, bytes);
    // The chip reads main memory, not the processor's cache, so the copy has to be written out
    // before the list is called.
    DCFlushRange(list, bytes);
    size = bytes;
    return list;
}

} // namespace

// The four powers must stay in ascending order, because GetSpecEnvMapTexture stops at the first
// one that lies farther away.
KoPlatformRenderState::KoPlatformRenderState()
    : m_pCurrentSkinMatrices(nullptr), m_pCurrentLightGroup(nullptr), m_pCurrentLightGroup4GPU(nullptr),
      m_specEnvMapPowers{2.0f, 8.0f, 16.0f, 30.0f}, m_mapNo(0), m_pSpecInfo(nullptr), m_pSpecWLims(nullptr),
      m_pSpecularMapDList(nullptr), m_SpecularMapDListSize(0), m_pSpecularMaterialMapDList(nullptr),
      m_SpecularMaterialMapDListSize(0), m_bUseReducesdMaps(false), m_pReducedSpecInfo(nullptr),
      m_pReducedSpecWLims(nullptr), m_pReducedDiffInfo(nullptr), m_pReducedDiffWLims(nullptr),
      m_pSpecularReducedMapDList(nullptr), m_SpecularReducedMapDListSize(0),
      m_pSpecularReducedMaterialMapDList(nullptr), m_SpecularReducedMaterialMapDListSize(0),
      m_pDiffuseReducedMapDList(nullptr), m_DiffuseReducedMapDListSize(0), m_pDiffInfo(nullptr),
      m_pDiffWLims(nullptr), m_pDiffuseMapDList(nullptr), m_DiffuseMapDListSize(0), m_bDoCPURendering(false)
{
}

void KoPlatformRenderState::Initialise()
{
    FrameUpdate();
    // The specular table doubles as the mark that building has been done, so later calls only
    // forget the current pointers.
    if (m_pSpecInfo != nullptr)
        return;
    BuildTables();
    RecordLists();
}

void KoPlatformRenderState::FrameUpdate()
{
    m_pCurrentSkinMatrices = nullptr;
    m_pCurrentLightGroup = nullptr;
    m_pCurrentLightGroup4GPU = nullptr;
}

void KoPlatformRenderState::BuildTables()
{
    struct Set {
        uint32_t size;
        bool specular;
        SpecEnvUpdateInfo*& info;
        WLims*& limits;
    };
    const Set sets[] = {{KoPlatformLightGroupData::kFullSize, true, m_pSpecInfo, m_pSpecWLims},
                        {KoPlatformLightGroupData::kFullSize, false, m_pDiffInfo, m_pDiffWLims},
                        {KoPlatformLightGroupData::kReducedSize, true, m_pReducedSpecInfo, m_pReducedSpecWLims},
                        {KoPlatformLightGroupData::kReducedSize, false, m_pReducedDiffInfo, m_pReducedDiffWLims}};
    for (const Set& s : sets) {
        s.info = static_cast<SpecEnvUpdateInfo*>(Table(s.size * s.size * sizeof(SpecEnvUpdateInfo)));
        s.limits = static_cast<WLims*>(Table(s.size * sizeof(WLims)));
        if (s.info != nullptr && s.limits != nullptr)
            FillTable(s.size, s.specular, s.info, s.limits);
    }
}

void KoPlatformRenderState::RecordLists()
{
    const MemoryLibDebug::ScopedAnnotation scope("LightMaps");
    auto* scratch = static_cast<uint8_t*>(mem::memalignhigh(kListAlignment, kScratchBytes));
    const auto diffuse = [](uint32_t size) {
        // `size` is captured by value because Record runs the inner lambda after the outer one has
        // returned.
        return [size] {
            // A diffuse list carries state and points together. The specular points are recorded
            // without the state, which has its own list, so one state can serve several maps.
            SendMapCommands();
            DrawDiffuseHemisphereGPU(static_cast<float>(size));
        };
    };
    const auto specular = [](uint32_t size) {
        return [size] { DrawSpecularHemisphereGPU(static_cast<float>(size)); };
    };
    m_pSpecularMaterialMapDList = Record(scratch, m_SpecularMaterialMapDListSize, SendMapCommands);
    m_pSpecularReducedMaterialMapDList = Record(scratch, m_SpecularReducedMaterialMapDListSize, SendMapCommands);
    m_pSpecularMapDList = Record(scratch, m_SpecularMapDListSize, specular(KoPlatformLightGroupData::kFullSize));
    m_pSpecularReducedMapDList =
        Record(scratch, m_SpecularReducedMapDListSize, specular(KoPlatformLightGroupData::kReducedSize));
    m_pDiffuseMapDList = Record(scratch, m_DiffuseMapDListSize, diffuse(KoPlatformLightGroupData::kFullSize));
    m_pDiffuseReducedMapDList =
        Record(scratch, m_DiffuseReducedMapDListSize, diffuse(KoPlatformLightGroupData::kReducedSize));
    mem::free(scratch);
    // Recording sent nothing to the chip, but the blend cache took the mode.
    RVL_PixelBlendMode = kBlendUnknown;
}

void KoPlatformRenderState::SendMapState()
{
    SendMapCommands();
    // The commands went around the caches, so the values are recorded here; the packed mode is
    // 0x20 + 3 = 0x23. The blend mode was recorded by its own call.
    RVL_ZMode = PackZMode(true, GX_LEQUAL, false);
    RVL_gZCompLocMode = 1;
}

void KoPlatformRenderState::DrawDiffuseHemisphereGPU(float fSize)
{
    DrawHemisphere(static_cast<uint32_t>(fSize), false);
}

void KoPlatformRenderState::DrawSpecularHemisphereGPU(float fSize)
{
    DrawHemisphere(static_cast<uint32_t>(fSize), true);
}

KoRenderTextureResource* KoPlatformRenderState::GetDiffuseEnvMapTexture() const
{
    const KoLightGroup* group = KoLightManager::ms_pCurrentLightGroup;
    if (group == nullptr)
        return nullptr;
    return m_bUseReducesdMaps ? group->m_platformData.m_pReducedDiffEnvMap : group->m_platformData.m_pDiffEnvMap;
}

KoRenderTextureResource* KoPlatformRenderState::GetSpecEnvMapTexture(float power) const
{
    const KoLightGroup* group = KoLightManager::ms_pCurrentLightGroup;
    if (group == nullptr)
        return nullptr;
    KoRenderTextureResource* maps =
        m_bUseReducesdMaps ? group->m_platformData.m_pReducedSpecEnvMaps : group->m_platformData.m_pSpecEnvMaps;
    if (maps == nullptr)
        return nullptr;
    // Distances shrink towards the nearest power; the first that grows
    // again ends the walk.
    float best = std::fabs(m_specEnvMapPowers[0] - power);
    // Power 20 gives distances 18, 12, 4, 10: the rise at i = 3 returns map 2. Power 100 gives 98,
    // 92, 84, 70, never rises, and falls through to the last map.
    for (uint32_t i = 1; i < KoPlatformLightGroupData::kSpecularMaps; ++i) {
        const float distance = std::fabs(m_specEnvMapPowers[i] - power);
        if (distance > best)
            return &maps[i - 1];
        best = distance;
    }
    return &maps[KoPlatformLightGroupData::kSpecularMaps - 1];
}

void KoPlatformRenderState::DoUpdateDiffEnvMap()
{
    KoLightGroup* group = KoLightManager::ms_pCurrentLightGroup;
    if (group == nullptr)
        return;
    KoPlatformLightGroupData& data = group->m_platformData;
    const auto frame = static_cast<uint32_t>(KoGlobalRenderState::ms_CurrentRenderFrame);
    // The stamps belong to the group, so switching to another group and back within one frame and
    // view does not draw the map again.
    if (data.m_lastDiffRenderFrame == frame && data.m_lastDiffRenderView == m_mapNo)
        return;
    if (m_bDoCPURendering)
        UpdateDiffEnvMapCPU();
    else
        UpdateDiffEnvMapGPU();
    data.m_lastDiffRenderFrame = frame;
    data.m_lastDiffRenderView = m_mapNo;
}

void KoPlatformRenderState::DoUpdateSpecEnvMaps(unsigned int updateFlags)
{
    KoLightGroup* group = KoLightManager::ms_pCurrentLightGroup;
    if (group == nullptr)
        return;
    KoPlatformLightGroupData& data = group->m_platformData;
    const auto frame = static_cast<uint32_t>(KoGlobalRenderState::ms_CurrentRenderFrame);
    if (data.m_lastSpecRenderFrame != frame || data.m_lastSpecRenderView != m_mapNo) {
        if (m_bDoCPURendering) {
            UpdateSpecEnvMapsCPU(); // all four maps, whatever was asked
            // With all bits set, later requests in this frame and view find nothing missing, so
            // the GPU path does not draw over these maps.
            data.m_SpecularUpdateFlags = 0xFFFFFFFF;
        } else {
            UpdateSpecEnvMapsGPU(updateFlags);
            data.m_SpecularUpdateFlags = updateFlags;
        }
        data.m_lastSpecRenderFrame = frame;
        data.m_lastSpecRenderView = m_mapNo;
        return;
    }
    // If maps 0 and 1 were made (binary 0011) and 0110 is asked, only 0100 is drawn and the record
    // becomes 0111.
    const unsigned int missing = updateFlags & ~data.m_SpecularUpdateFlags;
    if (missing == 0)
        return;
    UpdateSpecEnvMapsGPU(missing);
    data.m_SpecularUpdateFlags |= missing;
}
