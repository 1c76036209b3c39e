#pragma once

#include <cstdint>

#include "platform/gx/GX.h"

class KoBloomPrimCollector;
class KoRefractionPrimCollector;
class KoRenderTarget;
class KoVector4;
struct KoRenderTextureResource;

// How the fake-bloom gain is spread over two combiner stages, whose scales
// are 1, 2 or 4 and whose multiplier k is a byte: gain = s0 * s1 * k, or
// s0 * s1 * (1 + k) when the second stage adds its input again (gains
// above 16).
struct KoBloomGainSplit {
    GXTevScale s0;
    GXTevScale s1;
    bool addPrevious;
    float k;
    uint8_t kByte;
};
KoBloomGainSplit SplitBloomGain(float gain);

// The frame-buffer passes of one viewport: bloom from glowing primitives,
// from the picture's bright parts and from the last frames' bloom, screen
// refraction, and contrast and brightness.
class KoPostEffectWii {
public:
    static constexpr uint32_t kBloomLevels = 3;
    // Frames of bloom after the last glow per unit of persistence brightness.
    static constexpr float kPersistenceFrames = 120.0f;

    KoPostEffectWii() = default;
    ~KoPostEffectWii();
    KoPostEffectWii(const KoPostEffectWii&) = delete;
    KoPostEffectWii& operator=(const KoPostEffectWii&) = delete;

    void Initialise(unsigned int FBWidth, unsigned int FBHeight);
    // False only when post effects are off (both collectors emptied, nothing
    // drawn). The float is the output saturation, not used here.
    bool Render(bool bDoFakeGlow, KoVector4* pFakeBloomBrightnessThreshold, KoVector4* pFakeBloomBrightnessScale,
                KoVector4* pBloomPersistence, KoVector4* pBloomBlendAmounts, KoVector4* pContrastMultiplier,
                KoVector4* pBrightnessBias, float, const KoVector4& cameraPos, KoBloomPrimCollector* pBloomCollector,
                KoRefractionPrimCollector* pRefractionCollector);
    // Nothing on this platform.
    void PreAlpha(class KoCamera*) {}

    void BlendTextures(unsigned int Wid0, unsigned int Hgt0, KoRenderTextureResource* pTex0,
                       KoRenderTextureResource* pTex1, const GXColor* pBlend0, const GXColor* pBlend1,
                       GXTevScale tScale0, GXTevScale tScale1, bool copyResult, bool bHasRefractors,
                       bool bHasBrightnessControl, KoVector4* pContrastMultiplier, KoVector4* pBrightnessBias);
    void DrawBloomEFBBrighnessTexture(float fThreshold, float fScale);

    int m_FBWidth = 0, m_FBHeight = 0, m_FBXStart = 0, m_FBYStart = 0;
    uint32_t m_uTempAllocInstance = 0, m_uTempAllocInstance2 = 0;
    KoRenderTextureResource* m_pFBTextureResource = nullptr;
    KoRenderTarget* m_pBloomRenderTarget = nullptr;
    KoRenderTextureResource* m_ppBloomTextureResource[kBloomLevels] = {};
    KoRenderTextureResource* m_pBloomFBBrightnessTextureResource = nullptr;
    KoRenderTextureResource* m_pPersitentBloomTextureResource = nullptr;
    float m_fGuessBloomPersistance = 0.0f;
    KoRenderTarget* m_pRefractorRenderTarget = nullptr;
    KoRenderTextureResource* m_pRefractorTextureResourceIA8 = nullptr;
    KoRenderTextureResource* m_pRefractorTextureResourceRG8 = nullptr;
    bool m_bForced = false;

    static bool ms_bEnabled;
    static const GXColor cFullBright;

private:
    // This frame's temporary memory for every texture; what cannot be had
    // turns its pass off. False when not even the frame copy fits.
    struct FrameMemory {
        bool brightness, refraction, bloom;
    };
    bool TakeFrameMemory(FrameMemory& memory);
    // Copies the rectangle at the viewport's origin into `texture`.
    void CopyInto(KoRenderTextureResource* texture, uint32_t width, uint32_t height, bool boxFilter);
    void LoadOrthoProjection() const;
    void Release();
};

// The four viewports' post effects.
class KoPostEffectsWii {
public:
    static constexpr uint32_t kNumViewports = 4;
    static void Initialise(unsigned int FBWidth, unsigned int FBHeight);
    static KoPostEffectWii ms_PostEffect[kNumViewports];
};
