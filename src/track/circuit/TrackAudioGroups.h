#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"

class KoRenderInstance;
class XoAL2_AudioGroup;

// The sounds of the track's moving parts: an audio group named
// "<prefix>_<TREE>" (the tree's name in capitals) rides the animated track
// tree of that name. Each step the group is placed and turned with the
// tree's moving part (the branch below its root, or the root of a tree of
// one branch), and its level and pitch rise as that part turns faster: a
// crane's motor works harder while its jib slews than at either end of the
// swing.
class TrackAudioGroups {
public:
    static constexpr uint32_t kMaxGroups = 8;
    // Levels as attenuations (0 full, 10000 silent) and pitch factors at
    // rest and from kFullTurnRate (radians a second) on.
    static constexpr uint16_t kRestLevel = 2400;
    static constexpr uint16_t kTurningLevel = 1200;
    static constexpr float kRestPitch = 0.8f;
    static constexpr float kTurningPitch = 1.1f;
    static constexpr float kFullTurnRate = 0.3f;

    // Finds the groups of the visibility data's animated trees; groups the
    // sound descriptions lack, and trees beyond kMaxGroups, are left out.
    void Bind(const char* prefix);
    // One logic step of `seconds`: the groups follow their trees, and play
    // while `on`.
    void Update(bool on, float seconds);
    // Stops the groups and forgets them.
    void Release();

    uint32_t GetCount() const { return m_uCount; }
    XoAL2_AudioGroup* GetGroup(uint32_t i) const { return m_aBindings[i].group; }

private:
    struct Binding {
        XoAL2_AudioGroup* group = nullptr;
        const KoRenderInstance* instance = nullptr;
        uint32_t branch = 0;
        KoVector3 position;
        KoVector3 front{0.0f, 0.0f, 1.0f};
        bool placed = false; // position and front hold the last step's
        bool playing = false;
    };

    Binding m_aBindings[kMaxGroups];
    uint32_t m_uCount = 0;
};
