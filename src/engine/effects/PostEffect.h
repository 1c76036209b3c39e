#pragma once

#include <cstdint>

#include "foundation/maths/KoVector4.h"

class KoBloomPrimCollector;
class KoRefractionPrimCollector;

// One viewport's post-effect settings, filled by the race's post-process
// controllers.
struct sViewportSettings {
    KoVector4 vFakeBloomBrightnessThreshold; // brightness above which the picture itself blooms
    KoVector4 vFakeBloomMultiplier;          // gain of the part above the threshold
    KoVector4 vBloomPersistence;             // share of last frame's bloom kept, and how long
    KoVector4 vBloomAmounts[3];              // weights of the three bloom levels
    KoVector4 vContrastMultiplier;
    KoVector4 vBrightnessBias;
    float fFinalOutputSaturation; // not used by this back end
    float fRadialBlurStrength;
    float fRadialBlurTimeShiftEffect;
    bool bFakeBloom;
};

// The collectors glowing and refracting primitives are diverted into while
// a viewport's scene is drawn: one of each for all viewports.
struct PostEffectData {
    static constexpr unsigned int kCollectorNodes = 512;
    static KoBloomPrimCollector* sm_pBloomCollector;
    static KoRefractionPrimCollector* sm_pRefractionCollector;
};

// The frame loop's calls around each viewport's drawing.
class PostEffect {
public:
    static constexpr int kNumViewports = 4;

    static void SetDefaults();
    // The defaults, and the two collectors (once).
    static void Initalise();
    static void ClearCollectors();
    static void RenderStart() {}
    static void RenderFinish() {}
    // Diverts glows and refractions into the collectors; opaque blending;
    // the viewport's contrast and brightness for the renderers.
    static void RenderViewportStart(int view);
    static void RenderViewportPreAlpha(int view);
    // The passes of viewport `view`; false when post effects are off.
    static bool RenderViewportEnd(int view);

    static sViewportSettings sm_vp[kNumViewports];
};
