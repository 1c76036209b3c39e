/*
 * Holds the engine-wide render settings with their start values and links some of them to
 * variables that scripts can change. One table, kGlobals, drives both directions: Initialise
 * creates each variable, gives it its default and stores its address, and FrameUpdate later reads
 * the variables that have a target back into the statics. Between two FrameUpdate calls the
 * statics therefore keep the values of the last copy. The current render target and the widescreen
 * flag are handled apart from the table, each by its own setter.
 */
#include "engine/state/KoGlobalRenderState.h"

#include "engine/material/KoRenderTarget.h"
#include "foundation/VornHash.h"

using VMValue = VrnScriptVM::VMValue;

KoPlatformRenderState KoGlobalRenderState::ms_PlatformStates;
KoClipPlanes KoGlobalRenderState::ms_CurrentCameraClipPlanes{};
KoVector4 KoGlobalRenderState::ms_vViewportContrastMultiplier(1.0f, 1.0f, 1.0f, 1.0f);
KoVector4 KoGlobalRenderState::ms_vViewportBrightnessBias(0.0f, 0.0f, 0.0f, 0.0f);
float KoGlobalRenderState::ms_fViewportContrastMultiplier = 1.0f;
float KoGlobalRenderState::ms_fViewportBrightnessBias = 0.0f;
bool KoGlobalRenderState::ms_bShaderCacheFileWriteEnabled = true;
bool KoGlobalRenderState::ms_bShadowsEnabled = true;
bool KoGlobalRenderState::ms_bThreadedShaderCompile = true;
bool KoGlobalRenderState::ms_bWireFrameRender = false;
bool KoGlobalRenderState::ms_bPostEffectMultiplayerHackEnabled = false;
uint32_t KoGlobalRenderState::ms_uScreenWidth = 640;
uint32_t KoGlobalRenderState::ms_uScreenHeight = 480;
// Once Initialise has run, each FrameUpdate overwrites this from "Camera_FarClipPlane", so a value
// written straight to the static lasts until the next frame update.
float KoGlobalRenderState::ms_fFarClipPlaneDistance = 8000.0f;
float KoGlobalRenderState::ms_fFogStartDistance = 750.0f;
float KoGlobalRenderState::ms_fFogEndDistance = 1500.0f;
float KoGlobalRenderState::ms_fFogStartDensity = 0.0f;
float KoGlobalRenderState::ms_fFogEndDensity = 0.0f;
float KoGlobalRenderState::ms_fFogRed = 0.5f;
float KoGlobalRenderState::ms_fFogGreen = 0.5f;
float KoGlobalRenderState::ms_fFogBlue = 0.5f;
float KoGlobalRenderState::ms_fSunPositionX = 1000.0f;
float KoGlobalRenderState::ms_fSunPositionY = 100.0f;
float KoGlobalRenderState::ms_fSunPositionZ = 1000.0f;
float KoGlobalRenderState::ms_fSunDispersion = 7.5f;
float KoGlobalRenderState::ms_fSunColourR = 1.2f;
float KoGlobalRenderState::ms_fSunColourG = 0.8f;
float KoGlobalRenderState::ms_fSunColourB = 0.6f;
float KoGlobalRenderState::ms_fSunSize = 100.0f;
float KoGlobalRenderState::ms_fSHLightMin = 10.0f;
float KoGlobalRenderState::ms_fSHLightMax = 230.0f;
float KoGlobalRenderState::ms_fSHLightContribMul = 0.25f;
float KoGlobalRenderState::ms_fSHBrightnessMul = 0.25f;
float KoGlobalRenderState::ms_fSHBrightnessMin = 0.1f;
float KoGlobalRenderState::ms_fSHBrightnessMax = 1.0f;
float KoGlobalRenderState::ms_fSHSpecularScale = 255.0f;
float KoGlobalRenderState::ms_fSHMinItemBrightness = 0.0f;
float KoGlobalRenderState::ms_fGlareScale = 2.0f;
int KoGlobalRenderState::ms_iGlareEnable = 0;
// The start value differs from the script default: this stays 0 until the first FrameUpdate after
// Initialise copies 0.7 in. The persistence and the four rim values start at 0 in the same way.
float KoGlobalRenderState::ms_fGlareThreshold = 0.0f;
float KoGlobalRenderState::ms_fGlarePersist = 0.0f;
float KoGlobalRenderState::ms_fRimRed = 0.0f;
float KoGlobalRenderState::ms_fRimGreen = 0.0f;
float KoGlobalRenderState::ms_fRimBlue = 0.0f;
float KoGlobalRenderState::ms_fRimScale = 0.0f;
float KoGlobalRenderState::ms_fFuzzyZStartDist = 0.0f;
KoRenderTarget* KoGlobalRenderState::ms_pCurrentRenderTarget = nullptr;
IPrimCollector* KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
KoSpecialRenderMode KoGlobalRenderState::ms_SpecialRenderMode = SPECIALRENDER_NONE;
int KoGlobalRenderState::ms_CurrentRenderFrame = 0;
int KoGlobalRenderState::ms_iParticleUpdateFrame = 0;
// Not part of kGlobals, so Initialise does not create it; it stays null until SetWidescreen is
// first called.
VMValue* KoGlobalRenderState::ms_pIsWidescreen = nullptr;
VMValue* KoGlobalRenderState::ms_pFarClipPlaneDistance = nullptr;
VMValue* KoGlobalRenderState::ms_pGlareEnable = nullptr;
VMValue* KoGlobalRenderState::ms_pGlareThreshold = nullptr;
VMValue* KoGlobalRenderState::ms_pGlarePersist = nullptr;
VMValue* KoGlobalRenderState::ms_pRimRed = nullptr;
VMValue* KoGlobalRenderState::ms_pRimGreen = nullptr;
VMValue* KoGlobalRenderState::ms_pRimBlue = nullptr;
VMValue* KoGlobalRenderState::ms_pRimScale = nullptr;

namespace {

// The script globals the engine publishes, in their order of creation, and
// the statics the frame update copies them into.
struct ScriptGlobal {
    const char* name;
    // Points at the static that holds the variable's address, because the variable itself does not
    // exist until Initialise creates it.
    VMValue** value;
    float defaultValue;
    // Stores the default as an int instead of a float. The one row that sets this has no target,
    // so FrameUpdate's float read skips it.
    bool integer;
    float* target; // null: not copied back
};

const ScriptGlobal kGlobals[] = {
    {"Camera_FarClipPlane", &KoGlobalRenderState::ms_pFarClipPlaneDistance, 8000.0f, false,
     &KoGlobalRenderState::ms_fFarClipPlaneDistance},
    {"RimLight_Red", &KoGlobalRenderState::ms_pRimRed, 0.5f, false, &KoGlobalRenderState::ms_fRimRed},
    {"RimLight_Green", &KoGlobalRenderState::ms_pRimGreen, 0.5f, false, &KoGlobalRenderState::ms_fRimGreen},
    {"RimLight_Blue", &KoGlobalRenderState::ms_pRimBlue, 0.5f, false, &KoGlobalRenderState::ms_fRimBlue},
    {"RimLight_Scale", &KoGlobalRenderState::ms_pRimScale, 1.0f, false, &KoGlobalRenderState::ms_fRimScale},
    {"Effect_GlareEnable", &KoGlobalRenderState::ms_pGlareEnable, 0.0f, true, nullptr},
    {"Effect_GlareThreshold", &KoGlobalRenderState::ms_pGlareThreshold, 0.7f, false,
     &KoGlobalRenderState::ms_fGlareThreshold},
    {"Effect_GlarePersist", &KoGlobalRenderState::ms_pGlarePersist, 0.7f, false,
     &KoGlobalRenderState::ms_fGlarePersist},
};

} // namespace

void KoGlobalRenderState::Initialise()
{
    ms_PlatformStates.Initialise();
    for (const ScriptGlobal& g : kGlobals) {
        // The variable is found by the hash of its name, so renaming a row here cuts off scripts
        // that use the old name.
        VMValue* value = VrnScriptVM::CreateGlobalVariable(Hash(g.name));
        if (g.integer)
            *value = static_cast<int>(g.defaultValue);
        else
            *value = g.defaultValue;
        *g.value = value;
    }
    // Dropped without UnSet, unlike SetRenderTarget(nullptr), which finishes the old target first.
    ms_pCurrentRenderTarget = nullptr;
    ms_fFuzzyZStartDist = 0.0f;
    ms_bThreadedShaderCompile = true;
}

void KoGlobalRenderState::FrameUpdate()
{
    ++ms_CurrentRenderFrame;
    ms_iGlareEnable = 1;
    ms_fGlareScale = 2.0f;
    // The null test lets FrameUpdate run before Initialise; the statics then keep their start
    // values.
    for (const ScriptGlobal& g : kGlobals)
        if (g.target != nullptr && *g.value != nullptr)
            *g.target = (*g.value)->get<float>();
    // Runs after the copy, so the statics already hold this frame's script values.
    ms_PlatformStates.FrameUpdate();
}

void KoGlobalRenderState::SetRenderTarget(KoRenderTarget* target)
{
    // The old target is finished while it is still the current one, and the new one is set after
    // it has become current. Passing the same target again is no shortcut: it gets UnSet and then
    // Set. The pointer must stay valid until it is replaced, since UnSet is called through it.
    if (ms_pCurrentRenderTarget != nullptr)
        ms_pCurrentRenderTarget->UnSet();
    ms_pCurrentRenderTarget = target;
    if (target != nullptr)
        target->Set();
}

void KoGlobalRenderState::SetWidescreen(bool widescreen)
{
    if (ms_pIsWidescreen == nullptr)
        ms_pIsWidescreen = VrnScriptVM::CreateGlobalVariable(Hash("IsWidescreen"));
    *ms_pIsWidescreen = widescreen ? 1 : 0;
}

// Any non-zero value counts as widescreen, so a script that stores 2 also turns it on.
bool KoGlobalRenderState::IsWidescreen() { return ms_pIsWidescreen != nullptr && ms_pIsWidescreen->get<int>() != 0; }
