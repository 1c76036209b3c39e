/*
 * Keeps one forest as the current environment and passes its creation, update and drawing on to
 * the factory hooks. CreateGeometry has to come first, since the geometry calls and
 * ReplaceTextures do nothing while s_pCurrentEnvMapForest is null. Render has g_pDynamicEnvMap
 * draw a cube face and refold the sphere map. ReplaceTextures then walks a forest with a
 * TextureReplacer, which swaps cube-map textures for that sphere map.
 */
#include "engine/effects/EnvMap.h"

#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoCubeMapCam.h"
#include "engine/effects/KoDynamicEnvMapWii.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/WiiFrameState.h"

KoRenderForest* EnvMap::s_pCurrentEnvMapForest = nullptr;
void (*EnvMap::s_pAltGeometryResetFunc)() = nullptr;

namespace {

EnvMapFactoryHooks s_factory;

// The bit of KoRenderTexture::m_flags that remembers a separate alpha
// texture of the resource it replaced.
constexpr uint32_t kOrigTexHadAlphaTex = 1u << 16;

} // namespace

void SetEnvMapFactoryHooks(const EnvMapFactoryHooks& hooks) { s_factory = hooks; }

void EnvMap::CreateGeometry(KoRenderForest* pForest)
{
    if (s_factory.autoCreateObjects != nullptr)
        s_factory.autoCreateObjects(pForest);
    s_pCurrentEnvMapForest = pForest;
}

void EnvMap::DestroyGeometry()
{
    if (s_pCurrentEnvMapForest == nullptr)
        return;
    if (s_factory.clear != nullptr)
        s_factory.clear();
    s_pCurrentEnvMapForest = nullptr;
}

void EnvMap::Update()
{
    if (s_pCurrentEnvMapForest != nullptr && s_factory.update != nullptr)
        s_factory.update();
}

void EnvMap::PrepareForRendering(const KoFloatInVec& timeStep)
{
    if (s_pCurrentEnvMapForest != nullptr && s_factory.prepareForRendering != nullptr)
        s_factory.prepareForRendering(timeStep);
}

void EnvMap::RenderGeometry()
{
    if (s_pCurrentEnvMapForest == nullptr)
        return;
    // The collector is null just while the environment draws; whichever branch runs, the previous
    // one is put back so that later drawing is collected as before.
    IPrimCollector* previous = KoGlobalRenderState::ms_pCurrentPrimCollector;
    KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
    if (s_pAltGeometryResetFunc != nullptr)
        s_pAltGeometryResetFunc();
    else if (s_factory.render != nullptr)
        s_factory.render();
    KoGlobalRenderState::ms_pCurrentPrimCollector = previous;
}

void EnvMap::Render(const KoVector3& pos, void (*pAlternateGeometryFunc)())
{
    KoCamera* camera = AppFunctions::GetCurrentCamera();
    KoCubeMapCam cubeCam;
    KoVector3 centre = pos + KoVector3(0.0f, 1.0f, 0.0f);
    // The override points at a camera on this function's stack, so it has to be cleared again
    // before returning.
    AppFunctions::SetOverrideCamera(&cubeCam);
    if (g_pDynamicEnvMap != nullptr) {
        g_pDynamicEnvMap->m_EFBClearColor = DispGetClearColour();
        // One face a frame: a full cube takes six frames.
        g_pDynamicEnvMap->Render(camera, &cubeCam, &centre, static_cast<unsigned int>(FrameCounter), 1);
    }
    s_pAltGeometryResetFunc = pAlternateGeometryFunc;
    AppFunctions::SetOverrideCamera(nullptr);
}

void EnvMap::ReplaceTextures(KoRenderForest* pForest)
{
    if (s_pCurrentEnvMapForest == nullptr || pForest == nullptr || g_pDynamicEnvMap == nullptr)
        return;
    TextureReplacer replacer(g_pDynamicEnvMap->m_pSphereMapTextureResource);
    pForest->ForAllTextures(replacer);
}

bool TextureReplacer::Apply(KoRenderTexture* texture)
{
    KoRenderTextureResource* old = texture->m_pTextureResource;
    // The sphere map is itself marked as a cube map, so without the test against m_pReplacement a
    // second pass would treat it as an original and take the alpha flag from it.
    if (old == nullptr || old == m_pReplacement || old->m_texinfo.cubemap == 0)
        return true;
    if (old->m_texinfo.pHWAlphaTexture)
        texture->m_flags |= kOrigTexHadAlphaTex;
    texture->m_pTextureResource = m_pReplacement;
    return true;
}
