#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"
#include "resources/setup/CollidableBodySetup.h"

// The post-effect presets of a track: four of each kind, blended between by
// the post-effect controllers, each a name, an interpolation time and the
// controller's parameter block. Colours are red, green, blue and a fourth
// lane.
struct BloomParameters {
    KoVector4 m_vDimFakeBloomBrightnessThreshold{0.0f};
    KoVector4 m_vDimFakeBloomMultiplier{0.0f};
    KoVector4 m_vDimBloomPersistence{0.0f};
    KoVector4 m_vBrightFakeBloomBrightnessThreshold{0.0f};
    KoVector4 m_vBrightFakeBloomMultiplier{0.0f};
    KoVector4 m_vBrightBloomPersistence{0.0f};
    float m_fLowerThreshold = 0.0f;
    float m_fUpperThreshold = 0.0f;
    float m_fDimBloomSaturation = 1.0f;
    float m_fBrightBloomSaturation = 1.0f;
    bool m_bFakeBloom = false;
};

struct FogParameters {
    float m_startDistance = 0.0f;
    float m_endDistance = 0.0f;
    float m_startDensity = 0.0f;
    float m_endDensity = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float m_farClipPlane = 0.0f;
};

struct ExposureParameters {
    float m_fContrastMultiplier = 1.0f;
    float m_fBrightnessBias = 0.0f;
    float m_fSaturation = 1.0f;
    bool m_bDoToneMapping = false;
    int32_t m_iLuminanceFifoLength = 0;
    float m_fLowerThreshold = 0.0f;
    float m_fUpperThreshold = 0.0f;
    float m_fDimToneMappingExposure = 1.575f;
    float m_fDimLightRange = 2.0f;
    float m_fDimLuminanceContributionWeight = 0.01f;
    float m_fDimMinLuminanceContribution = 0.0f;
    float m_fDimMaxLuminanceContribution = 2.0f;
    float m_fBrightToneMappingExposure = 1.575f;
    float m_fBrightLightRange = 2.0f;
    float m_fBrightLuminanceContributionWeight = 0.01f;
    float m_fBrightMinLuminanceContribution = 0.0f;
    float m_fBrightMaxLuminanceContribution = 2.0f;
    float m_fAmbientShadowInterpolationLowerThreshold = 0.0f;
    float m_fAmbientShadowInterpolationUpperThreshold = 0.0f;
    float m_fDimAmbientShadowColorRed = 0.0f;
    float m_fDimAmbientShadowColorGreen = 0.0f;
    float m_fDimAmbientShadowColorBlue = 0.0f;
    float m_fDimAmbientShadowFactor = 0.0f;
    float m_fBrightAmbientShadowColorRed = 0.0f;
    float m_fBrightAmbientShadowColorGreen = 0.0f;
    float m_fBrightAmbientShadowColorBlue = 0.0f;
    float m_fBrightAmbientShadowFactor = 0.0f;
};

// A preset: its name (at most 127 characters), the time to blend into it,
// and its parameters.
template <typename Parameters>
struct PostEffectPreset {
    char m_sName[128] = {};
    float m_fInterpolationTime = 0.0f;
    Parameters params;
};
using BloomSetup = PostEffectPreset<BloomParameters>;
using FogSetup = PostEffectPreset<FogParameters>;
using ExposureSetup = PostEffectPreset<ExposureParameters>;

// The definition of one track: names, difficulty, network id, post-effect
// presets, shadow sets, flag wavers and whether it has a multiplayer
// version of its data file.
class TrackSetup : public CollidableBodySetup {
public:
    static constexpr uint32_t kNumPresets = 4;
    static constexpr uint32_t kNumShadowSets = 5;
    static constexpr uint32_t kNameSize = 128;

    static constexpr uint32_t kClassBit = kClass_TrackSetup;

    explicit TrackSetup(uint32_t nameHash);

    // The presets' and shadow sets' defaults.
    void Initialise() override;

    // The name setters ignore a null name (a script value that was no text).
    // The internal name; the family name is the name without its difficulty
    // suffix ("_easy", "_medium", "_hard"), and the three arenas have family
    // names of their own. A name too long for the buffers is refused.
    void SetTrackName(const char* name);
    void SetDisplayName(const char* name);
    // At most four characters, without a terminator when all four are used.
    void SetAudioName(const char* name);
    // Gives the first "viff" record a new file name; "vifftrack" records
    // keep theirs.
    void OverrideResourceFilename(const char* filename);
    // "Easy", "Medium", "Hard" or "Arenas"; null for another difficulty.
    const char* GetTrackDifficultyName() const;

    // Whether this load takes the separate multiplayer data file: only when
    // the track has one, and the race being set up is played by several
    // (the multiplayer-race hook) or the "use_multiplayer_level" setting is
    // above 0.
    bool WillUseMultiplayerTrack() const;
    // Answers whether the race being set up is played by several: two or
    // more people racing a race or mission, or two or more debug camera
    // views. The race flow and the cameras sit above the set-ups, so the
    // application installs it at start-up; unset, only the setting decides.
    using MultiplayerRaceHook = bool (*)();
    static void SetMultiplayerRaceHook(MultiplayerRaceHook hook) { s_multiplayerRace = hook; }

    // The preset setters: preset n (0-3) first. An index out of range is
    // reported and ignored; a name setter ignores "<unknown>" and refuses a
    // name too long for the preset. The float fields of a preset's
    // parameters are set through one setter per kind, by member.
    void SetBloom_Name(uint32_t n, const char* name);
    void SetBloom_IsFake(uint32_t n, bool fake);
    void SetBloom_InterpolationTime(uint32_t n, float seconds);
    void SetBloomParam(uint32_t n, float BloomParameters::*field, float value);
    // Component 0-2 (red, green, blue) of one of the six colours.
    void SetBloomColour(uint32_t n, KoVector4 BloomParameters::*colour, uint32_t component, float value);
    void SetFog_Name(uint32_t n, const char* name);
    void SetFog_InterpolationTime(uint32_t n, float seconds);
    void SetFogParam(uint32_t n, float FogParameters::*field, float value);
    void SetFakeExposure_Name(uint32_t n, const char* name);
    void SetFakeExposure_InterpolationTime(uint32_t n, float seconds);
    void SetExposureParam(uint32_t n, float ExposureParameters::*field, float value);

    void SetBloom_InitialBloom(const char* name);
    void SetFog_InitialFog(const char* name);
    void SetFakeExposure_InitialExposure(const char* name);

    // Preset n, or null out of range.
    const BloomSetup* GetBloomSetup(uint32_t n) const { return n < kNumPresets ? &m_bloomSetups[n] : nullptr; }
    const FogSetup* GetFogSetup(uint32_t n) const { return n < kNumPresets ? &m_fogSetups[n] : nullptr; }
    const ExposureSetup* GetExposureSetup(uint32_t n) const { return n < kNumPresets ? &m_exposureSetups[n] : nullptr; }

    // Set 0-4; an index out of range is reported and ignored.
    void SetCascadedShadowSet(uint32_t set, uint32_t value);

    void SetStartLineFlagwaverOffsetX(float v) { m_vStartLineFlagwaverOffset.x = v; }
    void SetStartLineFlagwaverOffsetY(float v) { m_vStartLineFlagwaverOffset.y = v; }
    void SetStartLineFlagwaverOffsetZ(float v) { m_vStartLineFlagwaverOffset.z = v; }
    void SetFinishLineFlagwaverOffsetX(float v) { m_vFinishLineFlagwaverOffset.x = v; }
    void SetFinishLineFlagwaverOffsetY(float v) { m_vFinishLineFlagwaverOffset.y = v; }
    void SetFinishLineFlagwaverOffsetZ(float v) { m_vFinishLineFlagwaverOffset.z = v; }
    void SetFlagWaverFlyingHeight(KoFloatInVec height) { m_fFlagWaverFlyingHeight = height; }
    void SetMovingWarpInAllowed(bool allowed) { m_bMovingWarpInAllowed = allowed; }

    // Fields that no set-up step resets start at zero.
    uint32_t m_uNetworkId = 0; // how network peers name the track
    uint32_t m_uNumCheckpoints = 0;
    char m_sDisplayName[kNameSize] = {};
    char m_sAudioName[4] = {};
    char m_sTrackName[kNameSize] = {};
    char m_sTrackFamilyName[kNameSize] = {};
    uint32_t m_uTrackDifficulty = 0; // 0 easy, 1 medium, 2 hard, 3 arena
    uint32_t m_uTrackExcelSheetNameHash = 0;
    uint32_t m_uTrackExcelColumNameHash = 0;
    BloomSetup m_bloomSetups[kNumPresets];
    FogSetup m_fogSetups[kNumPresets];
    ExposureSetup m_exposureSetups[kNumPresets];
    uint32_t m_uInitialFog = 0;
    uint32_t m_uInitialBloom = 0;
    uint32_t m_uInitialExposure = 0;
    bool m_bEnableSnow = false;
    bool m_bHasSeperateMultiplayerTrack = false;
    int32_t m_iTimeTrialTime = 0;
    uint32_t m_uShadowSets[kNumShadowSets] = {};
    KoVector3 m_vStartLineFlagwaverOffset{0.0f, 0.0f, 0.0f};
    KoVector3 m_vFinishLineFlagwaverOffset{0.0f, 0.0f, 0.0f};
    KoFloatInVec m_fFlagWaverFlyingHeight = 0.0f;
    bool m_bMovingWarpInAllowed = false;

private:
    static inline MultiplayerRaceHook s_multiplayerRace = nullptr;
};
