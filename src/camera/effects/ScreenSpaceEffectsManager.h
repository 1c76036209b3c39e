#pragma once

#include <cstdint>

#include "camera/effects/BKTEffectSetup.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix44.h"

class BKTEffect;

struct ScreenSpaceEffect {
    const BKTEffectSetup* m_pSetup = nullptr; // into the manager
    BKTEffect* m_pEffect = nullptr;           // owned
};

// Effects over the whole picture of one view (effect 1 is the streaks of
// speed): built once per view at race set-up, hidden, and only switched on
// and off during the race. A view's effects stand in its camera's frame
// (their art places them ahead of the camera) and are drawn in that view
// only.
class ScreenSpaceEffectsManager {
public:
    static constexpr uint32_t kNumEffects = 2;
    static constexpr uint32_t kNumViews = 4;
    static constexpr uint32_t kMangaLines = 1;

    static ScreenSpaceEffectsManager& Instance();
    ~ScreenSpaceEffectsManager() { Cleanup(); }

    void Init();
    void LoadSpreadSheetData();
    void ActivateEffect(uint32_t effect, uint32_t view);
    void DeactivateEffect(uint32_t effect, uint32_t view);
    void Update();
    // Places each view's running effects in its camera's frame.
    void PrepareForRendering(const KoFloatInVec& t);
    // Draws the running effects of `view`, in that view's pass.
    void Render(uint32_t view);
    void Cleanup();

    ScreenSpaceEffect& Entry(uint32_t effect, uint32_t view) { return m_effects[effect * kNumViews + view]; }

    BKTEffectSetup m_effectSetups[kNumEffects];
    ScreenSpaceEffect m_effects[kNumEffects * kNumViews];
    // Camera to world of each view, where its effects stand.
    KoMatrix44 m_viewFrames[kNumViews];

private:
    ScreenSpaceEffectsManager() = default;
    // The entry's effect, null for an empty entry or one out of range.
    BKTEffect* EffectAt(uint32_t effect, uint32_t view) const;
};
