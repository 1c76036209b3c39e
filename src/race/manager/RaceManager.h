#pragma once

#include <cstdint>
#include <memory>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/random/SimpleRandom.h"
#include "framework/ScriptObject.h"
#include "framework/determinism/Determinism.h"
#include "race/states/NetworkLobbyRaceState.h"
#include "race/RaceTypes.h"
#include "track/circuit/EditorFile.h"
#include "track/circuit/RaceSwitches.h"
#include "vehicle/RacerBody.h"

class BKTObjectFactory;
class BKTRenderCommandManager;
class Circuit;
class CollisionEventManager;
class CollidableBody;
class DeterministicEvent;
class DeterministicEventFactory;
class DeterministicEventManager;
class DeterministicObjectManager;
class EmCollisionWorld;
class GameSetup;
class HUDController;
class Racer;
class RaceManagerServices;
class TriggerManager;
class XoAL1_Group;
class XoAL2_Noise;
struct CollidableUniqueID;
class NetId;
namespace Viff::NavData {
struct NavRacingLine;
}

// The single owner of a running race: the circuit, the eight racer slots
// and the traffic cars, the collision world, the dynamic-object factory,
// the deferred render commands and the collision-event and trigger
// managers. One exists for the run (s_pInstance): the application makes it
// at start-up, calls Initialise once and deletes it at shutdown.
//
// A race is described (SetupRace with its four numbers, AddCircuit,
// AddRacer per racer, AddTraffic per car), placed (SetupRace(false)),
// run, and then either restarted (SetupRace(true): grid order, traffic
// array and per-race objects kept) or left (CleanupRace(false): racer
// counts back to 0, traffic freed). Racer slot i is racer id i; traffic car
// k is racer id 8 + k. While it exists it answers the race flow, the racers
// and the circuit through their seams. Main thread only.
class RaceManager : public ScriptObject, public RaceSwitches {
public:
    static constexpr uint32_t kMaxTraffic = 22;
    static constexpr uint32_t kRenderCommandsPerKind = 3072;
    // Bits AddCircuit, AddRacer and AddTraffic set in a set-up's extra-info
    // word, so the set-up manager loads what each use needs.
    static constexpr uint32_t kExtraInfo_Human = 0x01;
    static constexpr uint32_t kExtraInfo_AI = 0x02;
    static constexpr uint32_t kExtraInfo_Remote = 0x06;
    static constexpr uint32_t kExtraInfo_Ghost = 0x08;
    static constexpr uint32_t kExtraInfo_Traffic = 0x10;
    static constexpr uint32_t kExtraInfo_MissionTrack = 0x20;
    // The index field of a racer's or traffic car's own body in its
    // collidable unique id (its items take the others).
    static constexpr uint16_t kBodyCollidableIndex = 0x7FF;
    // The display number of racers that show none (AI, ghosts, traffic).
    static constexpr uint32_t kNoDisplayNumber = 8;
    // A track name and its file name are built in buffers of this size.
    static constexpr uint32_t kTrackNameSize = 128;
    // The lap counts "cmdline_num_laps" may ask a race for.
    static constexpr int32_t kMinLaps = 1;
    static constexpr int32_t kMaxLaps = 99;
    // Grid sorts of a game set-up.
    enum GridSort : uint8_t { kGridSort_Shuffle = 0, kGridSort_HumansLast = 1, kGridSort_Leaderboard = 2 };

    RaceManager();
    ~RaceManager() override;

    // Once after construction: the HUD switches from the command line and
    // special moves unlocked.
    void Initialise();
    // Once the race's resources are loaded.
    void LoadingComplete();

    // --- describing a race (front-end scripts) ---------------------------------
    // Game type (RaceTypes.h), sub-type, laps and time limit in seconds.
    // The setting "cmdline_num_laps" (the command line's, or the menus'),
    // when it holds kMinLaps to kMaxLaps, takes the place of `laps`; any
    // other value leaves the race its own.
    void SetupRace(uint32_t gameType, uint32_t subType, uint32_t laps, uint32_t timeLimit);
    // The track by its set-up's name. Only a base name is taken (no path
    // separators, no ".."): it also names a file. False when refused.
    bool AddCircuit(const char* trackName);
    // Whether AddCircuit would find the track: a base name with a registered
    // track set-up, or with its file ("Resource/Tracks/<name>.zif") on the
    // disc and the generic track set-up registered to load it.
    static bool IsTrackAvailable(const char* trackName);
    // The next racer slot, configured from racer set-up `setupHash`,
    // starting in state `startStateName` on pad `controller`; null (nothing
    // changed) for a ninth racer, or an AI grid racer while the command
    // line asks for none.
    Racer* AddRacer(uint32_t setupHash, const char* startStateName, uint32_t controller);
    // The next traffic car; null once 22 exist.
    Racer* AddTraffic(uint32_t setupHash, const char* stateName, uint32_t controller);

    // --- placing and running it (race states) -----------------------------------
    // Places a described race on the grid, or (restart) puts it back to
    // its start keeping the grid order.
    void SetupRace(bool restart);
    // Orders m_iGridSlots by `sort` (see GridSort; online by the shared
    // seed instead) and places each racer.
    void SortGrid(uint8_t sort);
    // The offline orders of m_iGridSlots.
    void SortOfflineGrid(uint8_t sort);
    // Puts `racer` on grid slot `slot` (0-based): on its track marker,
    // resting on the ground beneath it. The last argument is not read.
    void SetGridPosition(Racer* racer, uint8_t slot, uint8_t unused);
    void RemoveTraffic();
    void RespawnTraffic();
    void ActivateRacers();
    void DeactivateRacers();
    // One more over-head icon, the mission's, for every racer; the last
    // argument is not read.
    void AddMissionOverHeadIcon(uint32_t forestHash, uint32_t treeHash, float scale, float unused);
    // Racer `index`'s controls, or every racer's when `index` is not a
    // racer (traffic is never touched).
    void ChangeControlState(RacerBody::RacerControlsState_t state, uint32_t index);
    void RsetRacersForRaceEnd();
    void OnStartHud();
    void SetFullScreen();
    void SetToGameCamera();
    void EnableGameCameras();
    bool IsRaceInitialised() const;
    // The race's set-up could not use what was loaded (the track's data
    // refused): the race never starts. Says so (RunFailure.h: an automatic
    // run stops), keeps why in the setting "Race_SetupFailure" for the
    // front end's scripts and rests the race flow; the description's next
    // SetupRace forgets it.
    void FailSetup(const char* why);
    // Why the race just set up cannot run (no track, its circuit refused
    // the track's data, or a racer has no set-up and could never move);
    // null when it can.
    const char* SetupRefusal() const;
    bool HasSetupFailed() const { return m_bSetupFailed; }
    // An online race abandoned (its match lost) before it ran: like a failed
    // set-up it never initialises. The description's next SetupRace forgets it.
    void MarkAbandoned() { m_bAbandoned = true; }
    bool IsAbandoned() const { return m_bAbandoned; }
    // A race that cannot finish: says why (RunFailure.h: an automatic run
    // stops), keeps it in the setting "Race_Abandoned" for the front end's
    // notice and goes to the exit without results.
    void AbandonRace(const char* why);
    // Tears the race down: for a restart keeping what SetupRace(true)
    // reuses, else fully.
    void CleanupRace(bool restart);

    // --- each logic step, in this order (the application's step) --------------------
    // Nothing runs until the race is initialised.
    void UpdateRaceState();
    void UpdateLogic();
    void DoPhysicsUpdate();
    void PostPhysicsUpdate();
    // Every active racer's ghost records or plays back.
    void UpdateGhosts();

    // --- each rendered frame ---------------------------------------------------------
    // Before the cameras are prepared, and after them, with the frame's step.
    void PrepareForRendering(const KoFloatInVec& timeStep);
    void PostCameraPrepareForRendering(const KoFloatInVec& timeStep);
    // Once per view, inside the view's pass.
    void Render();
    // The racers' avatar heads that this frame's racer commands asked for.
    void RenderMiisOpaque();
    // The graph of g_bShowTorqueCurve.
    void RenderTorqueCurve();

    // --- pause and leaving (pause scripts) -------------------------------------------
    void PauseGame();
    void UnpauseGame();
    void PauseUpdate();
    void UnpauseUpdate();
    // An online pause: the race keeps running; only the first local human
    // racer is told.
    void PauseNetworkGame();
    void UnpauseNetworkGame();
    // Leaves the race from the pause menu, to retry it or to quit.
    void ExitFromPause(bool retry);
    void SetRestartRace();
    bool IsExitFromPause() const { return m_bExitFromPause; }
    bool IsRetryFromPause() const { return m_bRetryFromPause; }

    // --- crowd and special moves ---------------------------------------------------
    // Starts (or ends) the crowd, fading its mix group over `seconds` when
    // `fade` is set and the group exists.
    void StartCrowdNoise(bool fade, float seconds);
    void EndCrowdNoise(bool fade, float seconds);
    bool IsCrowdFadeActive() const { return m_bCrowdFadeActive; }
    // Whether a special move may start now; `ignoreLock` skips the lock of
    // the race's first seconds.
    bool IsRevengeAvailable(bool ignoreLock) const;
    void TriggerRevengeWarning();
    // No special move may start for `seconds` of racing.
    void LockRevenge(float seconds);
    float GetRevengeUnlockTimer() const { return m_fRevengeUnlockTimer.v; }

    // --- queries -----------------------------------------------------------------
    // Racer id `id`: 0 to 7 a racer slot, 8 and above a traffic car; null
    // when the race has no such racer.
    Racer* GetRacer(uint32_t id) const;
    // The race HUD, from the first race set-up to the full clean-up; null
    // outside.
    HUDController* GetHudController() const { return m_pHudController.get(); }
    // Traffic car `index`; null when there is none.
    Racer* GetTraffic(uint32_t index) const;
    // The console of the match player `playerId` is gone: its racer is
    // marked as left. Nothing for a player without a racer.
    void NetworkPlayerLeftGame(uint16_t playerId);
    // The racer camera view `view` shows.
    static Racer* GetLocalRacer(uint32_t view);
    // First in slot order driven by a person (here or remote), or by the
    // computer; null when none.
    Racer* GetFirstHumanRacer() const;
    Racer* GetFirstAIRacer() const;
    // The ghost the player races against: the first ghost car replaying a
    // clip, a file or the leaderboards; null when none.
    Racer* GetTargetGhostRacer() const;
    static float GetTrackDistanceBetweenRacers(const Racer* from, const Racer* to);
    static float GetPhysicalDistanceBetweenRacers(const Racer* a, const Racer* b);
    // The racer of control type `type` furthest along the race (lead) or
    // least far (last); ties go to the lower slot. `distance` (optional)
    // takes its race distance, 0 when none matched.
    Racer* GetLead(ControlType_t type, float* distance) const;
    Racer* GetLast(ControlType_t type, float* distance) const;
    // The racer in race position `position` (0 leads).
    Racer* GetPosition(uint8_t position, float* distance) const;
    // The other human racer nearest along the track, laps ignored.
    Racer* GetNearestHumanRacer_AnyLap(const Racer* racer) const;
    // Target searches for homing weapons, along the track and in space.
    // Direction 0 takes racers both ways, 1 only those behind the reference
    // (within half a lap), 2 only those ahead. `bestDistance` is the
    // largest distance taken on entry and the chosen racer's on return.
    Racer* GetNearestRacerTrackDist(float trackDist, const Viff::NavData::NavRacingLine* line, const CollidableBody* self,
                                    uint32_t direction, float& bestDistance, bool target,
                                    const CollidableBody* attacker, bool cone, const KoVector3* coneDir,
                                    const KoFloatInVec* coneCos) const;
    Racer* GetNearestRacer3dDist(const CollidableBody* self, float& bestDistance, bool target,
                                 const CollidableBody* attacker, bool cone, const KoVector3* coneDir,
                                 const KoFloatInVec* coneCos) const;
    // The racer or traffic car of that unique id; items are the items'.
    CollidableBody* FindCollidableBodyFromUniqueID(const CollidableUniqueID& id) const;
    bool AnyRacersInStartState() const;
    // The slot of the local human racer on the master controller; 0 when none.
    uint32_t GetMasterUserRacerId() const;
    // The last racer in slot order a person plays on this console with the
    // master controller, whose records the profile keeps; null when none.
    const Racer* GetMasterPlayer() const;
    // Which pad is the master controller; set by the application (none: pad 0).
    static inline int32_t (*ms_pfnMasterController)() = nullptr;
    // The front-end scripts' prepare-for-rendering hook, run last in every
    // frame's preparation; set by the application.
    static inline void (*ms_pfnScriptsPrepareForRendering)() = nullptr;
    // Projects the racers' shadow maps onto the circuit, right after it is
    // drawn; set by the application.
    static inline void (*ms_pfnRenderProjectedShadows)() = nullptr;
    Circuit* GetCircuit() const { return m_pCircuit.get(); }
    TriggerManager* GetTriggerManager() const { return m_pTriggerManager.get(); }
    BKTObjectFactory* GetObjectFactory() const { return m_pObjectFactory.get(); }
    BKTRenderCommandManager* GetRenderCommandManager() const { return m_pRenderCommandManager.get(); }
    CollisionEventManager* GetCollisionEventManager() const { return m_pCollisionEventManager.get(); }
    // The track's editor file, named after the track AddCircuit chose.
    EditorFile& GetEditorFile() { return m_EditorFile; }
    uint32_t GetNumActiveRacers() const { return m_uNumActiveRacers; }
    uint32_t GetNumHumanRacers() const { return m_uNumHumanRacers; }
    // A human left an online race: the AI drives its racer from now on.
    void OnHumanLeftRace() { m_uNumHumanRacers -= m_uNumHumanRacers > 0 ? 1 : 0; }
    uint32_t GetNumActiveGhosts() const { return m_uNumActiveGhosts; }
    uint32_t GetNumActiveTraffic() const { return m_uNumActiveTraffic; }
    bool HasTrafficArray() const { return m_aTraffic != nullptr; }
    int32_t GetGridSlot(uint32_t slot) const { return m_iGridSlots[slot]; }
    bool IsRaceInProgress() const { return m_bRaceInProgress; }
    bool IsRenderingEnabled() const { return m_bRenderingEnabled; }
    // PrepareForRendering found the race initialised this frame.
    bool IsRenderThisFrame() const { return m_bRenderThisFrame; }
    bool IsCarViewerActive() const { return m_bCarViewerActive; }
    bool IsApprovalViewerActive() const { return m_bApprovalViewerActive; }
    bool IsVideoCaptureMode() const { return m_bVideoCaptureMode; }
    bool IsRevengeLocked() const { return m_bRevengeLocked; }
    const char* GetTrackName() const { return m_sTrackName; }
    void SetCarViewerActive(bool active) { m_bCarViewerActive = active; }
    void SetApprovalViewerActive(bool active) { m_bApprovalViewerActive = active; }
    void SetDisableCommentary(bool disable) { m_bDisableCommentary = disable; }
    bool IsCommentaryDisabled() const { return m_bDisableCommentary; }
    void SetRenderingEnabled(bool enabled) { m_bRenderingEnabled = enabled; }
    // The scripts' word that the countdown moved on; the countdown clears it
    // as it begins.
    void SetCountDownStateChanged(bool changed) { m_bCountDownStateChanged = changed; }
    bool IsCountDownStateChanged() const { return m_bCountDownStateChanged; }
    // Race-wide cheat bits: bit 0 the position cheat, 0x20 unlimited pick-ups.
    uint32_t GetCheats() const { return m_uCheats; }
    void SetCheats(uint32_t cheats) { m_uCheats = cheats; }

    // The view of a match's race that the consoles in its lobby show;
    // online play fills, sends and reads it.
    NetworkLobbyRaceState m_netLobbyRaceState;

    static RaceManager* s_pInstance;
    static inline uint32_t ms_uNumLocalHumans = 1;
    // Special-move timing, tuned live from the debug tools.
    static inline float g_fInitialRevengeTimeout = 30.0f; // seconds
    static inline float g_fInterRevengeTimeout = 15.0f;   // seconds
    static inline float g_fSimpleSuperBoostDuration = 3.5f;
    static inline uint32_t s_uReloadSetupDataCount = 0;
    static inline float s_fvErraticControls_AcceleratorMul = 0.75f;
    // Switches the application's debug drawing on or off (off: its debug
    // primitives, frame rate and timing bars and the debug menu; on: those
    // and its debug text); set by the application. Unset, the video capture
    // leaves them.
    static inline void (*ms_pSetAppDebugDrawing)(bool on) = nullptr;
    // Developer switches besides the race-wide ones of RaceSwitches.
    static inline bool g_bShowHud = true;
    static inline bool g_bShowDebugBoostBar = false;
    static inline bool g_bHideCircuit = false;
    static inline bool g_bRenderSkidMarks = true;
    static inline bool g_bShowPerformance = false;
    static inline bool g_bShowRespot = false;
    // The mission updates its rules and plugins; the mission sets it as it
    // resets, the developer's mission window switches it.
    static inline bool g_bupdatemissionItems = true;
    static inline bool g_bShowSurfaceSpeeds = false;
    static inline bool g_bAudioDisableCommentary = false;
    // The audio manager's on-screen channel, group and streamer displays,
    // applied every logic step.
    static inline bool g_bAudioEnableChannelDebug = false;
    static inline bool g_bAudioEnableGroupDebug = false;
    static inline bool g_bAudioEnableStreamerDebug = false;
    static inline bool g_bAudioDisableMusic = false;

    // --- gameplay events ------------------------------------------------------------
    void CreateObjectManager();
    void InitObjectManager();
    void ResetObjectManager();
    DeterministicEventManager* GetEventManager() const { return m_pEventManager.get(); }
    const DeterministicEventFactory* GetEventFactory() const { return m_pEventFactory.get(); }
    DeterministicObjectManager* GetObjectManager() const { return m_pObjectManager.get(); }
    // The event managers' receiver.
    static void RecvEventCallback(Determinism::EventCallbackType callbackType, const DeterministicEvent* event, const NetId& source,
                                  const void* userData);
    void RecvInstantEvent(const DeterministicEvent* event);
    void RecvScheduledEvent(const DeterministicEvent* event);
    // Racer `id` of the race when another console controls it; else null.
    Racer* RemoteRacer(uint32_t id) const;
    void OnReceiveEventActivateTriggerInstant(CollidableUniqueID trigger, CollidableUniqueID by);
    void OnReceiveEventActivateTriggerScheduled(CollidableUniqueID trigger, CollidableUniqueID by);
    void OnReceiveEventCollidedInstant(CollidableUniqueID a, uint8_t indexA, CollidableUniqueID b, uint8_t indexB,
                                       bool invulnerableRespot, bool joltBoost, bool attackBoost);
    void OnReceiveEventCollidedScheduled(CollidableUniqueID a, uint8_t indexA, CollidableUniqueID b, uint8_t indexB,
                                         uint8_t seed);

private:
    // The race's own preparation of a frame, once it is initialised.
    void PrepareRaceForRendering(const KoFloatInVec& timeStep);
    // Every racer (when `racers`) or traffic car through `step`, the
    // half-speed racers only on even logic steps.
    template <typename Step> void ForEachRacer(bool halfSpeedRule, Step step);
    template <typename Step> void ForEachTraffic(Step step);
    // The first human racer in slot order driven here (not remote).
    Racer* GetFirstLocalHumanRacer() const;
    // The deterministic events of this step.
    void UpdateEvents();
    // The world, screen and racer effects (RaceManager_Effects.cpp): built
    // at a race's set-up, stepped, prepared after the racers' models, drawn
    // after the items, and gone at a full clean-up.
    static void InitEffects();
    static void CleanupEffects();
    static void UpdateEffects();
    void PrepareEffects(const KoFloatInVec& timeStep);
    void RenderEffects();
    // Snow, where the track's set-up asks for it and not in the car viewer:
    // made at the first set-up, scattered afresh at a restart.
    bool IsSnowing() const;
    void SetupSnow(bool restart);
    // The racer of `type` by race distance: furthest when `lead`.
    Racer* FindByDistance(ControlType_t type, bool lead, float* distance) const;
    // Whether `racer` may be taken by a target search (see the searches).
    bool IsEligibleTarget(const Racer& racer, const CollidableBody* self, bool target,
                          const CollidableBody* attacker) const;

    // The grid pose of slot `slot` from the track's markers; false when the
    // navigation has no marker for it.
    bool PlaceOnGridMarker(Racer& racer, uint8_t slot);
    // The placement of tracks converted before grid markers existed.
    void PlaceOnOldGrid(Racer& racer, uint8_t slot);
    // Puts every traffic car at a free spawn point, or the fallback pose.
    void PlaceTraffic();
    // Every racer and traffic car live (active) or idle.
    void SetRacersActive(bool active);
    // The game set-up the race was chosen with, else "GameDefault"; null
    // when neither is registered.
    static GameSetup* CurrentGameSetup();

    std::unique_ptr<EmCollisionWorld> m_pCollisionWorld; // also g_pCollisionWorld
    std::unique_ptr<BKTObjectFactory> m_pObjectFactory;
    std::unique_ptr<BKTRenderCommandManager> m_pRenderCommandManager;
    std::unique_ptr<RaceManagerServices> m_pServices;
    std::unique_ptr<CollisionEventManager> m_pCollisionEventManager;
    std::unique_ptr<Circuit> m_pCircuit;
    std::unique_ptr<TriggerManager> m_pTriggerManager;
    std::unique_ptr<HUDController> m_pHudController;
    std::unique_ptr<Racer[]> m_aRacer;   // kMaxRacers, for the manager's life
    std::unique_ptr<Racer[]> m_aTraffic; // kMaxTraffic, from a race's first AddTraffic to its full clean-up
    uint32_t m_uNumActiveRacers = 0;
    uint32_t m_uNumHumanRacers = 0;
    uint32_t m_uNumActiveGhosts = 0;
    uint32_t m_uNumActiveTraffic = 0;
    bool m_bRaceInProgress = false;
    bool m_bRenderingEnabled = false;
    bool m_bSetupFailed = false;
    bool m_bAbandoned = false;
    bool m_bRenderThisFrame = false;
    bool m_bCarViewerActive = false;
    bool m_bApprovalViewerActive = false;
    bool m_bVideoCaptureMode = false;
    int32_t m_iGridSlots[kMaxRacers] = {};
    int32_t m_iHumanRacerIndices[kMaxRacers] = {};
    SimpleRandom m_randNetGrid; // shuffles the online grid; seeded alike on every console
    KoFloatInVec m_fRevengeUnlockTimer{0.0f};
    bool m_bRevengeLocked = false;
    bool m_bExitFromPause = false;
    bool m_bRetryFromPause = false;
    XoAL2_Noise* m_pRevengeWarning = nullptr;
    XoAL2_Noise* m_pCrowdNoise = nullptr;
    XoAL1_Group* m_pCrowdGroup = nullptr;
    bool m_bCrowdLookedUp = false;
    bool m_bCrowdFadeActive = false;
    bool m_bCrowdFadingIn = false;
    float m_fCrowdFadeTime = 0.0f;
    float m_fCrowdFadeTime_Current = 0.0f;
    uint32_t m_uiCrowdInitialVolume = 0;
    std::unique_ptr<DeterministicObjectManager> m_pObjectManager;
    std::unique_ptr<DeterministicEventFactory> m_pEventFactory;
    std::unique_ptr<DeterministicEventManager> m_pEventManager;
    bool m_bDisableCommentary = false;
    bool m_bCountDownStateChanged = false;
    uint32_t m_uCheats = 0;
    EditorFile m_EditorFile;
    char m_sTrackName[kTrackNameSize] = {};
};
