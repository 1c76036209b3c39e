#pragma once

#include <cstdint>

class Racer;

// What the race flow asks of the player's progress: the save data's best
// laps, the miles and the achievements. Progress lives above the race flow, so it
// installs an implementation at start-up; until then no best lap is on
// record and nothing is reported.
class RaceProgressServices {
public:
    virtual ~RaceProgressServices() = default;

    // The services in force: the installed ones, else these defaults.
    static RaceProgressServices& Get();
    // Installs `services` (null restores the defaults); not owned.
    static void Set(RaceProgressServices* services);

    // The current profile's best lap (record 0) on the track whose set-up
    // has this unique name hash, in race time; 0xFFFFFFFF for none.
    virtual uint32_t GetBestLapTime(uint32_t trackHash) const;
    // `racer` has completed a lap: the lap-complete achievement event.
    virtual void NotifyLapComplete(Racer* racer);
    // The race is over: the miles tracker takes racer `racerId`'s place
    // (-1 when it did not finish) in a race of miles kind `raceType`;
    // returns the miles the race earned (0 without a tracker).
    virtual uint32_t UpdateMilesTracker(uint32_t racerId, uint32_t raceType, int32_t place);
    // The achievements that the end of a race decides.
    virtual void UpdateRaceEndAchievements();
};
