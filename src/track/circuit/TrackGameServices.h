#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"
#include "script/VrnScriptVM.h"
#include "track/vis/PostEffectDefinitions.h"
#include "track/circuit/TrackCameraEdit.h"

class Circuit;
class MessageReceiver;
class NavRacingLineTracker;
class TriggerManager;

// What the circuit asks of the race, the cameras and the AI above it. The
// race layer installs one implementation at start-up; until then, and for
// every question an implementation does not override, the answers here
// stand: no race, no controllers, no level profile, nothing to stop.
class TrackGameServices {
public:
    virtual ~TrackGameServices() = default;

    // The services in force: the installed ones, else these defaults.
    static TrackGameServices& Get();
    // Installs `services` (null restores the defaults); not owned.
    static void Set(TrackGameServices* services);
    static bool IsInstalled();

    // The race's trigger manager; null without a race.
    virtual TriggerManager* GetTriggerManager();
    // The race's circuit, whose track events a racer's trigger sets off;
    // null without a race.
    virtual Circuit* GetCircuit() const;

    // The post-effect controllers' preset tables; empty lists without them.
    virtual PostEffectDefinitionList<BloomParameters> GetBloomDefinitions();
    virtual PostEffectDefinitionList<FogParameters> GetFogDefinitions();
    virtual PostEffectDefinitionList<ExposureParameters> GetExposureDefinitions();

    // The gravity scales of the AI level profile whose name hashes to
    // `trackNameHash`; false when there is no such profile or it keeps the
    // default gravity.
    virtual bool GetLevelGravity(uint32_t trackNameHash, float& gravityScale, float& doubleGravityScale) const;

    // Empties the AI's racing packs.
    virtual void ClearRacingPacks();

    // Where the first local racer is; false without one.
    virtual bool GetFirstLocalRacerPosition(KoVector3& position) const;
    // The first human racer's controller tracker, with the racer's speed in
    // metres per logic step; null without such a racer.
    virtual const NavRacingLineTracker* GetFirstHumanRacerTracker(float& speed) const;
    // Racer `racerId` as its messages' addressee, and its controller's
    // tracker (null without a controller); false without such a racer.
    virtual bool GetRacerControl(uint32_t racerId, MessageReceiver*& racer, NavRacingLineTracker*& tracker) const;

    // Stops the level's intro, main and end music.
    virtual void StopLevelMusic();
    // Stops the race's crowd noise.
    virtual void StopCrowdNoise();

    // The race's game type (1 race ... 6 editor-file viewer) from its
    // description on; 0 without a race.
    virtual uint32_t GetGameType() const;

    // Trackside cameras. Sets the edit values of the camera whose name
    // hashes to `nameHash`; false when there is none.
    virtual bool SetTrackCameraEdit(uint32_t nameHash, const TrackCameraEdit& edit);
    // Appends a new camera named `name` with the edit values.
    virtual void AddTrackCamera(const char* name, const TrackCameraEdit& edit);

    // The race as the track events see it; racers by their id. Without a
    // race: not racing, no racers, no finishers, no local players.
    virtual bool IsRacing() const;
    virtual uint32_t GetNumFinishers() const;
    virtual uint32_t GetNumActiveRacers() const;
    virtual uint32_t GetNumLocalPlayers() const;
    // The first local player's racer; false without one.
    virtual bool GetFirstLocalRacer(uint32_t& racerId) const;
    // The lap the racer is on (its race record's current lap); 0 for none.
    virtual uint32_t GetRacerCurrentLap(uint32_t racerId) const;
    // The racer's track-event status bits; 0 for an unknown racer, which a
    // set ignores.
    virtual uint32_t GetRacerTrackEventFlag(uint32_t racerId) const;
    virtual void SetRacerTrackEventFlag(uint32_t racerId, uint32_t flags);
    // Empties the racer's count of pickups collected.
    virtual void ClearRacerPickupsCollected(uint32_t racerId);
    static constexpr uint32_t kAllRacers = 0xFFFFFFFFu;
    // Turns the race camera of the racer's view (kAllRacers: of every view)
    // to roll `target` radians over `duration` seconds.
    virtual void SetRaceCameraRoll(uint32_t racerId, float target, float duration);

    // What the flag wavers ask. Where a racer is in its race: whether it
    // passed the first checkpoint on this lap, is on its last lap, and its
    // distance along the track; false for an unknown racer.
    struct RacerLapState {
        bool passedFirstCheckpoint = false;
        bool onLastLap = false;
        float trackDistance = 0.0f;
    };
    virtual bool GetRacerLapState(uint32_t racerId, RacerLapState& state) const;
    // Whether the race's mission has a rule of the score type.
    virtual bool IsMissionRuleInstalled(uint32_t scoreType) const;
    // The finisher in place `place` (0 first): its racer, whether it
    // finished by completing the race and its race is complete; false when
    // no one finished there.
    virtual bool GetFinisher(uint32_t place, uint32_t& racerId, bool& completed) const;
    // The racer as a script value (its handle); null for an unknown racer.
    virtual VrnScriptVM::VMValue GetRacerScriptValue(uint32_t racerId) const;
};
