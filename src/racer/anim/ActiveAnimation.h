#pragma once

#include <cstdint>

#include "foundation/VornHash.h"
#include "foundation/maths/KoFloatInVec.h"

class BoneMaskQueryInterface;
class KoAnimation;

// One playing clip of a mixer or of the states controller: its timing,
// looping, blend weight and fades. Frames are 1/60 s; a speed of 1 plays 60
// frames a second of game time.
class ActiveAnimation {
public:
    static constexpr uint32_t kLoopForever = 0x7FFFFFFF;
    enum : uint32_t {
        kFlagTouched = 0x1,    // listed by the last mirroring of a controller
        kFlagFinished = 0x2,   // stopped at an end
        kFlagLayered = 0x4,    // additive or replace
        kFlagPersistent = 0x8, // outlives mirroring and CeaseAllAnimations
    };

    using LoopCallback = void (*)(void* data, uint32_t context, uint32_t context2);
    struct loopCallback {
        LoopCallback pCallback = nullptr;
        void* pCallbackData = nullptr;
        uint32_t uCallbackContext = 0;
        uint32_t uCallbackContext2 = 0;
    };

    // Advances one logic step; `noLoop` stops at an end whatever loops are
    // left.
    void Update(bool noLoop);
    void UpdateBlendWeight();
    // A fade of `time` seconds; a time of 0 or less completes in one step.
    void StartBlendIn(float time, float initialWeight);
    void StartBlendOut(float time);
    void Restart();
    // Everything but the three frames back to the defaults.
    void Clear();
    // The frame to draw at render fraction t (0 to 1), remembered.
    float ComputeInterpolatedFrame(const KoFloatInVec& t);
    void ControlledByAnimStateController(const ActiveAnimation& source);
    void SetupCallback(LoopCallback callback, void* data, uint32_t context, uint32_t context2);

    bool IsFinished() const { return (m_uFlags & kFlagFinished) != 0; }
    bool IsLayered() const { return (m_uFlags & kFlagLayered) != 0; }

    float m_fSpeed = 0.0f;
    float m_fCurrentFrame = 0.0f;
    float m_fPreviousFrame = 0.0f;
    float m_fPreviousInterpolated = 0.0f;
    float m_fPreviousAudioFrame = 0.0f;
    float m_fNumFrames = 0.0f;
    float m_fWeight = 1.0f;
    float m_fBlendIn = 0.0f;  // weight added per step while fading in
    float m_fBlendOut = 0.0f; // weight removed per step while fading out
    uint32_t m_uFlags = 0;
    uint32_t m_uLoopCount = 0;
    uint32_t m_uAnimationHash = kHashNone;
    uint32_t m_uBoneMask = kHashNone;
    BoneMaskQueryInterface* m_pBoneMaskQueryInterface = nullptr; // set: blends as a replace clip
    KoAnimation* m_pAnimation = nullptr;
    ActiveAnimation* m_pNext = nullptr;
    loopCallback m_callBack;
};

// Clip frames advanced per logic step at speed 1.
float AnimFramesPerStep();
