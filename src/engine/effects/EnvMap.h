#pragma once

#include "engine/tree/KoCallBacks.h"

class KoFloatInVec;
struct KoRenderForest;
class KoVector3;
struct KoRenderTexture;
struct KoRenderTextureResource;

// The object factory that instantiates the environment forest lies above
// the engine; it sets these hooks at start-up. Unset, the environment has
// no objects: nothing is created, updated or drawn.
struct EnvMapFactoryHooks {
    // Creates the objects of `forest` (automatic creation, no groups left out).
    void (*autoCreateObjects)(KoRenderForest* forest) = nullptr;
    void (*clear)() = nullptr;
    void (*update)() = nullptr;
    void (*prepareForRendering)(const KoFloatInVec& timeStep) = nullptr;
    void (*render)() = nullptr;
};

void SetEnvMapFactoryHooks(const EnvMapFactoryHooks& hooks);

// The surroundings shiny models reflect: which forest is the environment,
// its objects, and pointing models' environment textures at the sphere map.
class EnvMap {
public:
    static void Initalise() {}
    static void DebugShowEnvmap() {}

    static KoRenderForest* GetCurrentEnvMapForrest() { return s_pCurrentEnvMapForest; }
    // Creates the forest's objects and makes it the environment.
    static void CreateGeometry(KoRenderForest* pForest);
    // Empties the objects when there is an environment; none afterwards.
    static void DestroyGeometry();
    static void Update();
    static void PrepareForRendering(const KoFloatInVec& timeStep);
    // Draws the environment into the current cube face, diverting nothing
    // into other collectors.
    static void RenderGeometry();
    // Renders this frame's cube face around `pos`; `pAlternateGeometryFunc`
    // draws instead of the objects from the next render on.
    static void Render(const KoVector3& pos, void (*pAlternateGeometryFunc)());
    // Points every cube-map texture of `pForest` at the sphere map (when
    // there is an environment).
    static void ReplaceTextures(KoRenderForest* pForest);

    static KoRenderForest* s_pCurrentEnvMapForest;
    static void (*s_pAltGeometryResetFunc)();
};

class TextureReplacer : public ITextureCallBack {
public:
    explicit TextureReplacer(KoRenderTextureResource* replacement) : m_pReplacement(replacement) {}

    // A cube-map texture takes the replacement, remembering whether its old
    // resource had a separate alpha texture. Always true: the visit goes on.
    bool Apply(KoRenderTexture* texture) override;

    KoRenderTextureResource* m_pReplacement;
};
