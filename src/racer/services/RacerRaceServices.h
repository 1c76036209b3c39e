#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/maths/KoVector3.h"
#include "racer/services/RacerServiceSlot.h"

class BKTObjectFactory;
class CollidableBody;
class DeterministicEventFactory;
class DeterministicEventManager;
struct EmCollisionPoint;
class EmCollisionResult;
class GhostData;
struct AnimLogicUpdateParams;
class Racer;
class RacerEffectEvent;
class SurfaceFX;
struct SurfaceType;

// What a racer asks of the race above it: the race manager and its racers,
// the race flow, the cameras, the racer's world effects, its ghost record
// and the HUD. The race layer installs one implementation at start-up;
// until then, and for every question an implementation does not override,
// the answers here stand: no race, no other racers, no views, no effects
// and no ghost.
class RacerRaceServices : public RacerServiceSlot<RacerRaceServices> {
public:
    virtual ~RacerRaceServices() = default;

    // --- the race manager ----------------------------------------------------
    // Racer slot `index` (0 to 7), or traffic car index - 8; null when none.
    virtual Racer* GetRacer(uint32_t) const { return nullptr; }
    // The racer local view n shows; null for none.
    virtual Racer* GetLocalRacer(uint32_t) const { return nullptr; }
    virtual uint32_t GetNumActiveRacers() const { return 0; }
    virtual uint32_t GetNumHumanRacers() const { return 0; }
    // A human left an online race: its racer is driven by the AI from now
    // on, so the race counts one human fewer.
    virtual void OnHumanLeftRace() {}
    // The factory the racers' models are registered with; null: the racers
    // make no models.
    virtual BKTObjectFactory* GetObjectFactory() const { return nullptr; }
    virtual bool IsCarViewerActive() const { return false; }
    virtual bool IsApprovalViewerActive() const { return false; }
    // The race is being left, or retried, from the pause menu.
    virtual bool IsExitFromPause() const { return false; }
    virtual bool IsRetryFromPause() const { return false; }

    // --- the race flow ---------------------------------------------------------
    enum GameType : int32_t {
        kGameRace = 1,
        kGameTimeTrial = 2,
        kGameMission = 3,
        kGameCarViewer = 4,
        kGameOnline = 5,
        kGameViewer = 6,
    };
    // 1 race, 2 time trial, 3 mission, 4 car viewer, 5 online, 6 viewer; -1
    // outside a race.
    virtual int32_t GetGameType() const { return -1; }
    virtual bool IsRacing() const { return false; }
    // Racing over for the first finishers, waiting for the rest.
    virtual bool IsWaitingForFinishers() const { return false; }
    virtual bool IsCountdown() const { return false; }
    virtual bool IsPreRaceBuildup() const { return false; }
    virtual bool IsFinished(const Racer&) const { return false; }
    // The racer the race's record of racer `id` holds; null without one.
    virtual Racer* GetRacerInfoRacer(uint32_t) const { return nullptr; }
    // The racer's 0-based finishing place, -1 until it finishes.
    virtual int32_t GetFinalPositionForRacerId(uint32_t) const { return -1; }
    // Place in the running order (0 leads).
    virtual uint32_t GetRacePosition(uint32_t) const { return 0; }
    // The racer in place `position` of the running order; null for none.
    virtual Racer* GetRacerInPosition(uint32_t) const { return nullptr; }
    // Logic frames of racing, and seconds of the race's present event.
    virtual uint32_t GetRaceTime() const { return 0; }
    virtual float GetEventTimeInSeconds() const { return 0.0f; }
    // The name hash of the set-up racer `id` has for its rival; 0 for none.
    virtual uint32_t GetRivalForRacerId(uint32_t) const { return 0; }
    // What the racer's finish counts as for its reaction: 0 a win, 1 and 2
    // the other podium places, anything higher a loss.
    virtual uint32_t GetEndOfRaceResult(const Racer&) const { return 64; }
    // Distance along the race, laps included; 0 before the first lap or
    // without the racer's lap record.
    virtual float GetRaceDist(uint32_t) const { return 0.0f; }
    // The leader's distance along the track; -1 without a leader.
    virtual float GetLeaderTrackDistance() const { return -1.0f; }
    // The racer's lap record starts from no laps completed.
    virtual void ResetLapsCompleted(uint32_t) {}
    // The racer stands on its grid slot again, behind the start line: it
    // has passed no checkpoint of the lap it is in, and has come no further.
    virtual void OnBackOnGridSlot(const Racer&) {}
    virtual void SetRaceTimerActive(bool) {}
    virtual uint32_t GetNumLaps() const { return 0; }
    // A racer's laps as its race record keeps them; false without one.
    struct LapRecord {
        uint32_t numLapsCompleted = 0;
        uint32_t lastLapTime = 0; // milliseconds
        bool lastLapWasNewBestLap = false;
    };
    virtual bool GetLapRecord(uint32_t, LapRecord&) const { return false; }
    virtual void ClearNewBestLap(uint32_t) {}
    // The racer failed the race: it has no valid time.
    virtual void InvalidateRaceTime(uint32_t) {}
    // A time trial's lap bought more time.
    virtual void ExtendRaceTime() {}
    // A lap time as the HUD shows it, cut to `size` bytes.
    virtual void LapTimeToString(uint32_t, char* text, size_t size) const
    {
        if (size > 0)
            text[0] = '\0';
    }
    // The finish reason (1 complete to 6 did not finish) of the finisher
    // in place `place`, left untouched when no one finished there (false).
    virtual bool GetFinishReason(uint32_t, uint32_t&) const { return false; }
    // The racer that finished in place `place` (0 first); null for none.
    virtual Racer* GetFinisherRacer(uint32_t) const { return nullptr; }
    virtual uint32_t GetNumFinishers() const { return 0; }
    // A tournament places its podium by its leaderboard, entry 0 first.
    virtual bool IsTournament() const { return false; }
    virtual Racer* GetLeaderboardRacer(uint32_t) const { return nullptr; }
    // The heat gauge of racer `id` (its special move's rage).
    virtual void AddHeatGuageValue(uint32_t, float) {}
    // What a misfortune adds to the heat gauge: the race host's tuning,
    // which the developer tools edit live; the designed amounts without it.
    enum class RageEvent : uint8_t { SpinOut, FlipOut, Flatten, Respot };
    virtual float GetRageAmount(RageEvent event) const;

    // --- cameras -----------------------------------------------------------------
    // The view that follows the racer, -1 for none.
    virtual int32_t GetViewNumber(const Racer&) const { return -1; }
    virtual uint32_t GetNumViews() const { return 0; }
    virtual uint32_t GetNumPlayers() const { return 0; }
    // The view being drawn.
    virtual int32_t GetCurrentView() const { return 0; }
    // Where the current camera shows `world`, in pixels; false off screen.
    virtual bool GetScreenPosition(const KoVector3&, float&, float&) const { return false; }
    // The same with the point's distance in front of the camera, in metres.
    virtual bool GetScreenPositionAndDepth(const KoVector3&, float&, float&, float&) const { return false; }
    // The first racer camera follows the racer.
    virtual bool IsFirstRacerCameraTarget(const Racer&) const { return false; }
    // The racer the first racer camera follows; null for none.
    virtual Racer* GetFirstRacerCameraTarget() const { return nullptr; }
    // The racer's camera back behind it at `position`.
    virtual void ResetRacerCamera(Racer&, const KoVector3&) {}
    // Starts the racer camera's landing wobble at strength `magnitude`;
    // false when the racer has no camera or its camera no such wobble.
    virtual bool BeginLandingWobble(Racer&, float) { return false; }
    virtual void SetCameraWobbleMul(Racer&, uint32_t, float) {}
    // The racer's race camera turns to `angle` radians over `time` seconds
    // (a screen flip and its return).
    virtual void SetRacerCameraRotation(Racer&, float, float) {}
    // The racer's camera plays shake `shakeHash` (`always`: even when it is
    // shaking already).
    virtual void ShakeCamera(Racer&, uint32_t, bool) {}
    // View `view` follows the race from the viewer camera.
    virtual void SetToViewerCamera(uint32_t) {}
    // View `view` shows the registered camera named by `cameraHash` (the
    // racer's animated camera) unless it shows it already.
    virtual void ShowAnimatedCamera(Racer&, uint32_t, uint32_t) {}
    // A racer touched a surface at contact point `point` of `result`: the
    // surface's sparks, dust and shakes. The surface remembers which effect
    // plays its sparks.
    virtual void RegisterRacerCollision(Racer&, SurfaceType&, EmCollisionResult&, EmCollisionPoint&) {}

    // --- the racer's world effects ---------------------------------------------
    // Effect event `slot` (1 to 21) named by `nameHash`, initialised for the
    // racer; null when it could not be made or initialised.
    virtual RacerEffectEvent* CreateEffectEvent(Racer&, uint32_t, uint32_t) { return nullptr; }
    virtual void DeleteEffectEvent(RacerEffectEvent*) {}
    virtual void BeginEffectEvent(RacerEffectEvent*, bool) {}
    virtual void EndEffectEvent(RacerEffectEvent*) {}
    virtual void UpdateEffectEvent(RacerEffectEvent*) {}
    // The racer's surface effects, initialised and enabled; null on failure.
    virtual SurfaceFX* CreateSurfaceFX(Racer&) { return nullptr; }
    virtual void DeleteSurfaceFX(SurfaceFX*) {}

    // --- the ghost record --------------------------------------------------------
    virtual GhostData* CreateGhostData() { return nullptr; }
    virtual void DeleteGhostData(GhostData*) {}
    // Its sample buffers, made once.
    virtual void AllocateGhostData(GhostData&) {}
    // A recorded ghost replayed (best lap, game clip, file or leaderboard).
    virtual bool IsReplayedGhost(const GhostData&) const { return false; }
    virtual void ResetGhostData(GhostData&) {}
    // The record takes the racer's new pose.
    virtual void UpdateGhostData(GhostData&) {}
    // The avatar a replayed clip, file or leaderboard ghost shows: its
    // creation identifier (8 bytes) and stored data (null without); false
    // for other ghosts, which keep their racer's own.
    virtual bool GetGhostAvatar(const GhostData&, uint8_t*, const uint8_t*&) const { return false; }
    // A replayed ghost is playing its recording (it is drawn only then).
    virtual bool IsGhostPlaying(const GhostData&) const { return false; }
    // A replayed ghost's recorded animation inputs for now into `params`;
    // false when it has none to give (the racer's own inputs then stand).
    virtual bool PlaybackGhostAnimation(const GhostData&, AnimLogicUpdateParams&) const { return false; }

    // --- the HUD -------------------------------------------------------------------
    virtual void InitialiseProgressBar() {}
    // The progress bar jumps the respotted racer to its new place.
    virtual void ProgressBarRespotRacer(Racer&) {}
    // The lap timer's warning ends: shown with a flash (`show`, and a time
    // bonus or penalty message for `seconds` other than 0), or hidden.
    virtual void ResetTimeWarning(bool, int32_t) {}
    virtual void StopHudAudio() {}

    // --- the race's deterministic events ---------------------------------------------
    // The open-door (or close-door) event naming the body with unique id
    // `doorId`; false when none went out.
    virtual bool SendDoorEvent(bool, uint16_t) { return false; }
    // The race's event factory and manager: racer actions and racing-line
    // changes go through them and come back to every console, the sender's
    // included. Without a manager nothing is sent.
    virtual const DeterministicEventFactory* GetEventFactory() const { return nullptr; }
    virtual DeterministicEventManager* GetEventManager() { return nullptr; }
};
