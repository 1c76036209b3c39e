#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_XMLParserSlim.h"

// The reverb's presets and its return levels. Presets come from an XML
// file (a list of "preset" elements with a "name" and "property" children
// carrying "name" and "value"); the platform applies the current one to its
// effect. Each reverb unit has a dry and a wet return level that move toward
// the targets the game sets, one step per change of a target or of muting.
class XoAL1_Reverb : public XoAL0_XMLParserSlim {
public:
    static constexpr uint32_t kMaxPresets = 12;
    static constexpr uint32_t kMaxProperties = 24;
    static constexpr float kLerpRatio = 0.0006f; // of the distance, per millisecond

    struct PropertyValue {
        uint32_t propertyHash;
        float value;
    };
    struct Preset {
        uint32_t defaultHash;
        PropertyValue properties[kMaxProperties];
        uint32_t propertyCount;
    };

    XoAL1_Reverb() = default;

    // Debug text only; the platform moves the levels.
    virtual uint32_t Update(uint32_t elapsedMs);
    virtual void Mute();
    virtual void UnMute();
    virtual uint32_t InitReverb() = 0;

    // Reads the presets of `path` (synchronously). 0, the parser's result,
    // or 1 with a message when the file cannot be opened, is empty, cannot
    // be held in temporary memory or read.
    uint32_t Load(const char* path);
    // The preset named by `hash` becomes current; 1 when there is none.
    uint32_t SetDefault(uint32_t hash);
    // A property of the current preset; 1 without one.
    uint32_t GetProperty(uint32_t hash, float& value) const;
    // Held to 0 .. 1; a unit that does not exist is ignored.
    void SetTargetMasterVolume(uint32_t unit, bool wet, float volume);

    uint32_t OnElementOpen(const char* name) override;
    uint32_t OnElementClose(const char* name) override;
    uint32_t OnAttributeValue(const char* value) override;

    uint32_t GetPresetCount() const { return m_PresetCount; }
    const Preset& GetPreset(uint32_t index) const { return m_Presets[index]; }
    bool IsMuted() const { return m_Muted; }
    float GetWet(uint32_t unit) const { return unit < m_ReverbUnitQty ? m_pMasterVolumesWet[unit] : 0.0f; }
    float GetDry(uint32_t unit) const { return unit < m_ReverbUnitQty ? m_pMasterVolumesDry[unit] : 0.0f; }
    void SetDebugging(bool on) { m_DebuggingActive = on; }

protected:
    // One step of every unit's levels toward their targets over `elapsedMs`.
    void UpdateVolumes(uint32_t elapsedMs);

    uint32_t m_ReverbUnitQty = 0;
    float* m_pMasterVolumesDry = nullptr;
    float* m_pMasterVolumesWet = nullptr;
    float* m_pTargetMasterVolumesDry = nullptr;
    float* m_pTargetMasterVolumesWet = nullptr;
    bool m_VolumesChanged = true;
    float m_LerpRatioEnter = kLerpRatio;
    float m_LerpRatioLeave = kLerpRatio;
    bool m_DebuggingActive = false;
    bool m_Muted = false;
    Preset m_Presets[kMaxPresets] = {};
    uint32_t m_PresetCount = 0;
    const Preset* m_CurrentPreset = nullptr;
};
