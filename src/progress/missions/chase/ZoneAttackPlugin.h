#pragma once

#include <cstdint>
#include <memory>

#include "foundation/maths/KoVector3.h"
#include "progress/missions/MissionPlugin.h"

class Racer;

// Zone attack: stretches of track carry side-by-side coloured strips; a
// racer scores in a strip of its stretch's target colour and loses a little
// in another.
class ZoneAttackPlugin final : public MissionPlugin {
public:
    enum ZoneColor : uint32_t { eZoneColor_None = 0, eZoneColor_Red = 1, eZoneColor_Green = 2, eZoneColor_Blue = 3 };
    static constexpr uint32_t eMaxColors = 3;
    static constexpr uint32_t eMaxEdges = 4;
    static constexpr int kMaxZones = 16;
    static constexpr uint32_t kMaxRacers = 8;
    // A racer stays counted in the strip it entered for this many steps
    // after it leaves every strip.
    static constexpr int kStripHoldSteps = 30;
    // The instruction shows this far before a stretch.
    static constexpr float kInstructionDistance = 75.0f;

    // One segment of a stretch: where each strip edge lies.
    struct ColorStripEdgeLimits {
        float across_seg[eMaxEdges] = {};
        float through_seg[eMaxEdges] = {};
        KoVector3 vp[2 * eMaxEdges] = {}; // the edge points, then on the surface; for drawing
    };
    // One stretch of strips.
    struct ZoneColorData {
        int racing_line = 0;
        int start_sector = 0;
        int end_sector = 0;
        ZoneColor target_color = eZoneColor_None;
        ZoneColor colors[eMaxColors] = {};
        int num_colors = 0;
        float color_strip_width = 0.0f;
        int num_edges = 0;
        std::unique_ptr<ColorStripEdgeLimits[]> pEdges; // end - start + 1 entries
    };
    struct ZoneAttackRacerInfo {
        int current_zone_index = -1;
        ZoneColor current_zone_color = eZoneColor_None;
        int time_in_zone = 0;
        int time_outside_zone = 0;
    };

    void UpdateState() override {}
    void ResetState() override;
    void InitState() override;
    void DestructState() override;
    void DebugRender(int, int) override;

    // Ignored when end < start or 16 stretches are in.
    void AddZone(int start, int end, float width, ZoneColor target, ZoneColor c0, ZoneColor c1, ZoneColor c2);
    // The colour of the strip the racer is in now; None outside every strip.
    ZoneColor UpdateCurrentZone(const Racer* racer) const;
    // Updates the colour racer `i` counts in.
    void UpdateCurrentZone(int i);
    // Arms the stretch ahead of racer `i`, with its instruction, and
    // disarms the one it has left.
    void DisplayInstructions(int i);
    ZoneColor GetCurrentZoneColor(int i) const;
    ZoneColor GetCurrentZoneTargetColor(int i) const;

    int m_iNumZones = 0;
    ZoneColorData m_Zones[kMaxZones];
    ZoneAttackRacerInfo m_RacerInfo[kMaxRacers];
};
