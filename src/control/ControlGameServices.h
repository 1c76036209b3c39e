#pragma once

#include <cstdint>

#include "framework/StateID.h"
#include "vehicle/ControlData.h"

class Circuit;
class Racer;

// What the control states ask of the race above them: the race flow's state,
// game type, standings and length, the race manager's racers and circuit,
// the player's saved pad schemes, the race's mission and the achievements.
// The race layer installs one implementation at start-up; until then, and
// for every question an implementation does not override, the answers here
// stand: no race, no racers, pads in their unset scheme, no mission rules
// and nothing reported.
class ControlGameServices {
public:
    // A notice for the race's mission: the racer (lpdataA) fell out of the
    // level and is being respotted.
    static constexpr uint32_t kMissionMessage_RespotOutOfLevel = 34;
    // GetGameType of a mission.
    static constexpr int32_t kGameTypeMission = 3;

    virtual ~ControlGameServices() = default;

    // The services in force: the installed ones, else these defaults.
    static ControlGameServices& Get();
    // Installs `services` (null restores the defaults); not owned.
    static void Set(ControlGameServices* services);
    static bool IsInstalled();

    // --- the race flow ----------------------------------------------------------
    // The race handler's state; STATE_Undefined outside a race.
    virtual StateID GetCurrentRaceState() const;
    // 1 race, 2 time trial, 3 mission, 4 car viewer, 5 online, 6 viewer; -1
    // outside a race.
    virtual int32_t GetGameType() const;
    // The race's length in metres, every lap included; 0 outside a race.
    virtual float GetTotalRaceLength() const;
    // Racer `racerId`'s standing: its place in the running order (0 leads)
    // and its distance along the track on its current lap.
    virtual uint32_t GetCurrentPosition(uint32_t racerId) const;
    virtual float GetCurrentTrackDistance(uint32_t racerId) const;
    // Its distance along the track from where it started the race.
    virtual float GetCurrentRelativeTrackDistance(uint32_t racerId) const;
    virtual bool GetIsFinished(uint32_t racerId) const;
    virtual uint32_t GetNumHumanRacers() const;
    // The texture hash of the racer's character head on the HUD; 0 for none.
    virtual uint32_t GetRacerHeadTextureHash(const Racer& racer) const;

    // --- the race manager ---------------------------------------------------------
    // Racer slot `id` (0 to 7), or traffic car id - 8; null when none.
    virtual Racer* GetRacer(uint32_t id) const;
    virtual uint32_t GetNumRacers() const;
    virtual Circuit* GetCircuit() const;
    // The racer of control type `type` with the greatest (GetLast: the
    // smallest) race distance, ties to the lower slot; `distance`, when
    // given, receives that distance (0 when no racer is of the type).
    virtual Racer* GetLead(ControlType_t type, float* distance) const;
    virtual Racer* GetLast(ControlType_t type, float* distance) const;
    // The human racer nearest `racer` along the track whatever its lap; null
    // when there is none.
    virtual Racer* GetNearestHumanRacer_AnyLap(const Racer* racer) const;
    // The first racer slot driven by a person (by the AI); null when none.
    virtual Racer* GetFirstHumanRacer() const;
    virtual Racer* GetFirstAIRacer() const;
    // The race's traffic cars (GetRacer(8 + i) is car i); 0 outside a race.
    virtual uint32_t GetNumTraffic() const;
    // Some racer still waits in its start state (on the grid).
    virtual bool AnyRacersInStartState() const;
    // The id of the racer that finished `index`-th (0 first); -1 when none
    // has yet.
    virtual int32_t GetFinisherId(uint32_t index) const;

    // --- tournaments and missions -----------------------------------------------
    // The racer set-up `setupHash` leads the tournament under way (first or
    // second on its leaderboard after a round).
    virtual bool IsTournamentLeader(uint32_t setupHash) const;
    // In an eliminator race: the racers still in it; 0 in any other race.
    virtual uint32_t GetEliminatorRacersLeft() const;
    virtual bool IsTournamentInProgress() const;
    // The racer in slot `slot` (0 leads) of the leaderboard of the
    // tournament under way; null outside a tournament.
    virtual Racer* GetTournamentLeaderboardRacer(uint32_t slot) const;
    // The score type of the race's mission; -1 outside a mission.
    virtual int32_t GetMissionScoreType() const;
    // The name hash of the gadget the race's mission arms its computer
    // racers with; 0 for none.
    virtual uint32_t GetMissionAIWeapon() const;

    // --- saved progress, missions and achievements ------------------------------
    // The saved scheme of pad `pad`: 0 to 4, 0 past pad 3, 1 when unset.
    virtual uint32_t GetControllerConfig(uint32_t pad) const;
    // A notice for the race's mission; false when it took none.
    virtual bool PostMissionMessage(uint32_t type, void* dataA, void* dataB, float value);
    // The racer went off the course (a respot began).
    virtual void NotifyRacerOffCourse(uint32_t racerId);

    // --- online -------------------------------------------------------------------
    // The controls last received from the console that drives racer
    // `racerId`; false (nothing written) while none have arrived.
    struct ReceivedControls {
        float leftRight = 0.0f;
        float upDown = 0.0f;
        float accelerator = 0.0f;
        float brake = 0.0f;
        bool horn = false;
        bool inStunt = false;
    };
    virtual bool GetReceivedControls(uint32_t racerId, ReceivedControls* controls) const;
};
