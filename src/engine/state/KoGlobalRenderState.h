#pragma once

#include <cstdint>

#include "engine/state/KoPlatformRenderState.h"
#include "engine/tree/KoIntersection.h"
#include "foundation/maths/KoVector4.h"
#include "script/VrnScriptVM.h"

class IPrimCollector;
class KoRenderTarget;

enum KoSpecialRenderMode : uint32_t {
    SPECIALRENDER_NONE = 0,
    SPECIALRENDER_LIGHTCOUNT = 1,
    SPECIALRENDER_FOR_ENVIRONMENT_MAP = 2,
    SPECIALRENDER_FOR_PICTURE_IN_PICTURE = 3,
};

// The engine-wide render settings. A few are script-global variables that
// game scripts tune at run time; the frame update copies them back.
class KoGlobalRenderState {
public:
    using VMValue = VrnScriptVM::VMValue;

    // Creates the script globals with their defaults (once the script
    // machine can hold them) and clears the current render target.
    static void Initialise();
    // Once per rendered frame: counts the frame and reads the script globals.
    static void FrameUpdate();
    // Finishes the current target (its copy into its texture), then sets
    // `target` when there is one.
    static void SetRenderTarget(KoRenderTarget* target);
    // Creates "IsWidescreen" on first use, then sets it to 0 or 1.
    static void SetWidescreen(bool widescreen);
    // False until SetWidescreen; then whatever "IsWidescreen" holds now.
    static bool IsWidescreen();

    static KoPlatformRenderState ms_PlatformStates;
    static KoClipPlanes ms_CurrentCameraClipPlanes;
    static KoVector4 ms_vViewportContrastMultiplier;
    static KoVector4 ms_vViewportBrightnessBias;
    static float ms_fViewportContrastMultiplier;
    static float ms_fViewportBrightnessBias;
    static bool ms_bShaderCacheFileWriteEnabled;
    static bool ms_bShadowsEnabled;
    static bool ms_bThreadedShaderCompile;
    static bool ms_bWireFrameRender;
    static bool ms_bPostEffectMultiplayerHackEnabled;
    static uint32_t ms_uScreenWidth;
    static uint32_t ms_uScreenHeight;
    static float ms_fFarClipPlaneDistance;
    static float ms_fFogStartDistance, ms_fFogEndDistance;
    static float ms_fFogStartDensity, ms_fFogEndDensity;
    static float ms_fFogRed, ms_fFogGreen, ms_fFogBlue;
    static float ms_fSunPositionX, ms_fSunPositionY, ms_fSunPositionZ;
    static float ms_fSunDispersion;
    static float ms_fSunColourR, ms_fSunColourG, ms_fSunColourB;
    static float ms_fSunSize;
    static float ms_fSHLightMin, ms_fSHLightMax;
    static float ms_fSHLightContribMul;
    static float ms_fSHBrightnessMul;
    static float ms_fSHBrightnessMin, ms_fSHBrightnessMax;
    static float ms_fSHSpecularScale;
    static float ms_fSHMinItemBrightness;
    static float ms_fGlareScale;
    static int ms_iGlareEnable;
    static float ms_fGlareThreshold, ms_fGlarePersist;
    static float ms_fRimRed, ms_fRimGreen, ms_fRimBlue, ms_fRimScale;
    static float ms_fFuzzyZStartDist;
    static KoRenderTarget* ms_pCurrentRenderTarget;
    static IPrimCollector* ms_pCurrentPrimCollector;
    static KoSpecialRenderMode ms_SpecialRenderMode;
    static int ms_CurrentRenderFrame;
    static int ms_iParticleUpdateFrame;

    static VMValue* ms_pIsWidescreen;
    static VMValue* ms_pFarClipPlaneDistance;
    static VMValue* ms_pGlareEnable;
    static VMValue* ms_pGlareThreshold;
    static VMValue* ms_pGlarePersist;
    static VMValue* ms_pRimRed;
    static VMValue* ms_pRimGreen;
    static VMValue* ms_pRimBlue;
    static VMValue* ms_pRimScale;
};
