#pragma once

#include <cstdint>

#include "progress/missions/MissionPlugin.h"

class CollidableBody;

// One on-screen pointer of a view at a target: three objects of the mission
// HUD scene (the head, the arrow, their group) and the body pointed at.
struct HudArrow {
    uint32_t m_arrowObjectHash = 0;
    uint32_t m_itemObjectHash = 0;
    uint32_t m_groupObjectHash = 0;
    CollidableBody* m_pCollidableBody = nullptr; // null: no target, the arrow hidden
};

// Where an arrow goes on screen: the fraction of the width and height, its
// scale and its turn (radians, clockwise from straight up).
struct HudArrowPlacement {
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
    float rotation = 0.0f;
};

// The base of the arena kinds' plugins: each player's view points at up to
// four targets.
class MissionPluginArenaBase : public MissionPlugin {
public:
    static constexpr uint32_t kMaxViews = 4;
    static constexpr uint32_t kMaxTargets = 4;

    // The arrow of view `view` (0 .. `numViews` - 1, at most 4) at a target
    // whose screen position, seen from that view, is (`x`, `y`) in 0..1:
    // turned from the screen's centre towards it, then moved into the
    // view's part of a split screen.
    static HudArrowPlacement PlaceArrow(float x, float y, uint32_t view, uint32_t numViews);

    // Names every view's arrows after the objects of the HUD controller's
    // mission scene ("MISSION_POINTER_<view>P_<target>P" and its head and
    // arrow), one view per human racer, and hides them until they have a
    // target; the first time, a pointer the scene lacks among those the
    // views use is named on the script channel. The argument is not used.
    void SetupArrows(int racer);
    // Each HUD update: every view's arrow with a target is shown, turned
    // towards the target and placed in the view's part of the screen; one
    // without a target is hidden. The argument is not used.
    void UpdateHUD(int racer) override;

    HudArrow m_hudArrows[kMaxViews][kMaxTargets] = {};
    uint32_t m_uNumViews = 0;

private:
    bool m_bArrowsChecked = false; // a missing pointer was looked for

protected:
    // The arrows set up, then each view's arrows point at the racers of the
    // other views, with their heads.
    void PointAtOtherPlayers(int racer);
};
