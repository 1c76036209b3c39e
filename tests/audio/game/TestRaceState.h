/*
 * Answers the audio glue's questions about a race from plain public fields, so a test needs no
 * running game. A test usually calls Field to fill the racers, then changes single fields, and the
 * const queries read the new values on their next call. A racer's id is its index in `racers`,
 * while its place in the race is a separate field, so the order can change without moving ids.
 * Traffic the other way, triggered voices and the level music, is stored for the test to inspect.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio/game/AudioGameState.h"

// A race the test describes: racers by id with everything the audio glue
// asks of them, the gate's switches, the views and the track. Voices and the
// level music are recorded.
class TestRaceState : public AudioGameState {
public:
    struct Racer {
        bool complete = false;
        uint32_t position = 0;
        uint32_t lap = 1;
        float distance = 0.0f;
        KoVector3 where = KoVector3(0.0f, 0.0f, 0.0f);
        bool largeCollision = false;
        bool human = false;
        uint32_t comments[eComType_MAX] = {};
    };
    struct Finisher {
        uint32_t racer;
        bool completed;
    };

    // `count` racers in positions 0 .. count - 1 by id; racer 0 is human and
    // followed by view 0; racer i says comment 0x1000 x (i + 1) + kind.
    void Field(uint32_t count)
    {
        // Replaces all earlier racers, so changes made before this call are lost; finishers, rules
        // and recorded voices stay as they were.
        racers.assign(count, Racer{});
        for (uint32_t i = 0; i < count; ++i) {
            racers[i].position = i;
            // Racer 1 says 0x2002 for kind 2. The factor i + 1 keeps racer 0's values off zero,
            // and a value tells both speaker and kind as long as there are at most 0x1000 kinds.
            for (int32_t kind = 0; kind < eComType_MAX; ++kind)
                racers[i].comments[kind] = 0x1000u * (i + 1) + static_cast<uint32_t>(kind);
        }
        // An empty field has no human, so GetFirstHumanRacer then gives kNoRacer.
        if (count > 0)
            racers[0].human = true;
        viewRacers = {0};
    }

    bool IsCommentaryOff() const override { return commentaryOff; }
    bool IsRaceCommentaryOff() const override { return raceCommentaryOff; }
    uint32_t GetGameType() const override { return gameType; }
    bool IsMissionRuleInstalled(uint32_t scoreType) const override
    {
        for (const uint32_t rule : rules)
            if (rule == scoreType)
                return true;
        return false;
    }
    bool IsWaitingForNetFinishers() const override { return waitingForNetFinishers; }
    bool IsRacing() const override { return racing; }
    uint32_t GetNumRacers() const override { return static_cast<uint32_t>(racers.size()); }
    // Racers marked complete still count as active here.
    uint32_t GetNumActiveRacers() const override { return static_cast<uint32_t>(racers.size()); }
    uint32_t GetNumLaps() const override { return laps; }
    // Searches by place, not id: after racers 0 and 1 swap positions, place 0 gives id 1. If two
    // share a place the lower id wins.
    int32_t GetRacerInPosition(uint32_t position) const override
    {
        for (size_t i = 0; i < racers.size(); ++i)
            if (racers[i].position == position)
                return static_cast<int32_t>(i);
        return kNoRacer;
    }
    int32_t GetFirstHumanRacer() const override
    {
        for (size_t i = 0; i < racers.size(); ++i)
            if (racers[i].human)
                return static_cast<int32_t>(i);
        return kNoRacer;
    }
    int32_t GetLocalRacer(int32_t /*localPlayer*/) const override { return GetFirstHumanRacer(); }
    // The index in `finishers` is the place; past its end both outputs keep their old values.
    bool GetFinisher(uint32_t place, uint32_t& racerId, bool& completed) const override
    {
        if (place >= finishers.size())
            return false;
        racerId = finishers[place].racer;
        completed = finishers[place].completed;
        return true;
    }
    bool RacerExists(uint32_t id) const override { return id < racers.size(); }
    // This and the other queries by id index without a bounds check, so the id must be one
    // RacerExists accepts.
    bool IsRaceComplete(uint32_t id) const override { return racers[id].complete; }
    uint32_t GetPosition(uint32_t id) const override { return racers[id].position; }
    uint32_t GetLap(uint32_t id) const override { return racers[id].lap; }
    float GetRaceDistance(uint32_t id) const override { return racers[id].distance; }
    KoVector3 GetRacerPosition(uint32_t id) const override { return racers[id].where; }
    bool HasLargeCollision(uint32_t id) const override { return racers[id].largeCollision; }
    bool IsHuman(uint32_t id) const override { return racers[id].human; }
    uint32_t GetCommentaryHash(uint32_t id, eComType kind) const override { return racers[id].comments[kind]; }
    void TriggerVoice(uint32_t id, Voice voice) override { voices.emplace_back(id, voice); }
    uint32_t GetNumViews() const override { return views; }
    // Bounded by `viewRacers`, not by `views`: raising only `views` to 2 makes view 1 follow
    // kNoRacer.
    int32_t GetViewRacer(uint32_t view) const override
    {
        return view < viewRacers.size() ? viewRacers[view] : kNoRacer;
    }
    uint32_t GetTrackEventPrefixes(const char** prefixes, uint32_t room) const override
    {
        uint32_t count = 0;
        // With three prefixes and room for two, writes two and returns 2. The pointers belong to
        // the strings in `trackPrefixes` and last only until those change.
        for (; count < trackPrefixes.size() && count < room; ++count)
            prefixes[count] = trackPrefixes[count].c_str();
        return count;
    }
    void SetLevelMusic(XoAL2_Noise* noise) override { levelMusic = noise; }
    XoAL2_Noise* GetLevelMusic() const override { return levelMusic; }
    XoAL2_Noise* GetActiveAmbience() const override { return ambience; }

    bool commentaryOff = false;
    bool raceCommentaryOff = false;
    uint32_t gameType = kGameTypeRace;
    std::vector<uint32_t> rules;
    bool waitingForNetFinishers = false;
    bool racing = true;
    uint32_t laps = 3;
    std::vector<Racer> racers;
    std::vector<Finisher> finishers;
    uint32_t views = 1;
    std::vector<int32_t> viewRacers = {kNoRacer};
    std::vector<std::string> trackPrefixes;
    std::vector<std::pair<uint32_t, Voice>> voices;
    // A marker that must not be dereferenced; it lets a test tell SetLevelMusic(nullptr) from no
    // call at all.
    XoAL2_Noise* levelMusic = reinterpret_cast<XoAL2_Noise*>(1); // never set yet
    XoAL2_Noise* ambience = nullptr;
};
