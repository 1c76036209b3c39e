/*
 * Puts the race manager behind abstract interfaces, so that the circuit, the control states, the
 * cameras, the racers and the race flow can question the race without holding the manager itself.
 * RaceManagerServices is the hub: it implements the race flow's and the racers' interfaces
 * directly, and holds by value the three smaller objects that answer for track, control and
 * cameras. They are all built on the same RaceManager reference, so the manager has to outlive
 * them. Install comes before the first question that needs a real answer, and Remove before the
 * hub is destroyed.
 */
#pragma once

#include "camera/CameraGameServices.h"
#include "control/ControlGameServices.h"
#include "race/handler/RaceHandlerServices.h"
#include "race/manager/RaceManagerAudioState.h"
#include "racer/services/RacerRaceServices.h"
#include "track/circuit/TrackGameServices.h"

// A forward declaration is enough here, because this header only stores and passes references to
// the manager. A source file that calls into it has to include RaceManager.h itself, as
// RaceManagerServices_Cameras.cpp does.
class RaceManager;

// The race's answers to the circuit and its track events.
class RaceManagerTrackServices final : public TrackGameServices {
public:
    // Only binds the reference and calls nothing on the manager, so this may run while the manager
    // is itself still being constructed.
    explicit RaceManagerTrackServices(RaceManager& manager) : m_manager(manager) {}
    // One object stands for the manager here, so copies are barred. Assignment could not work in
    // any case, as a reference member cannot be bound again.
    RaceManagerTrackServices(const RaceManagerTrackServices&) = delete;
    RaceManagerTrackServices& operator=(const RaceManagerTrackServices&) = delete;

    TriggerManager* GetTriggerManager() override;
    // The method is const but the circuit it hands out is not, so a caller can change the circuit
    // through this pointer. The camera interface returns a const Circuit instead.
    Circuit* GetCircuit() const override;
    bool SetTrackCameraEdit(uint32_t nameHash, const TrackCameraEdit& edit) override;
    void AddTrackCamera(const char* name, const TrackCameraEdit& edit) override;
    bool GetLevelGravity(uint32_t trackNameHash, float& gravityScale, float& doubleGravityScale) const override;
    bool GetFirstLocalRacerPosition(KoVector3& position) const override;
    const NavRacingLineTracker* GetFirstHumanRacerTracker(float& speed) const override;
    // Both pointers are passed by reference so that the call can set the caller's own variables.
    // The tracker is writable here, unlike the const one from GetFirstHumanRacerTracker.
    bool GetRacerControl(uint32_t racerId, MessageReceiver*& racer, NavRacingLineTracker*& tracker) const override;
    // Unsigned here, while the control and racer interfaces declare the same question as int32_t.
    // An override has to match its base's return type, so the two cannot be brought into line in
    // this class alone.
    uint32_t GetGameType() const override;
    bool IsRacing() const override;
    uint32_t GetNumFinishers() const override;
    uint32_t GetNumActiveRacers() const override;
    uint32_t GetNumLocalPlayers() const override;
    bool GetFirstLocalRacer(uint32_t& racerId) const override;
    uint32_t GetRacerCurrentLap(uint32_t racerId) const override;
    uint32_t GetRacerTrackEventFlag(uint32_t racerId) const override;
    void SetRacerTrackEventFlag(uint32_t racerId, uint32_t flags) override;
    void ClearRacerPickupsCollected(uint32_t racerId) override;
    void SetRaceCameraRoll(uint32_t racerId, float target, float duration) override;
    bool GetRacerLapState(uint32_t racerId, RacerLapState& state) const override;
    bool IsMissionRuleInstalled(uint32_t scoreType) const override;
    bool GetFinisher(uint32_t place, uint32_t& racerId, bool& completed) const override;
    VrnScriptVM::VMValue GetRacerScriptValue(uint32_t racerId) const override;
    PostEffectDefinitionList<BloomParameters> GetBloomDefinitions() override;
    PostEffectDefinitionList<FogParameters> GetFogDefinitions() override;
    PostEffectDefinitionList<ExposureParameters> GetExposureDefinitions() override;
    void ClearRacingPacks() override;
    void StopLevelMusic() override;
    void StopCrowdNoise() override;

private:
    // Not owned. Constness does not pass through a reference, so even the const answers above can
    // call non-const functions of the manager.
    RaceManager& m_manager;
};

// The race's answers to the control states.
class RaceManagerControlServices final : public ControlGameServices {
public:
    explicit RaceManagerControlServices(RaceManager& manager) : m_manager(manager) {}
    RaceManagerControlServices(const RaceManagerControlServices&) = delete;
    RaceManagerControlServices& operator=(const RaceManagerControlServices&) = delete;

    StateID GetCurrentRaceState() const override;
    int32_t GetGameType() const override;
    float GetTotalRaceLength() const override;
    uint32_t GetCurrentPosition(uint32_t racerId) const override;
    uint32_t GetRacerHeadTextureHash(const Racer& racer) const override;
    float GetCurrentTrackDistance(uint32_t racerId) const override;
    float GetCurrentRelativeTrackDistance(uint32_t racerId) const override;
    bool GetIsFinished(uint32_t racerId) const override;
    uint32_t GetNumHumanRacers() const override;
    // Takes a pointer, where GetRacerHeadTextureHash takes a reference.
    Racer* GetNearestHumanRacer_AnyLap(const Racer* racer) const override;
    bool IsTournamentLeader(uint32_t setupHash) const override;
    uint32_t GetEliminatorRacersLeft() const override;
    bool IsTournamentInProgress() const override;
    Racer* GetTournamentLeaderboardRacer(uint32_t slot) const override;
    void NotifyRacerOffCourse(uint32_t racerId) override;
    Racer* GetRacer(uint32_t id) const override;
    uint32_t GetNumRacers() const override;
    Circuit* GetCircuit() const override;
    Racer* GetLead(ControlType_t type, float* distance) const override;
    Racer* GetLast(ControlType_t type, float* distance) const override;
    Racer* GetFirstHumanRacer() const override;
    Racer* GetFirstAIRacer() const override;
    uint32_t GetNumTraffic() const override;
    bool AnyRacersInStartState() const override;
    // Signed, although this class takes racer ids as uint32_t. Check the sign before using the
    // result as an id: -1 converted to uint32_t becomes 4294967295.
    int32_t GetFinisherId(uint32_t index) const override;
    int32_t GetMissionScoreType() const override;
    uint32_t GetMissionAIWeapon() const override;
    uint32_t GetControllerConfig(uint32_t pad) const override;
    // The two void pointers lose their types on the way through, so the sender and whoever reads
    // the message must agree on what they point to for a given type.
    bool PostMissionMessage(uint32_t type, void* dataA, void* dataB, float value) override;
    bool GetReceivedControls(uint32_t racerId, ReceivedControls* controls) const override;

private:
    RaceManager& m_manager;
};

// The race's answers to the cameras.
class RaceManagerCameraServices final : public CameraGameServices {
public:
    explicit RaceManagerCameraServices(RaceManager& manager) : m_manager(manager) {}
    RaceManagerCameraServices(const RaceManagerCameraServices&) = delete;
    RaceManagerCameraServices& operator=(const RaceManagerCameraServices&) = delete;

    Racer* GetRacerInPosition(uint32_t position) const override;
    uint32_t GetRacerPosition(const Racer& racer) const override;
    uint32_t GetNumRacers() const override;
    uint32_t GetNumActiveRacers() const override;
    bool IsRacing() const override;
    bool IsCarViewerActive() const override;
    bool IsApprovalViewerActive() const override;
    bool IsVideoCaptureMode() const override;
    bool IsTrackViewerActive() const override;
    // Const, so the cameras can read the circuit but not alter it through this pointer.
    const Circuit* GetCircuit() const override;

private:
    // Not owned. IsTrackViewerActive asks it whether a race is in progress before it looks at the
    // game type.
    RaceManager& m_manager;
};

// The race manager's answers to the layers below it: the race flow's
// questions about the manager and its racers, the racers' questions about
// the race, and the circuit's. The manager installs these for as long as
// it exists; what is not answered here keeps its seam's neutral answer.
class RaceManagerServices final : public RaceHandlerServices, public RacerRaceServices {
public:
    // Each member is initialised from the parameter and not from m_manager, so the order in which
    // the members are declared does not matter to the constructor.
    explicit RaceManagerServices(RaceManager& manager)
        : m_manager(manager), m_control(manager), m_track(manager), m_camera(manager), m_audio(manager)
    {
    }
    // A copy would bring its own control, track and camera objects with it, leaving two sets of
    // answers for one manager.
    RaceManagerServices(const RaceManagerServices&) = delete;
    RaceManagerServices& operator=(const RaceManagerServices&) = delete;

    // Installs every seam here; Remove restores their defaults.
    void Install();
    // Static, so it has no object to work on and cannot tell which RaceManagerServices did the
    // installing. With two of them alive, a call meant for one would take the seams away from the
    // other as well.
    static void Remove();

    // --- the race manager (both the race flow and the racers ask) ---------------
    Racer* GetRacer(uint32_t id) override;
    // Both forms are needed: a const function does not override a non-const one, so each of the
    // two answers a different base declaration.
    Racer* GetRacer(uint32_t id) const override;
    void ChangeControlState(RacerBody::RacerControlsState_t state, int32_t racer) override;
    // Where both bases declare a function with the same signature, this single override serves
    // them both, so the race flow and the racers cannot be given different counts.
    uint32_t GetNumHumanRacers() const override;
    uint32_t GetNumActiveRacers() const override;
    void OnHumanLeftRace() override;
    BKTObjectFactory* GetObjectFactory() const override;
    bool IsCarViewerActive() const override;
    bool IsApprovalViewerActive() const override;
    void SetDisableCommentary(bool disable) override;
    const Circuit* GetCircuit() const override;

    // --- a racer, for the race flow ----------------------------------------------
    float GetTrackDist(const Racer& racer) const override;
    // The racer comes in by reference here and in the calls below, so a caller holding a pointer
    // has to rule out null first.
    float GetLastTrackDist(const Racer& racer) const override;
    void SetLastTrackDist(Racer& racer, float distance) override;
    MessageReceiver* GetMessageReceiver(Racer& racer) override;
    void ShakeCamera(Racer& racer, uint32_t effectName, bool restart) override;
    bool IsControlType_Human(const Racer& racer) const override;
    bool IsControlType_Remote(const Racer& racer) const override;
    bool IsGhostCar(const Racer& racer) const override;
    bool IsOnMasterController(const Racer& racer) const override;
    bool HasReceivedRaceResults(const Racer& racer) const override;
    bool HasReceivedArbitratedRaceResults(const Racer& racer) const override;
    StateID GetControlStateID(const Racer& racer) const override;
    void ResetHudMarkerArray(Racer& racer) override;
    const RacerSetup* GetRacerSetup(const Racer& racer) const override;
    void CalculateGadgetAttachmentPoint(Racer& racer) override;
    void ResetRumble(Racer& racer) override;

    // --- the race flow, for the racers ------------------------------------------
    int32_t GetGameType() const override;
    bool IsRacing() const override;
    bool IsCountdown() const override;
    bool IsPreRaceBuildup() const override;
    bool IsFinished(const Racer& racer) const override;
    int32_t GetFinalPositionForRacerId(uint32_t id) const override;
    uint32_t GetRacePosition(uint32_t id) const override;
    Racer* GetRacerInPosition(uint32_t position) const override;
    uint32_t GetRaceTime() const override;
    float GetEventTimeInSeconds() const override;
    uint32_t GetRivalForRacerId(uint32_t id) const override;
    uint32_t GetEndOfRaceResult(const Racer& racer) const override;
    // Results leave in two ways. createId is memory the caller provides, and its size is not
    // passed, so both sides must agree on it. storeData is a pointer the call can redirect, and
    // what it points to is read-only.
    bool GetGhostAvatar(const GhostData& ghost, uint8_t* createId, const uint8_t*& storeData) const override;
    float GetRaceDist(uint32_t id) const override;
    float GetLeaderTrackDistance() const override;
    void SetRaceTimerActive(bool active) override;
    bool IsExitFromPause() const override;
    bool IsRetryFromPause() const override;
    bool IsWaitingForFinishers() const override;
    bool IsTournament() const override;
    Racer* GetLeaderboardRacer(uint32_t slot) const override;

    // --- the racers' lap records (RaceManagerServices_Laps.cpp) --------------------
    void ResetLapsCompleted(uint32_t id) override;
    void OnBackOnGridSlot(const Racer& racer) override;
    bool GetLapRecord(uint32_t id, LapRecord& lap) const override;
    void ClearNewBestLap(uint32_t id) override;
    void InvalidateRaceTime(uint32_t id) override;
    void ExtendRaceTime() override;

    // --- the cameras, for the racers -----------------------------------------------
    int32_t GetViewNumber(const Racer& racer) const override;
    uint32_t GetNumViews() const override;
    uint32_t GetNumPlayers() const override;
    // GetScreenPosition and GetScreenPositionAndDepth take their view from here and not from an
    // argument, so the same world point can give different pixels once another view is current.
    int32_t GetCurrentView() const override;
    Racer* GetLocalRacer(uint32_t view) const override;
    Racer* GetRacerInfoRacer(uint32_t id) const override;
    bool IsFirstRacerCameraTarget(const Racer& racer) const override;
    Racer* GetFirstRacerCameraTarget() const override;
    // On false, x and y keep whatever the caller had in them, so test the result before using
    // them.
    bool GetScreenPosition(const KoVector3& world, float& x, float& y) const override;
    // Depth is the projected point's w, which is above zero whenever the call returns true. On
    // false none of the three outputs is written.
    bool GetScreenPositionAndDepth(const KoVector3& world, float& x, float& y, float& depth) const override;
    void ResetRacerCamera(Racer& racer, const KoVector3& position) override;
    // False means that the racer has no chase camera or that the camera lacks the landing wobble;
    // nothing has been started then.
    bool BeginLandingWobble(Racer& racer, float magnitude) override;
    void SetCameraWobbleMul(Racer& racer, uint32_t effect, float multiplier) override;
    void SetRacerCameraRotation(Racer& racer, float angle, float time) override;
    void SetToViewerCamera(uint32_t view) override;
    void ShowAnimatedCamera(Racer& racer, uint32_t cameraHash, uint32_t view) override;

    // --- the HUD and the race's events, for the racers ------------------------------
    void InitialiseProgressBar() override;
    void ProgressBarRespotRacer(Racer& racer) override;
    void ResetTimeWarning(bool show, int32_t seconds) override;
    void StopHudAudio() override;
    const DeterministicEventFactory* GetEventFactory() const override;
    DeterministicEventManager* GetEventManager() override;

    uint32_t GetNumLaps() const override;
    bool GetFinishReason(uint32_t place, uint32_t& reason) const override;
    Racer* GetFinisherRacer(uint32_t place) const override;
    uint32_t GetNumFinishers() const override;
    void AddHeatGuageValue(uint32_t id, float value) override;
    float GetRageAmount(RageEvent event) const override;

    // --- the racers' ghost records -----------------------------------------------
    GhostData* GetGhostData(Racer& racer) override;
    // The caller owns the new record and gives it back through DeleteGhostData. Its buffers are a
    // separate step, AllocateGhostData.
    GhostData* CreateGhostData() override;
    // Null is accepted, since deleting a null pointer does nothing.
    void DeleteGhostData(GhostData* ghost) override;
    void AllocateGhostData(GhostData& ghost) override;
    // Decided by the order of the ghost types: those above GHOST_TYPE_SOURCE count as replayed,
    // while GHOST_TYPE_SOURCE itself and those below it do not. Moving or inserting an enumerator
    // can therefore change this answer.
    bool IsReplayedGhost(const GhostData& ghost) const override;
    void ResetGhostData(GhostData& ghost) override;
    void UpdateGhostData(GhostData& ghost) override;
    bool IsGhostPlaying(const GhostData& ghost) const override;
    bool PlaybackGhostAnimation(const GhostData& ghost, AnimLogicUpdateParams& params) const override;

    // --- the racers' effects (RaceManagerServices_Effects.cpp) ---------------------
    void RegisterRacerCollision(Racer& racer, SurfaceType& surface, EmCollisionResult& result,
                                EmCollisionPoint& point) override;
    // Null when the event fails to initialise. Otherwise the caller owns it until
    // DeleteEffectEvent; the begin, end and update calls accept null, so a failed event can be
    // passed to them unchecked.
    RacerEffectEvent* CreateEffectEvent(Racer& racer, uint32_t slot, uint32_t nameHash) override;
    void DeleteEffectEvent(RacerEffectEvent* event) override;
    void BeginEffectEvent(RacerEffectEvent* event, bool loop) override;
    void EndEffectEvent(RacerEffectEvent* event) override;
    void UpdateEffectEvent(RacerEffectEvent* event) override;
    // Null when initialisation fails. On success the object is already enabled, and the caller
    // hands it back through DeleteSurfaceFX.
    SurfaceFX* CreateSurfaceFX(Racer& racer) override;
    void DeleteSurfaceFX(SurfaceFX* surfaceFX) override;

private:
    RaceManager& m_manager;
    // This and the next two are held by value, so they live exactly as long as the hub and must
    // not be used after it.
    RaceManagerControlServices m_control;
    RaceManagerTrackServices m_track;
    RaceManagerCameraServices m_camera;
    // Declared last, so it is destroyed first, while the other members still exist.
    RaceManagerAudioState m_audio;
};
