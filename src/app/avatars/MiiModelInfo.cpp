#include "app/avatars/MiiModelInfo.h"

#include <cstring>

#include "engine/camera/KoHWCamera.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/KoPlatformRenderState.h"
#include "foundation/maths/KoMatrix44.h"
#include "platform/MTX.h"

namespace {

// The heads' shine: the specular lighting map nearest this power.
constexpr float kSpecularPower = 50.0f;

// Shared by every head draw; each pre-render call sets it.
RFLDrawCoreSetting s_DrawCoreSetting{};

void SetDrawCore(uint32_t texGens, uint32_t stages)
{
    s_DrawCoreSetting = {texGens, GX_TEXCOORD0, GX_TEXMAP0, stages, GX_TEV_SWAP0, GX_KCOLOR0, GX_TEVPREV, GX_PNMTX2,
                         false};
}

void LoadLibrarySettings()
{
    RFLLoadVertexSetting(&s_DrawCoreSetting);
    RFLLoadMaterialSetting(&s_DrawCoreSetting);
}

void SetEarlyDepthTest(bool early)
{
    if ((RVL_gZCompLocMode != 0) != early) {
        GXSetZCompLoc(early ? GX_TRUE : GX_FALSE);
        RVL_gZCompLocMode = early ? 1 : 0;
    }
}

// Stage `stage` multiplies (diffuse) or adds (specular) an environment map
// looked up by the view-space normal, through texture matrix 7.
void SetEnvMapStage(GXTevStageID stage, GXTexCoordID coord, GXTexMapID map, bool add)
{
    GXSetTexCoordGen2(coord, GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX7, GX_TRUE, GX_PTTEXMTX19);
    GXSetTevOrder(stage, coord, map, GX_COLOR_NULL);
    if (add)
        GXSetTevColorIn(stage, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    else
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO);
    GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, add ? GX_CS_SCALE_1 : GX_CS_SCALE_4, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevSwapMode(stage, GX_TEV_SWAP2, GX_TEV_SWAP2);
}

// The current light group's diffuse and specular (power 50) lighting maps
// go into maps 1 and 2.
void SetEnvMapStages()
{
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    const KoPlatformRenderState& platform = KoGlobalRenderState::ms_PlatformStates;
    if (KoRenderTextureResource* diffuse = platform.GetDiffuseEnvMapTexture(); diffuse != nullptr)
        diffuse->Set(GX_TEXMAP1, GX_CLAMP, GX_CLAMP);
    SetEnvMapStage(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP1, false);
    if (KoRenderTextureResource* specular = platform.GetSpecEnvMapTexture(kSpecularPower); specular != nullptr)
        specular->Set(GX_TEXMAP2, GX_CLAMP, GX_CLAMP);
    SetEnvMapStage(GX_TEVSTAGE2, GX_TEXCOORD2, GX_TEXMAP2, true);
}

// Whether the current light group's lighting maps were made this frame.
// They are made for a group only when its own models sample them; a map
// never made, or left from an earlier frame, would light a head black (or
// wrongly), so such a head is drawn in its own colours instead.
bool LightingMapsMade()
{
    const KoLightGroup* group = KoLightManager::ms_pCurrentLightGroup;
    if (group == nullptr)
        return false;
    const auto frame = static_cast<uint32_t>(KoGlobalRenderState::ms_CurrentRenderFrame);
    return group->m_platformData.m_lastDiffRenderFrame == frame && group->m_platformData.m_lastSpecRenderFrame == frame;
}

void PreRender(bool envMap, int blendMode, bool opaque)
{
    envMap = envMap && LightingMapsMade();
    GXSetNumChans(0);
    SetDrawCore(envMap ? 3 : 1, envMap ? 3 : 1);
    LoadLibrarySettings();
    if (envMap)
        SetEnvMapStages();
    RVL_SetPixelBlendModeCached(blendMode);
    if (opaque)
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    else
        GXSetAlphaCompare(GX_GEQUAL, 0, GX_AOP_OR, GX_NEVER, 0);
    SetEarlyDepthTest(opaque);
}

void ResetSwapTables()
{
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_GREEN);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_BLUE);
}

// Back to the engine's alpha test (punch-through for the opaque pass) with
// its cache told, and to the depth test after texturing.
void PostRender(uint8_t alphaReference, uint8_t alphaCompareMode)
{
    GXSetAlphaCompare(GX_GEQUAL, alphaReference, GX_AOP_AND, GX_ALWAYS, 0);
    RVL_gAlphaCompareMode = alphaCompareMode;
    SetEarlyDepthTest(false);
    ResetSwapTables();
}

// The head's model-view matrix, in the chip's layout, into the library's
// matrix slot.
void LoadModelView(const KoMatrix44& world, Mtx44 modelView)
{
    static_assert(sizeof(KoMatrix44) == sizeof(Mtx44));
    Mtx44 rows;
    Mtx44 object;
    std::memcpy(rows, &world, sizeof rows);
    PSMTX44Transpose(rows, object);
    PSMTX44Concat(g_hwCamera.m_HWViewMat, object, modelView);
    RFLSetMtx(modelView);
}

void DrawHead(const RFLCharModel& model, const KoMatrix44& world,
              void (*core)(const RFLCharModel*, const RFLDrawCoreSetting*))
{
    Mtx44 modelView;
    LoadModelView(world, modelView);
    // The normals' rotation into view space for the environment maps.
    Mtx inverse;
    Mtx normal;
    if (PSMTXInverse(modelView, inverse) != 0) {
        PSMTXTranspose(inverse, normal);
        GXLoadTexMtxImm(normal, GX_TEXMTX7, GX_MTX3x4);
    }
    core(&model, &s_DrawCoreSetting);
}

} // namespace

void MiiModelInfo::PreRenderOpaque(bool envMap) { PreRender(envMap, kBlendOpaque, true); }

void MiiModelInfo::RenderOpaque(const KoMatrix44& matrix, bool) const { DrawHead(m_Model, matrix, RFLDrawOpaCore); }

void MiiModelInfo::PostRenderOpaque(bool) { PostRender(128, 1); }

void MiiModelInfo::PreRenderAlpha(bool envMap) { PreRender(envMap, kBlendAlpha, false); }

void MiiModelInfo::RenderAlpha(const KoMatrix44& matrix, bool) const { DrawHead(m_Model, matrix, RFLDrawXluCore); }

void MiiModelInfo::PostRenderAlpha(bool) { PostRender(1, 0); }

void MiiModelInfo::RenderShadow(const KoMatrix44& matrix) const
{
    Mtx44 modelView;
    LoadModelView(matrix, modelView);
    SetDrawCore(1, 2);
    LoadLibrarySettings();
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    // Stage 1: the rasterised colour, fully opaque.
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_1);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    SetEarlyDepthTest(true);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    RFLDrawOpaCore(&m_Model, &s_DrawCoreSetting);

    // The translucent parts, only where they are not fully opaque.
    LoadLibrarySettings();
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    SetEarlyDepthTest(false);
    GXSetAlphaCompare(GX_NEQUAL, 255, GX_AOP_AND, GX_ALWAYS, 0);
    RFLDrawXluCore(&m_Model, &s_DrawCoreSetting);

    GXSetNumTevStages(1);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    ResetSwapTables();
    SetEarlyDepthTest(true);
    // The alpha test left behind is none the engine's cache can name, so
    // the next drawing that wants one sends it.
    RVL_gAlphaCompareMode = 2;
}
