#pragma once

#include <cstdint>
#include <memory>

#include "collision/body/CollidableBody.h"
#include "collision/shapes/EmCollShapeMesh.h"
#include "foundation/maths/Aabb.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "track/circuit/CircuitAudio.h"
#include "track/circuit/TrackAudioGroups.h"
#include "track/circuit/TrackEvent.h"

class Item;
class KoRenderInstance;
struct KoRenderForest;
class Worksheet;
class TrackSetup;
class XoAL2_CrowdManager;
struct CollisionHeader;

namespace Viff::NavData {
struct Navigation;
}

// The loaded track as one game object and the race's only static
// collidable body. At race set-up it finds the track's data among the
// loaded files (render forest, collision mesh, logic data, navigation),
// has the visibility manager instance the track's trees, puts the collision mesh into the collision world piece by piece, derives
// the lap checkpoints from the navigation's markers, fills the post-effect
// presets, sets the level's gravity and binds the track's sounds. During
// the race it updates the navigation, the track's animated trees and
// sounds, draws the track as the visibility data let each view see it, and
// answers the race's checkpoint queries. The race owns one for the whole run.
class Circuit final : public CollidableBody {
public:
    enum eCircuitType : uint32_t {
        CIRCUIT_LOOPING = 0,
        CIRCUIT_POINT_TO_POINT = 1,
    };
    // The start line and at most 15 finish and checkpoint markers.
    static constexpr uint32_t kMaxCheckpoints = 16;
    // The most triangles an octree subtree may hold and still be one
    // collision object.
    static constexpr uint32_t kMaxTrianglesPerObject = 4000;
    // The collision-mesh layout the circuit reads.
    static constexpr uint32_t kCollisionVersion = 0x00010002;
    // The script's info key for the set-up's unique name.
    static constexpr uint32_t kInfoUniqueObjectName = 0x46e9b6d1;

    Circuit();
    // Releases the track's sounds, then cleans up fully.
    ~Circuit() override;

    // The track chosen for the next race.
    void Configure(TrackSetup* setup);

    // Race set-up. A restart keeps the track's objects, collision and sounds
    // and reruns the behaviour script's set-up, the presets and the gravity.
    void Setup(bool restart) override;
    // Race clean-up; without `bRestart`, everything the set-up made goes.
    void Cleanup(bool bRestart);
    // Why the last set-up could not use the track (no track set-up, a data
    // file of the track that did not load whole, or a render forest,
    // collision mesh or navigation data missing or of another layout), as a
    // clause: the race must not run on it. Null when it could.
    const char* GetSetupFault() const { return m_szSetupFault[0] != '\0' ? m_szSetupFault : nullptr; }
    bool IsSetupValid() const { return GetSetupFault() == nullptr; }

    void UpdateLogicWhenVisible() override {}
    void UpdateLogicAlways() override;
    void DoPhysicsCompleteUpdate(uint32_t, const int32_t*) override {}
    void PrepareForRendering(const KoFloatInVec& interpolation);
    void Render();

    // Lap checkpoints. The racer's checkpoint index follows its track
    // distance: +1 when it passes the start line forwards (from the last
    // interval into the first), -1 when backwards, 0 otherwise; always 0 on
    // a point-to-point circuit.
    int32_t CalcCurrentCheckpoint(float trackDist, uint32_t& current) const;
    // The fraction of the last step at which the racer, moving from `prev`
    // to `cur`, crossed checkpoint `checkpoint`; 1.0 when it did not.
    float CalcSubFrameDeltaForCheckpointCrossing(float prev, float cur, uint32_t checkpoint) const;

    // Sounds (Circuit_Audio.cpp).
    void FixupAudio_Circuit();
    // Asks for ambience zone 0 to 3; a zone without a sound means zone 0.
    void Audio_UseAmbience(int zone);
    // The playing zone's sound, or null.
    XoAL2_Noise* GetActiveAmbience() const;
    // The crowd reacts from the stands. With `where`, only to what happens
    // within sight of them; a track without stands then has no reaction.
    void Audio_CrowdReaction(CrowdReaction reaction, const KoVector3* where);

    // Track events (Circuit_TrackEvents.cpp). Each does nothing unless the
    // race has track events (RaceSwitches::g_bTrackEvents_Available), but
    // ClearTrackEvents always frees them.
    //
    // A new array of `count` events in their idle state, replacing any.
    void AddTrackEvents(uint32_t count);
    // The events of the track's worksheet of the "TrackEvents" table: one
    // per column, each row an attribute (its cell as its type gives it: a
    // float, an integer, or a string's name hash).
    void AddTrackEventsFromTable(const Worksheet& sheet);
    void RefreshTrackEvents();
    void ClearTrackEvents();
    // The event at `index`; null without one.
    TrackEvent* GetTrackEvent(uint32_t index) const;
    // A trigger or a racer reports that racer `racerId` reached an event's
    // start (or end): the current event is triggered when the schedule is
    // active and the racer may. The third flag has no effect.
    void TriggerTrackEvents(bool bIsStartTrigger, uint32_t racerId, bool unused);
    // The HUD's intro has ended: applies the current event's pending trigger.
    void PostTriggerCurrentRandomTrackEvent();
    // Gives the showtime pickup back its own gadget and forgets it.
    void ResetShowtimeGadgetPickup();
    // An event ended: the countdown to the next one restarts by the trigger
    // mode, and a new current event is drawn.
    void ScheduleNextTrackEvent();
    uint32_t GetCurrentTrackEventID() const { return m_uCurrentRandomTrackEventID; }
    bool AreTrackEventsActive() const { return m_bTrackEventsActive; }

    // The script and collision interface.
    VrnScriptVM::VMValue GetInfo(VrnScriptVM_IndexFunctionArgs* args) override;
    int32_t PerformAction(VrnScriptVM_IndexFunctionArgs*) override { return 0; }
    uint32_t CollisionDetected(EmCollisionObject* self, EmCollisionObject* other, const KoVector3& vSelf,
                               const KoVector3& vOther, EmCollisionResult& result) override;
    void CollisionResponseInitiated(EmCollisionObject* self, EmCollisionObject* other, bool otherReacts,
                                    const KoVector3& vSelf, const KoVector3& vOther,
                                    EmCollisionResult& result) override;

    // The triangles under `node`: its own when it is a leaf, else its
    // children's.
    static uint32_t CountTriangles(const EmCollShapeMesh::MeshHeader& mesh, const EmCollShapeMesh::OctreeNode& node);

    const TrackSetup* GetTrackSetup() const;
    // The whole track's collision mesh, which the racers' shadows fall on;
    // null before the collision objects are made.
    const EmCollShapeMesh::MeshHeader* GetCollisionMesh() const;
    Viff::NavData::Navigation* GetNavigation() const { return m_pNavigation; }

    AmbienceInfo m_AmbienceInfo;
    XoAL2_CrowdManager* m_CrowdManager = nullptr; // owned
    // The stands: the spot "<prefix>_STANDS", where the crowd murmurs and
    // reacts; what happens within its greater distance is within their
    // sight. Null where the track has none.
    XoAL2_Spot* m_pCrowdStands = nullptr;
    // The sounds riding the track's moving parts.
    TrackAudioGroups m_AudioGroups;
    bool m_bCircuitAudioOn = false; // the race flow sets it when the track intro begins
    CollisionHeader* m_pCollisionData = nullptr;
    uint32_t m_uForestHash = 0;
    uint32_t m_uNumCheckpoints = 0;
    float m_fCheckPointLength = 0.0f;
    float m_afCheckpoints[kMaxCheckpoints] = {}; // track distances, the start line first
    eCircuitType m_eCircuitType = CIRCUIT_LOOPING;
    KoVector3 m_vStartPos{0.0f, 0.0f, 0.0f};
    KoVector3 m_vStartDir{0.0f, 0.0f, 0.0f};
    KoRenderInstance* m_pVehicleLightInstances = nullptr;  // owned chain
    KoRenderInstance* m_pSkidMarkLightInstances = nullptr; // owned chain
    Viff::NavData::Navigation* m_pNavigation = nullptr;

    // The track events' schedule.
    std::unique_ptr<TrackEvent[]> m_pTrackEventArray;
    uint32_t m_uTrackEventTotal = 0;
    bool m_bTrackEventsActive = false;      // the current event may be triggered
    uint32_t m_uTriggeredOnLapNum = 0;      // lap of the last start in lap-plane mode
    uint32_t m_uCurrentRandomTrackEventID = 0;
    float m_fTrackEventPreActivationCountdown = 0.0f; // seconds
    Item* m_pShowtimeGadgetPickup = nullptr; // not owned

    static bool m_bRenderGeometry;
    static bool ms_bIsArena;
    static bool m_bRenderReflection;
    static bool m_bRenderShadowGeometry;

private:
    // Set-up steps (Circuit_Objects.cpp). CreateObjects finds the track's
    // data and builds what it can of it; FindSetupFault tells what the
    // track lacks.
    void CreateObjects();
    void FindSetupFault();
    void CreateLightInstances(uint32_t forestHash, const char* lightGroup, KoRenderInstance*& instances);
    void CreateTrackInstances(const KoRenderForest* forest);
    void FindNavigation();
    void CreateCollisionObjects();
    void CreateIndependentCollisionNodes(EmCollShapeMesh* mesh, EmCollShapeMesh::OctreeNode* node, const Aabb& box,
                                         uint32_t maxTriangles);
    void CreateIndependentCollisionNode(EmCollShapeMesh* mesh, EmCollShapeMesh::OctreeNode* node, const Aabb& box);
    // Circuit_Checkpoints.cpp.
    void CreateCheckpoints(uint32_t unused);
    // Circuit_TrackEvents.cpp: the schedule's set-up and its logic step.
    void SetupTrackEventSchedule();
    void UpdateTrackEvents();
    void StartTrackEvents();
    void DrawCurrentTrackEvent();
    // Circuit_Presets.cpp.
    void SetupPostProcessPresets();
    void SetupGravity();
    // Circuit_Audio.cpp.
    void UpdateAudio();
    void ReleaseAudio();

    char m_szSetupFault[384] = {};
    EmCollisionObject* m_pPrototype = nullptr; // the whole mesh, its collisions off
};
