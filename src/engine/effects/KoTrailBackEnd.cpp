/*
 * Opens and closes the immediate primitives for skid marks and ribbon trails, and sets the depth
 * state around the skid marks. The handle from a BeginTrail goes back, advanced past the written
 * vertices, to the matching EndTrail.
 */
#include "engine/effects/KoTrailBackEnd.h"

#include "engine/debug/KoPlatformImmediatePrimitive.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/state/KoHWRenderState.h"
#include "platform/gx/GX.h"

namespace {

constexpr uint32_t kAdditiveFill = 4;

KoRenderTexture* FirstTexture(const KoRenderMaterial* material)
{
    return material != nullptr ? material->GetTexture(0) : nullptr;
}

void End(void* primHandle)
{
    void* p = primHandle;
    KoPlatformImmediatePrimitive::EndPrim(p);
}

} // namespace

namespace SkidMarkBackEnd {

void BeginPlatformRender()
{
    // The depth test stays on, so nearer geometry still hides the marks. The negative offset pulls
    // them slightly towards the viewer, to win against the road's equal depth.
    RVL_SetZModeCached(true, GX_LEQUAL, false);
    GXSetZScaleOffset(1.0f, -0.0001f);
}

void EndPlatformRender()
{
    // Sets fixed values rather than the state found at the start.
    RVL_SetZModeCached(true, GX_LEQUAL, true);
    GXSetZScaleOffset(1.0f, 0.0f);
}

void* BeginTrail(KoRenderMaterial* material, uint32_t numVertices)
{
    return KoPlatformImmediatePrimitive::StartPrim(numVertices, SPTYPE_TRIANGLESTRIP, SPVERTEX_PUC,
                                                   FirstTexture(material), SPBLEND_ALPHA_BLEND, SPCULL_DONT_CARE);
}

void EndTrail(void* primHandle) { End(primHandle); }

} // namespace SkidMarkBackEnd

namespace TrailShapeBackEnd {

void* BeginTrail(const KoRenderMaterial* extruderMaterial, KoRenderMaterial* material, uint32_t numVertices)
{
    // The blend comes from the extruder's material but the texture from `material`; a null
    // extruder material means alpha blending.
    const KoPrimBlend blend = extruderMaterial != nullptr && extruderMaterial->m_uFillType == kAdditiveFill
                                  ? SPBLEND_ADDATIVE
                                  : SPBLEND_ALPHA_BLEND;
    return KoPlatformImmediatePrimitive::StartPrim(numVertices, SPTYPE_TRIANGLELIST, SPVERTEX_PUC,
                                                   FirstTexture(material), blend, SPCULL_NONE);
}

void EndTrail(void* primHandle) { End(primHandle); }

} // namespace TrailShapeBackEnd
