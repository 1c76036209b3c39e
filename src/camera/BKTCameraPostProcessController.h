#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/VornHash.h"
#include "resources/setup/TrackSetup.h"
#include "track/vis/PostEffectDefinitions.h"

class NavRacingLineTracker;
namespace Viff::NavData {
struct NavWaypoint;
}

// Where a view stands on the track for its presets: the racer's tracker,
// or the waypoint, or neither.
struct PostProcessLocation {
    const NavRacingLineTracker* tracker = nullptr;
    const Viff::NavData::NavWaypoint* waypoint = nullptr;
};

// A post-effect controller's presets, shared by every view, and their
// blend: each preset weighted by the level its name has at the location.
// Without a location, or where every level there is 0, the preset named
// "Default" stands alone; without that, everything is zero.
template <typename Parameters, uint32_t Capacity>
class PostProcessPresets {
public:
    using Definition = PostEffectAttributeDefinition<Parameters>;
    static constexpr uint32_t kCapacity = Capacity;
    static constexpr uint32_t kDefaultNameHash = 0x72A0994Bu; // "Default"

    // The table the circuit fills at set-up.
    static PostEffectDefinitionList<Parameters> List() { return {m_attributeDefinitions, kCapacity, &m_numAttributeDefinitions}; }

    // Calls visit(level, definition) for every preset that takes part;
    // level(at, name hash) gives a preset's level at a location.
    // A preset of that name, replaced when the table has one already; none
    // when the table is full. The name is cut to fit.
    static void AddDefinition(const char* name, float interpolationTime, const Parameters& data)
    {
        const uint32_t hash = Hash(name);
        uint32_t slot = 0;
        while (slot < m_numAttributeDefinitions && slot < Capacity && m_attributeDefinitions[slot].m_nameHash != hash)
            ++slot;
        if (slot >= Capacity)
            return;
        if (slot == m_numAttributeDefinitions)
            ++m_numAttributeDefinitions;
        Definition& d = m_attributeDefinitions[slot];
        std::snprintf(d.m_name, sizeof d.m_name, "%s", name);
        d.m_nameHash = hash;
        d.m_fInterpolationTime = interpolationTime;
        d.m_data = data;
    }

    // The data of the preset of that name, when there is one.
    static void ChangeDefinition(const char* name, const Parameters& data)
    {
        const uint32_t hash = Hash(name);
        for (uint32_t i = 0; i < m_numAttributeDefinitions && i < Capacity; ++i)
            if (m_attributeDefinitions[i].m_nameHash == hash)
                m_attributeDefinitions[i].m_data = data;
    }

    // A location whose levels are all 0 (a track whose waypoints name no
    // preset) counts as no location: blending nothing would zero the
    // picture's contrast and draw it black.
    template <typename Level, typename Visit>
    static void Blend(const PostProcessLocation& at, Level level, Visit visit)
    {
        const uint32_t count = m_numAttributeDefinitions < Capacity ? m_numAttributeDefinitions : Capacity;
        float levels[Capacity] = {};
        float total = 0.0f;
        if (at.tracker != nullptr || at.waypoint != nullptr)
            for (uint32_t i = 0; i < count; ++i) {
                levels[i] = level(at, m_attributeDefinitions[i].m_nameHash);
                total += levels[i];
            }
        if (total == 0.0f) {
            for (uint32_t i = 0; i < count; ++i)
                if (m_attributeDefinitions[i].m_nameHash == kDefaultNameHash) {
                    visit(1.0f, m_attributeDefinitions[i]);
                    return;
                }
            return;
        }
        for (uint32_t i = 0; i < count; ++i)
            visit(levels[i], m_attributeDefinitions[i]);
    }

    static inline Definition m_attributeDefinitions[Capacity];
    static inline uint32_t m_numAttributeDefinitions = 0;
};

class FogController : public PostProcessPresets<FogParameters, 4> {
public:
    // The fog globals and the far clip plane (10000 when the blend gives
    // none).
    static void SetupFog(uint32_t view, const PostProcessLocation& at);
};

class BloomController : public PostProcessPresets<BloomParameters, 4> {
public:
    // The view's fake bloom.
    static void SetupBloom(uint32_t view, const PostProcessLocation& at);
};

class ExposureController : public PostProcessPresets<ExposureParameters, 5> {
public:
    // The view's contrast, brightness bias and saturation.
    static void SetupExposure(uint32_t view, const PostProcessLocation& at, uint32_t overrideSetting);
};

// One view's post-processing: each activation finds where the view's camera
// is on the track and blends fog, bloom and exposure there afresh. A
// controller without presets (no track set up) leaves its outputs alone, so
// the post effect's defaults stand rather than a black, fogless picture.
class BKTCameraPostProcessController {
public:
    static constexpr uint32_t kNoOverride = 0xFFFFFFFFu;

    void SetupEffects(uint32_t view);
    void Update(uint32_t, const void*, const void*, bool) {}
    // Empties every preset table.
    static void DisableEffects();
    // Where view `view`'s camera stands: its racer's tracker for a chase
    // camera, else the waypoint nearest the camera.
    static PostProcessLocation FindLocation(uint32_t view);

    FogController m_fogController;
    BloomController m_bloomController;
    ExposureController m_exposureController;
    uint32_t m_uOverrideExposureSetting = kNoOverride;
};
