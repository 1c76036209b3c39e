#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"

class XoAL2_Noise;

// The kinds of race comment; each vehicle holds one comment name hash per kind.
enum eComType : int32_t {
    eComType_DriverIntro = 0,
    eComType_GainPosition = 1,
    eComType_LosePosition = 2,
    eComType_ContestPosition = 3,
    eComType_InTheLead = 4,
    eComType_LastPosition = 5,
    eComType_Collision = 6,
    eComType_OffTrack = 7,
    eComType_WrongWay = 8,
    eComType_CollisionAlert = 9,
    eComType_ValtorAcquired = 10,
    eComType_ValtorUsed = 11,
    eComType_ValtorHit = 12,
    eComType_Attack = 13,
    eComType_AttackFail = 14,
    eComType_Finish = 15,
    eComType_ResultFirst = 16,
    eComType_ResultSecond = 17,
    eComType_ResultThird = 18,
    eComType_ResultOther = 19,
    eComType_ResultFailedToFinish = 20,
    eComType_MAX = 21,
};

// The race as the announcer and the audio glue see it: the race flow, its
// racers and vehicles, the cameras and the track sit above the audio
// library, so the race implements this and sets it at start-up. Racers are
// known by id (an index of the race's racers); positions and places count
// from 0. Without a state set there is no race: no racer exists, nothing is
// racing, the game type is 0, one view that follows nobody.
class AudioGameState {
public:
    enum class Voice { Start, Positive, Negative };
    static constexpr uint32_t kGameTypeRace = 1;
    static constexpr uint32_t kGameTypeTimeTrial = 2;
    static constexpr uint32_t kGameTypeNetRace = 5;
    static constexpr uint32_t kScoreTypeRace = 44;
    static constexpr uint32_t kScoreTypeTutorial = 53;
    static constexpr int32_t kNoRacer = -1;

    virtual ~AudioGameState() = default;

    // The switches of the commentary: all of it, and the race's.
    virtual bool IsCommentaryOff() const = 0;
    virtual bool IsRaceCommentaryOff() const = 0;
    virtual uint32_t GetGameType() const = 0;
    virtual bool IsMissionRuleInstalled(uint32_t scoreType) const = 0;
    // A network race waiting for its last finishers.
    virtual bool IsWaitingForNetFinishers() const = 0;

    virtual bool IsRacing() const = 0;
    virtual uint32_t GetNumRacers() const = 0;
    virtual uint32_t GetNumActiveRacers() const = 0;
    virtual uint32_t GetNumLaps() const = 0;
    virtual int32_t GetRacerInPosition(uint32_t position) const = 0;
    virtual int32_t GetFirstHumanRacer() const = 0;
    virtual int32_t GetLocalRacer(int32_t localPlayer) const = 0;
    // The finisher in `place`: false when there is none.
    virtual bool GetFinisher(uint32_t place, uint32_t& racerId, bool& completed) const = 0;

    // A racer with its race information.
    virtual bool RacerExists(uint32_t id) const = 0;
    virtual bool IsRaceComplete(uint32_t id) const = 0;
    virtual uint32_t GetPosition(uint32_t id) const = 0;
    virtual uint32_t GetLap(uint32_t id) const = 0;
    virtual float GetRaceDistance(uint32_t id) const = 0;
    virtual KoVector3 GetRacerPosition(uint32_t id) const = 0;
    virtual bool HasLargeCollision(uint32_t id) const = 0;
    virtual bool IsHuman(uint32_t id) const = 0;
    // The racer's own comment of that kind; 0 without a vehicle.
    virtual uint32_t GetCommentaryHash(uint32_t id, eComType kind) const = 0;
    // The racer's vehicle says its line (positive and negative: after the race).
    virtual void TriggerVoice(uint32_t id, Voice voice) = 0;

    virtual uint32_t GetNumViews() const = 0;
    // The racer a view's camera follows, or kNoRacer.
    virtual int32_t GetViewRacer(uint32_t view) const = 0;

    // The audio event prefixes of the track-table rows that name the race's
    // track (at most `room`); 0 without a circuit or its set-up.
    virtual uint32_t GetTrackEventPrefixes(const char** prefixes, uint32_t room) const = 0;
    // The race's level music (null: none).
    virtual void SetLevelMusic(XoAL2_Noise* noise) = 0;
    virtual XoAL2_Noise* GetLevelMusic() const = 0;
    // The circuit's active ambience; null without a circuit or its sound.
    virtual XoAL2_Noise* GetActiveAmbience() const = 0;
};

// The race sets its state at start-up (null: no race).
void SetAudioGameState(AudioGameState* state);
// The state set, or one without a race.
AudioGameState& GetAudioGameState();
