#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"
#include "racer/RacerServiceSlot.h"

class CollidableBody;
class GhostData;
class Racer;
class RacerEffectEvent;
class SurfaceFX;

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
    virtual uint32_t GetNumActiveRacers() const { return 0; }
    virtual uint32_t GetNumHumanRacers() const { return 0; }
    // A human left an online race: its racer is driven by the AI from now
    // on, so the race counts one human fewer.
    virtual void OnHumanLeftRace() {}
    virtual bool IsCarViewerActive() const { return false; }
    virtual bool IsApprovalViewerActive() const { return false; }
    // The race is being left, or retried, from the pause menu.
    virtual bool IsExitFromPause() const { return false; }
    virtual bool IsRetryFromPause() const { return false; }

    // --- the race flow ---------------------------------------------------------
    // 1 race, 2 time trial, 3 mission, 4 car viewer, 5 online, 6 viewer; -1
    // outside a race.
    virtual int32_t GetGameType() const { return -1; }
    virtual bool IsRacing() const { return false; }
    virtual bool IsCountdown() const { return false; }
    virtual bool IsPreRaceBuildup() const { return false; }
    virtual bool IsFinished(const Racer&) const { return false; }
    // The racer's 0-based finishing place, -1 until it finishes.
    virtual int32_t GetFinalPositionForRacerId(uint32_t) const { return -1; }
    // Place in the running order (0 leads).
    virtual uint32_t GetRacePosition(uint32_t) const { return 0; }
    // Distance along the race, laps included; 0 before the first lap or
    // without the racer's lap record.
    virtual float GetRaceDist(uint32_t) const { return 0.0f; }
    // The leader's distance along the track; -1 without a leader.
    virtual float GetLeaderTrackDistance() const { return -1.0f; }
    // The racer's lap record starts from no laps completed.
    virtual void ResetLapsCompleted(uint32_t) {}
    virtual void SetRaceTimerActive(bool) {}

    // --- cameras -----------------------------------------------------------------
    // The view that follows the racer, -1 for none.
    virtual int32_t GetViewNumber(const Racer&) const { return -1; }
    virtual uint32_t GetNumViews() const { return 0; }
    virtual uint32_t GetNumPlayers() const { return 0; }
    // The view being drawn.
    virtual int32_t GetCurrentView() const { return 0; }
    // Where the current camera shows `world`, in pixels; false off screen.
    virtual bool GetScreenPosition(const KoVector3&, float&, float&) const { return false; }
    // The racer's camera back behind it at `position`.
    virtual void ResetRacerCamera(Racer&, const KoVector3&) {}
    // Starts the racer camera's landing wobble at strength `magnitude`;
    // false when the racer has no camera or its camera no such wobble.
    virtual bool BeginLandingWobble(Racer&, float) { return false; }
    virtual void SetCameraWobbleMul(Racer&, uint32_t, float) {}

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

    // --- the HUD -------------------------------------------------------------------
    virtual void InitialiseProgressBar() {}

    // --- the race's deterministic events ---------------------------------------------
    // The open-door (or close-door) event naming the body with unique id
    // `doorId`; false when none went out.
    virtual bool SendDoorEvent(bool, uint16_t) { return false; }
    // The collision event naming the two bodies and their touching objects.
    virtual void SendCollisionEvent(CollidableBody*, uint8_t, CollidableBody*, uint8_t) {}
};
