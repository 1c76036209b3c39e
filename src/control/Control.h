#pragma once

#include <cstdint>

#include "control/ai/AIProfiles.h"
#include "framework/StateMachine.h"
#include "racer/RacerControlBase.h"

class KoCamera;
struct Message;

// One marker of the HUD's "behind you" view: a racer, or an item (then its
// owner) or special-move object, placed by distance and side.
struct HudRacerMarker {
    Racer* m_pRacer = nullptr;
    float m_fDist = 0.0f; // fraction of the detection range: 0 near, 1 at its limit
    float m_fPos = 0.0f;  // lateral, -1 to 1 across the allowed side range
    uint32_t m_uTextureHash = 0;
    bool m_bValtor = false; // the racer's special move is running
    bool m_bLockedOn = false;
    bool m_bProjectile = false;
};

// A racer's controller: the one place that decides who drives the racer
// (person, AI, remote console or ghost) and turns that into the output
// record every reader takes. Its control states (State_Control_Base and
// the classes derived from it) sit on a stack; the top one writes the
// record each logic step and gets every message the controller receives.
// It also holds the four AI profiles the AI states read.
//
// The racer makes it through RacerControlBase's creator, which
// InstallControlCreator sets, and owns it; it owns its record, tracker and
// state machine (and so the states). Profiles belong to AIProfileManager.
class Control : public RacerControlBase {
public:
    // Message groups a controller receives besides the bus's default one:
    // the countdown's (2), and the race's notices to every controller (4:
    // rolling-start velocity, fading the AI out of a pause exit, a racer
    // has finished).
    static constexpr uint32_t kMsgGroups = 0x2 | 0x4;

    Control();
    ~Control() override;

    // Binds the racer and sets how other racers' AI regards it: as traffic
    // when its set-up idles as traffic, else as a racer.
    void SetRacer(Racer* racer) override;
    // Empties the machine, takes the control type `id` gives as a starting
    // state (and the tracker's racing-line permissions with it) and enters
    // state `id` at the next update; STATE_Undefined enters nothing.
    void SetStartingState(StateID id) override;
    // Who drives a racer that starts in state `id`.
    static ControlType_t GetControlTypeFromStateID(StateID id);

    // One logic step: the tracker follows the racer, the racer's zone bits
    // follow the tracker, then the top state writes the record between the
    // record's own start and end of step (a person's racer with the
    // obstacle planners drawing while a cluster switch is on).
    void OnUpdate() override;
    // The racer's world transform rebuilt if dirty and the tracker moved to
    // it (a traffic car's only every eighth step while it has a waypoint
    // ahead).
    void UpdatePosition() override;
    // Handed to the top state.
    void OnMsg(Message* msg) override;
    // The tracker views of the developer switches above.
    void OnRenderDebug() override;
    void RenderDebugLabels() override;

    StateID GetCurrentStateID() const override;
    bool IsAIDriven() const override;
    bool IsHandedToAI() const override;
    // A human on a pad in the tilt layout (configuration 1).
    bool IsMotionControlled() const override;
    // While the racer's race distance is within its aggression profile's
    // share of the race; always without a racer or aggression profile.
    bool IsAllowedToHaveRevenge() const override;

    // Profiles by name hash. A name no profile of the kind has gives the
    // first profile of the kind (null when the kind has none), so a state
    // never reads a missing default; the handling setter answers whether
    // the name was found.
    void SetProfileBehaviour(uint32_t nameHash) override;
    void SetProfileGeneral(uint32_t nameHash) override;
    void SetProfileAggression(uint32_t nameHash) override;
    bool SetProfileHandling(uint32_t nameHash) override;
    // The pack manager's choice, stored as given (null included).
    void SetProfileBehaviour(AIProfile_Behaviour* profile) { m_pBehaviour = profile; }
    void SetProfileAggression(AIProfile_Aggression* profile) { m_pAggression = profile; }
    AIProfile_Behaviour* GetProfileBehaviour() const { return m_pBehaviour; }
    AIProfile_General* GetProfileGeneral() const { return m_pGeneral; }
    AIProfile_Aggression* GetProfileAggression() const { return m_pAggression; }
    AIProfile_Handling* GetProfileHandling() const { return m_pHandling; }

    // Fill the marker arrays for the view of `camera` (null: none shown);
    // the HUD's marker view calls them each time it draws.
    void UpdateHudRacerPositions(KoCamera* camera);
    void UpdateHudRevengePositions(KoCamera* camera);
    // Empties every marker of both arrays; the counts stay.
    void ResetHudMarkerArray() override;

    static constexpr int kMaxHudRacerMarkers = 16;
    static constexpr int kMaxHudRevengeMarkers = 64;
    int m_iHudRacerMarkers = 0;
    int m_iHudRevengeMarkers = 0;
    HudRacerMarker m_aHudRacerMarkers[kMaxHudRacerMarkers];
    HudRacerMarker m_aHudRevengeMarkers[kMaxHudRevengeMarkers];

    StateMachine m_StateMachine;
    bool m_bDisconnectedController = false; // the human's pad is disconnected
    AIProfile_Behaviour* m_pBehaviour = nullptr;
    AIProfile_General* m_pGeneral = nullptr;
    AIProfile_Aggression* m_pAggression = nullptr;
    AIProfile_Handling* m_pHandling = nullptr;

    static int s_iControlClasses; // live controllers
    // Developer switches, set from the AI's debug menu. The trackers: every
    // racer's drawn and marked, or the followed racer's marked with its last
    // safe place. The clusters: a person's racer has the obstacle planners
    // draw what they plan while it updates. Over every racer its control
    // state (status), its AI profiles and the surface it is on; the dash
    // shows the followed racer's accelerator, brake and steering.
    static inline bool ms_bDebugRender_Controls = false;
    static inline bool ms_bDebugRender_Status = false;
    static inline bool ms_bDebugRender_AllTrackers = false;
    static inline bool ms_bDebugRender_HighlightTracker = false;
    static bool ms_bDebugRender_NavObjectClusters;
    static bool ms_bDebugRender_NavObjectClustersAll;
    static inline bool ms_bDebugRender_Profile = false;
    static inline bool ms_bDebugRender_CurrentSurface = false;
};

// Racers made from now on get a Control; set once at start-up. Removing it
// gives them the racer layer's plain controller again.
void InstallControlCreator();
void RemoveControlCreator();
