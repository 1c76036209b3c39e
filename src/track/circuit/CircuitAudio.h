#pragma once

#include <cstdint>

class XoAL1_Group;
class XoAL2_Noise;
class XoAL2_Spot;

// The track's looping ambience: up to four zones, one playing at a time.
// Zone 0 plays through the primary mix group, zones 1 to 3 through the
// secondary; a switch fades the playing zone's group down, then starts the
// next zone and fades its group up.
struct AmbienceInfo {
    static constexpr int kNumZones = 4;

    int m_iActive = 0; // the zone that plays
    int m_iNext = 0;   // the zone being switched to
    XoAL2_Noise* m_pAmbience[kNumZones] = {};
    XoAL1_Group* m_pPrimaryMixGroup = nullptr;
    XoAL1_Group* m_pSecondaryMixGroup = nullptr;

    XoAL1_Group* GroupOf(int zone) const { return zone == 0 ? m_pPrimaryMixGroup : m_pSecondaryMixGroup; }
};

// The reactions of the people in a track's stands: the crowd manager's
// groups, in its order.
enum class CrowdReaction : int32_t { Start, End, Ooh, Ahh, Boo, Yeah, Cheer };

// The end of the playing zone's fade-down: stops it, starts the next zone
// and fades its group up. `context` is the circuit's AmbienceInfo; null
// does nothing.
void FadeCallback_AmbienceSwitching(void* context, unsigned int groupHash);

// Which audio events belong to a track: its name (compared ignoring case)
// and the prefix of its events, e.g. "<prefix>_AMB".
struct TrackToEventName {
    static constexpr uint32_t kTextSize = 255; // each field, the terminator included

    const char* m_sTrackName;
    const char* m_sEventPrefix;
};
extern const TrackToEventName kTrackToEventName[];
extern const uint32_t kNumTrackToEventNames;

// The event prefixes that the table gives `trackName`: walking the rows in
// order, a row whose name matches the current name (at first the track's)
// yields its prefix, which becomes the current name for the rows after it.
// At most `room` are stored; returns how many. A name longer than the
// table's fields matches nothing.
uint32_t GetTrackEventPrefixes(const char* trackName, const char** prefixes, uint32_t room);
