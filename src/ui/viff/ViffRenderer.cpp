/*
 * Draws UI objects (textured quads, gouraud quads and callbacks) by computing their corners on the
 * CPU and sending them to GX as screen pixels. A key frame's box is scaled about its anchor,
 * rotated, placed in tool pixels, taken through the parent group's matrix and then mapped to the
 * screen by the scene. BeginFrame must run first: it saves the blend lock and picks the frame
 * size, which SetFrameState reads again after a callback has drawn; EndFrame puts the lock back.
 * The viff_render helpers hold the colour, scissor and vertex set-up that the draws share.
 */
#include "ui/viff/ViffRenderer.h"

#include <cmath>

#include "engine/material/KoRenderTarget.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/WiiRenderMode.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/MTX.h"
#include "platform/gx/GX.h"
#include "ui/objects/CCallbackObject.h"
#include "ui/objects/CGouraudObject.h"
#include "ui/objects/CGroupObject.h"
#include "ui/scenes/CKeyFrameEntry.h"
#include "ui/scenes/CSceneEntry.h"
#include "ui/objects/CScissorObject.h"
#include "ui/objects/CTextureObject.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffRendererDetail.h"
#include "ui/system/WiiTextureManager.h"

uint32_t ViffRenderer::ManagedVBuffer::ms_uBufferSize = 0;
VrnMatrix ViffRenderer::ManagedVBuffer::ms_OrthoProjection = KoMatrix44Constants::IDENTITY();
CScissorObject* ViffRenderer::s_pCurrentScissor = nullptr;
const CSceneEntry* ViffRenderer::s_pCurrentScissorScene = nullptr;

namespace {

// Blend changes were disabled when the frame began.
bool g_fOldDisable = false;
// The pixel size of what the frame draws into.
float g_fFrameWidth = 640.0f;
float g_fFrameHeight = 480.0f;

// The chip as a UI frame draws: no culling, both alpha comparisons
// passing, the pixel projection of the frame's size with no transform, and
// no depth.
void SetFrameState()
{
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
    DispEnvSetAlphaTest(7, 0, 0, 7, 0);
    Mtx44 projection;
    // Top is 0 and bottom the height, so y grows downwards and one unit is one pixel of the frame.
    C_MTXOrtho(projection, 0.0f, g_fFrameHeight, 0.0f, g_fFrameWidth, 0.0f, -65535.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    s_CurrentProjection = PROJTYPE_ORTHO;
    RVL_SetZModeCached(false, GX_ALWAYS, false);
}

// UI blend types to the engine's blend modes: additive by source alpha,
// subtractive, else alpha blending.
int BlendModeOf(int32_t blendType) { return blendType == 1 ? 2 : (blendType == 2 ? 3 : kBlendAlpha); }

// `v` moved into [low, high]; NaN stays.
float ClampInto(float v, float low, float high)
{
    if (v < low)
        return low;
    return v > high ? high : v;
}

} // namespace

namespace viff_render {

void SetBlendType(int32_t blendType) { RVL_SetPixelBlendModeCached(BlendModeOf(blendType)); }

void SetScissor(CScissorObject* scissor, const CSceneEntry& scene)
{
    ViffRenderer::s_pCurrentScissor = scissor;
    ViffRenderer::s_pCurrentScissorScene = &scene;
    float left = scene.m_PixelClipMinX;
    float top = scene.m_PixelClipMinY;
    float right = scene.m_PixelClipMaxX;
    float bottom = scene.m_PixelClipMaxY;
    if (scissor != nullptr) {
        VrnVector2 tl;
        VrnVector2 br;
        ViffRenderer::GetScissorRegion(scissor, tl, br, &scene);
        const VrnVector2 a = ToScreen(VrnVector4(tl.x, tl.y, 0.0f, 1.0f), scene);
        const VrnVector2 b = ToScreen(VrnVector4(br.x, br.y, 0.0f, 1.0f), scene);
        // Both corners are clamped into the same rectangle, so a region wholly outside it shrinks
        // to nothing: with a clip of 0 to 640, edges 700 and 800 both become 640 and the width is
        // 0.
        left = ClampInto(a.x, scene.m_PixelClipMinX, scene.m_PixelClipMaxX);
        top = ClampInto(a.y, scene.m_PixelClipMinY, scene.m_PixelClipMaxY);
        right = ClampInto(b.x, scene.m_PixelClipMinX, scene.m_PixelClipMaxX);
        bottom = ClampInto(b.y, scene.m_PixelClipMinY, scene.m_PixelClipMaxY);
    }
    RVL_GXSetScissor(FloatToU32(left), FloatToU32(top), FloatToU32(right - left), FloatToU32(bottom - top), false);
}

VrnVector2 ToScreen(const VrnVector4& p, const CSceneEntry& scene)
{
    return VrnVector2{p.x * scene.m_PostScaleX + scene.m_PostOffsetX, p.y * scene.m_PostScaleY + scene.m_PostOffsetY};
}

void ObjectColour(float out[4], const Viff::KeyFrame::KeyFrameData& kf, const CGroupObject* parent)
{
    const uint8_t own[4] = {kf.r, kf.g, kf.b, kf.a};
    const VrnVector4 p = parent != nullptr ? parent->m_myColour : VrnVector4(255.0f);
    const float parentColour[4] = {p.x, p.y, p.z, p.w};
    for (int c = 0; c < 4; ++c) {
        out[c] = static_cast<float>(own[c]) / 255.0f;
        if (parent != nullptr)
            out[c] *= parentColour[c] / 255.0f;
    }
}

GXColor ToRGBA8(const float colour[4])
{
    uint8_t bytes[4];
    for (int c = 0; c < 4; ++c) {
        // Products above 1 saturate here; a bare cast would keep the low byte and turn 300 into
        // 44.
        const uint32_t v = FloatToU32(colour[c] * 255.0f);
        bytes[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
    return GXColor{bytes[0], bytes[1], bytes[2], bytes[3]};
}

void SetTexturedQuadState(const GXColor* materialColour)
{
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetNumChans(1);
    for (GXChannelID channel : {GX_COLOR0, GX_ALPHA0})
        GXSetChanCtrl(channel, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    if (materialColour != nullptr)
        GXSetChanMatColor(GX_COLOR0A0, *materialColour);
    // Cleared first because the chip reads vertices by the enabled attributes: a colour left on by
    // a gouraud quad would shift the whole stream.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

void UsedPart(const WiiTextureEntry& texture, float u[4], float v[4])
{
    const Viff::Texture::TableEntry& record = *texture.m_pTextureData;
    const float iw = record.ImageWidth;
    const float ih = record.ImageHeight;
    // A 100-wide picture in a 128-wide image ends at 100/128 = 0.78125 and starts half a texel in,
    // at the centre of the first texel, 0.5/128.
    const float right = record.Width / iw, bottom = record.Height / ih;
    const float left = 0.5f / iw, top = 0.5f / ih;
    u[0] = left, u[1] = right, u[2] = right, u[3] = left;
    v[0] = top, v[1] = top, v[2] = bottom, v[3] = bottom;
}

void SendTexturedStrip(const VrnToolVertex corners[4])
{
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
    // A strip joins each vertex to the two before it, so the corners go out in zigzag order:
    // top-left, top-right, bottom-left, bottom-right. Going round the edge instead would leave the
    // left triangle empty and cover another part twice.
    for (int i : {0, 1, 3, 2}) {
        GXPosition3f32(corners[i].Position.x, corners[i].Position.y, 0.0f);
        GXTexCoord2f32(corners[i].tu, corners[i].tv);
    }
    GXEnd();
}

} // namespace viff_render

using namespace viff_render;

void ViffRenderer::Initialise()
{
    ManagedVBuffer::ms_uBufferSize = 0x30000;
    // Row-vector layout with the translation in the last row: x 0 to 1280 maps to -1 to 1, y 0 to
    // 720 to 1 to -1, and z 1 to 10000 to 0 to 1.
    ManagedVBuffer::ms_OrthoProjection =
        VrnMatrix(VrnVector4(2.0f / 1280.0f, 0.0f, 0.0f, 0.0f), VrnVector4(0.0f, -2.0f / 720.0f, 0.0f, 0.0f),
                  VrnVector4(0.0f, 0.0f, 1.0f / 9999.0f, 0.0f), VrnVector4(-1.0f, 1.0f, -1.0f / 9999.0f, 1.0f));
}

void ViffRenderer::BeginFrame(uint32_t renderListHash, bool opaque)
{
    g_scene_manager.m_uCurrentRenderList = renderListHash;
    s_pCurrentScissor = nullptr;
    s_pCurrentScissorScene = nullptr;
    // There is one saved value, so frames cannot nest: a second BeginFrame before EndFrame would
    // overwrite it.
    g_fOldDisable = RVL_gDisableBlendChanges;
    // When blending is locked already, the mode in force stays and so does the lock. Otherwise the
    // mode is set before an opaque frame raises the lock, which would hold back the change.
    if (!RVL_gDisableBlendChanges) {
        DispEnvSetPixelBlendMode(opaque ? kBlendOpaque : 2);
        RVL_gDisableBlendChanges = opaque;
    }
    // The frame's lists cover the frame without its overscan lines; a list
    // of its own draws into the current render target, at the target's size
    // (the frame's when no target is current).
    const KoRenderTarget* target = KoGlobalRenderState::ms_pCurrentRenderTarget;
    const bool intoTarget = renderListHash != 0 && target != nullptr;
    g_fFrameWidth = intoTarget ? static_cast<float>(target->GetWidth()) : 640.0f;
    g_fFrameHeight = intoTarget ? static_cast<float>(target->GetHeight()) : static_cast<float>(480 - WiiVerticalOverScan);
    SetFrameState();
}

void ViffRenderer::EndFrame()
{
    // The lock goes back first, so that an opaque frame's own lock does not hold back the blend
    // reset below.
    RVL_gDisableBlendChanges = g_fOldDisable;
    RVL_ReleaseAlphaTest();
    RVL_SetPixelBlendModeCached(kBlendOpaque);
    RVL_SetZModeCached(true, GX_LEQUAL, true);
}

void ViffRenderer::SetDefault2DRenderStates(bool) { DispSetDirectProjection(); }

void ViffRenderer::CreateObjectMatrix(VrnMatrix* out, const Viff::KeyFrame::KeyFrameData& kf, float anchorX,
                                      float anchorY, const CSceneEntry* scene)
{
    // The rotation is in radians. Positions and anchors are fractions of the tool screen: x 0.25
    // with anchor 0.1 on a 1280-wide screen puts the origin at 448. Without a scene both sizes are
    // 0, which leaves a rotation about the origin alone.
    const float c = std::cos(kf.rotation);
    const float s = std::sin(kf.rotation);
    const float w = scene != nullptr ? scene->m_ToolScreenWidth : 0.0f;
    const float h = scene != nullptr ? scene->m_ToolScreenHeight : 0.0f;
    *out = VrnMatrix(VrnVector4(c, s, 0.0f, 0.0f), VrnVector4(-s, c, 0.0f, 0.0f), VrnVector4(0.0f, 0.0f, 1.0f, 0.0f),
                     VrnVector4((kf.x + anchorX) * w, (kf.y + anchorY) * h, 0.0f, 1.0f));
}

void ViffRenderer::TransformedBox(VrnVector4 corners[4], const Viff::KeyFrame::KeyFrameData& kf, float factorX,
                                  float factorY, const CKeyFrameEntry* keys, float anchorX, float anchorY,
                                  const CSceneEntry& scene, const CGroupObject* parent)
{
    const float w = scene.m_ToolScreenWidth;
    const float h = scene.m_ToolScreenHeight;
    const float width = keys != nullptr ? float{keys->width} : 0.0f;
    const float height = keys != nullptr ? float{keys->height} : 0.0f;
    // The box is laid out with its anchor at the origin, so scaling and rotation turn on the
    // anchor, and CreateObjectMatrix then moves it into place. With anchor 0.1, width 0.3, factor
    // 2 and a 1000-wide screen it runs from -200 to 400; at x 0.5 the origin sits at 600 and the
    // unrotated box covers 400 to 1000.
    const float left = factorX * (-anchorX * w);
    const float right = factorX * (width - anchorX) * w;
    const float top = factorY * (-anchorY * h);
    const float bottom = factorY * (height - anchorY) * h;
    VrnMatrix m;
    CreateObjectMatrix(&m, kf, anchorX, anchorY, &scene);
    // The object's own matrix is the first factor and the group's the second, so a corner is
    // placed within the group before the group moves it.
    if (parent != nullptr)
        Matrix_Multiply(&m, &m, &parent->m_myMat);
    const VrnVector4 box[4] = {VrnVector4(left, top, 1.0f, 1.0f), VrnVector4(right, top, 1.0f, 1.0f),
                               VrnVector4(right, bottom, 1.0f, 1.0f), VrnVector4(left, bottom, 1.0f, 1.0f)};
    for (int i = 0; i < 4; ++i)
        Matrix_CalcPoint4(&corners[i], &m, &box[i]);
}

void ViffRenderer::GetScissorRegion(CScissorObject* scissor, VrnVector2& tl, VrnVector2& br, const CSceneEntry* scene)
{
    if (scene == nullptr)
        return;
    if (scissor == nullptr) {
        // These edges are screen pixels already, so ToScreen must not be applied to them;
        // SetScissor reads the clip rectangle itself when it has no scissor object.
        tl = VrnVector2{scene->m_PixelClipMinX, scene->m_PixelClipMinY};
        br = VrnVector2{scene->m_PixelClipMaxX, scene->m_PixelClipMaxY};
        return;
    }
    // The key frames' scales are the rectangle's size; a box of no size
    // leaves an empty region at the anchor.
    const CKeyFrameEntry* keys = scissor->m_pKeyFrameEntry;
    const float width = keys != nullptr ? float{keys->width} : 0.0f;
    const float height = keys != nullptr ? float{keys->height} : 0.0f;
    const Viff::KeyFrame::KeyFrameData& kf = scissor->m_KeyFrameState.KeyframeData;
    const bool empty = width == 0.0f || height == 0.0f;
    // TransformedBox multiplies by the entry's size, so dividing by it here leaves the scale as
    // the final size: scale 0.5 over width 0.25 gives factor 2, and 2 * 0.25 is 0.5 of the screen.
    // One zero side clears both factors, which also avoids dividing by zero.
    const float factorX = empty ? 0.0f : kf.scale_x / width;
    const float factorY = empty ? 0.0f : kf.scale_y / height;
    VrnVector4 corners[4];
    TransformedBox(corners, kf, factorX, factorY, keys, scissor->m_p_scissor_data->AnchorX,
                   scissor->m_p_scissor_data->AnchorY, *scene, scissor->m_pParentPtr);
    // Opposite corners 0 and 2 span the region; the minimum and maximum keep tl above and left of
    // br when a negative scale or a half turn swaps them.
    tl = VrnVector2{std::fmin(corners[0].x, corners[2].x), std::fmin(corners[0].y, corners[2].y)};
    br = VrnVector2{std::fmax(corners[0].x, corners[2].x), std::fmax(corners[0].y, corners[2].y)};
}

void ViffRenderer::RenderKeyframeQuad(const Viff::KeyFrame::KeyFrameData& kf, const CGroupObject* parent,
                                      const CTextureObject* object)
{
    // The quad and its set-up are for the chip alone.
    if (object->m_pScene == nullptr || !GXDrawsRead())
        return;
    const CSceneEntry& scene = *object->m_pScene;
    const Viff::Object::TextureObject& data = *object->ptextureobjectdata;
    SetBlendType(data.blend_type);
    SetScissor(data.scissor_ptr, scene);
    VrnVector4 corners[4];
    TransformedBox(corners, kf, kf.scale_x, kf.scale_y, object->m_pKeyFrameEntry, data.anchor_x, data.anchor_y, scene,
                   parent);
    float colour[4];
    ObjectColour(colour, kf, parent);
    const WiiTextureEntry* texture = data.texture_ptr;
    if (texture == nullptr)
        return;
    float u[4], v[4];
    UsedPart(*texture, u, v);
    const GXColor rgba = ToRGBA8(colour);
    texture->SetTexture();
    SetTexturedQuadState(&rgba);
    const uint32_t packed = Packed(rgba);
    VrnToolVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const VrnVector2 p = ToScreen(corners[i], scene);
        quad[i] = VrnToolVertex{VrnVector3(p.x, p.y, 0.0f), u[i], v[i], packed};
    }
    SendTexturedStrip(quad);
}

void ViffRenderer::RenderKeyframeGouraud(const Viff::KeyFrame::GouraudKeyFrameData& kf, const CGroupObject* parent,
                                         const CGouraudObject* object)
{
    if (object->m_pScene == nullptr)
        return;
    const CSceneEntry& scene = *object->m_pScene;
    const Viff::Object::GouraudObject& data = *object->m_pGouraudObjectData;
    SetScissor(data.scissor_ptr, scene);
    SetBlendType(data.blend_type);
    VrnVector4 corners[4];
    TransformedBox(corners, kf, kf.scale_x, kf.scale_y, object->m_pKeyFrameEntry, data.anchor_x, data.anchor_y, scene,
                   parent);
    GXSetCurrentMtx(GX_PNMTX0);
    // The stage, coordinate generator and indirect settings of an earlier textured draw would
    // persist, so they are reduced to one stage that passes the vertex colour through.
    GXSetNumTevStages(1);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetNumTexGens(0);
    GXSetNumIndStages(0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetNumChans(1);
    for (GXChannelID channel : {GX_COLOR0, GX_ALPHA0})
        GXSetChanCtrl(channel, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    const VrnVector4 p = parent != nullptr ? parent->m_myColour : VrnVector4(255.0f);
    const float parentColour[4] = {p.x, p.y, p.z, p.w};
    // Quads take their corners round the edge, so the box order needs no zigzag as in the strip.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int i = 0; i < 4; ++i) {
        uint8_t rgba[4];
        for (int c = 0; c < 4; ++c) {
            // The stored order differs from the box order: corner 1, top-right, reads quadruple 2,
            // bytes 8 to 11, and corner 3, bottom-left, reads quadruple 1, bytes 4 to 7.
            rgba[c] = kf.rgba_data[4 * kCornerColour[i] + c];
            if (parent != nullptr) {
                const uint32_t v = FloatToU32(rgba[c] * parentColour[c] / 255.0f);
                rgba[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
        }
        const VrnVector2 at = ToScreen(corners[i], scene);
        GXPosition3f32(at.x, at.y, 0.0f);
        GXColor4u8(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    GXEnd();
}

void ViffRenderer::RenderKeyframeCallback(const CCallbackObject* object)
{
    if (object->m_pScene == nullptr)
        return;
    // The scissor is in force before the callback draws, and it is set even when there is no
    // callback.
    SetScissor(object->m_pCustomObjectData->scissor_ptr, *object->m_pScene);
    if (object->m_pCallback == nullptr)
        return;
    object->m_pCallback->RenderObject(0, object, object->m_positionData);
    // The game's drawing leaves the chip as it likes (a 3D view's camera,
    // projection and depth): the objects after it draw in the frame's own.
    SetFrameState();
}
