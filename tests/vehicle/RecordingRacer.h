/*
 * Stands in for the racer beneath a vehicle, so that a test can choose what the vehicle is told
 * and see what it asked. A test sets the answer fields, runs the vehicle, then reads the log
 * through Take or looks at the argument lists. Queries go through Record, which logs the name and
 * hands back the answer; operations without an answer log themselves. The argument lists are
 * separate from the log and outlive a Take.
 */
#pragma once

#include <cfloat>
#include <string>
#include <vector>

#include "vehicle/RacerBody.h"

// A racer that answers the vehicle's questions from its fields and writes
// the name of every racer operation called, in order, into `calls`. Make it
// with new (bodies are reached by arena address).
class RecordingRacer : public RacerBody {
public:
    // The operations called since the last Take, comma-separated.
    std::string Take()
    {
        // Two calls give "IsRacing,IsFinished", with no comma at either end; an empty log gives an
        // empty string.
        std::string text;
        for (const std::string& call : calls)
            text += (text.empty() ? "" : ",") + call;
        // Only the names are cleared. The lists injected, history and reactions go on growing
        // until a test empties them itself.
        calls.clear();
        return text;
    }

    // The body hooks from here to DoPhysicsCompleteUpdate do nothing and leave no entry in the
    // log, so a test can't use Take to see whether they ran.
    void Setup(bool) override {}
    void UpdateLogicWhenVisible() override {}
    void UpdateLogicAlways() override {}
    uint32_t CollisionDetected(EmCollisionObject*, EmCollisionObject*, const KoVector3&, const KoVector3&,
                               EmCollisionResult&) override
    {
        return 0;
    }
    void CollisionResponseInitiated(EmCollisionObject*, EmCollisionObject*, bool, const KoVector3&, const KoVector3&,
                                    EmCollisionResult&) override
    {
    }
    void DoPhysicsCompleteUpdate(uint32_t, const int32_t*) override {}

    // With no answer to give, the void operations append their name directly instead of going
    // through Record.
    void CalculateTravelDirection() override { calls.push_back("CalculateTravelDirection"); }
    bool IsOnStickyTrack() const override { return Record("IsOnStickyTrack", sticky); }
    bool UseCollisionHelper() const override { return Record("UseCollisionHelper", collisionHelper); }
    bool IsReversing() const override { return Record("IsReversing", reversing); }
    bool GetIsJoltBoosting() const override { return Record("GetIsJoltBoosting", joltBoosting); }
    // This answer is fixed, as are the others below that pass a literal to Record. A test that
    // needs another value has to add a field for it.
    bool GetIsMiniBoosting() const override { return Record("GetIsMiniBoosting", false); }
    uint32_t GetBoostingSecondaryCount() const override { return Record("GetBoostingSecondaryCount", 0u); }
    bool GetIsRevengeVehicleTrailEnabled() const override { return Record("GetIsRevengeVehicleTrailEnabled", true); }
    float EstimateTimeToLanding() override { return Record("EstimateTimeToLanding", timeToLanding); }
    // Only the call is logged; the flag passed in is dropped.
    void SetIsLanding(bool) override { calls.push_back("SetIsLanding"); }
    void InjectAverageVelocityValue(float v) override
    {
        calls.push_back("InjectAverageVelocityValue");
        // Kept beside the name so a test can check the value as well as the order. The nth entry
        // belongs to the nth InjectAverageVelocityValue call since the racer was made, if no test
        // has cleared either list.
        injected.push_back(v);
    }
    // Keeps the reason alone; the other racer and the float are not recorded.
    void RequestReaction(uint32_t reason, RacerBody*, float) override
    {
        calls.push_back("RequestReaction");
        reactions.push_back(reason);
    }
    BKTDynamicObject* GetVehicleModel() override { return Record("GetVehicleModel", model); }
    bool IsSuspensionAvailableForModels() const override
    {
        return Record("IsSuspensionAvailableForModels", suspensionForModels);
    }
    void AddHistoryEvent(const char* text, const KoVector3&, uint32_t, float) override
    {
        calls.push_back("AddHistoryEvent");
        // The text is copied into a string, so the caller's buffer need not outlive the call.
        history.push_back(text);
    }
    ControlType_t GetControlType() const override { return Record("GetControlType", controlType); }
    bool IsControlType_Human() const override { return Record("IsControlType_Human", human); }
    StateID GetControlStateID() const override { return Record("GetControlStateID", controlState); }
    bool IsMotionControlled() const override { return Record("IsMotionControlled", motionControlled); }
    bool IsSteeringWheel() const override { return Record("IsSteeringWheel", steeringWheel); }
    bool IsAllowedToHaveRevenge() const override { return Record("IsAllowedToHaveRevenge", allowedRevenge); }
    NavRacingLineTracker* GetRacingLineTracker() override { return Record("GetRacingLineTracker", tracker); }
    // Answers false and leaves the distance reference unwritten, so a caller must not read it
    // afterwards.
    bool GetLockOnWarningDistance(float&) const override { return Record("GetLockOnWarningDistance", false); }
    eRevengeMode_t GetRevengeMode() const override { return Record("GetRevengeMode", revengeMode); }
    int32_t GetViewNumber() const override { return Record("GetViewNumber", 0); }
    uint32_t GetNumViews() const override { return Record("GetNumViews", views); }
    uint32_t GetNumPlayers() const override { return Record("GetNumPlayers", players); }
    bool IsRacing() const override { return Record("IsRacing", racing); }
    bool IsFinished() const override { return Record("IsFinished", false); }
    int32_t GetGameType() const override { return Record("GetGameType", gameType); }
    uint32_t GetNumActiveRacers() const override { return Record("GetNumActiveRacers", activeRacers); }
    uint32_t GetRacePosition() const override { return Record("GetRacePosition", racePosition); }
    float GetCurrentTrackDistance() const override { return Record("GetCurrentTrackDistance", trackDistance); }
    float GetLeaderTrackDistance() const override { return Record("GetLeaderTrackDistance", leaderDistance); }
    // The worst answer the search may give: the bound itself whenever the
    // nearest audible racer lies within it.
    float GetNearestAudibleRacerDistanceSquared(float enoughSq) const override
    {
        // With the nearest racer at 100 squared, a bound of 400 returns 400 and a bound of 64
        // returns 100. Code under test must therefore treat a result equal to the bound as "near
        // enough", not as a true distance.
        return Record("GetNearestAudibleRacerDistanceSquared",
                      nearestAudibleSq <= enoughSq ? enoughSq : nearestAudibleSq);
    }
    void HighSpeedStartAchieved() override { calls.push_back("HighSpeedStartAchieved"); }
    bool IsInOnlineMatch() const override { return Record("IsInOnlineMatch", onlineMatch); }
    bool IsDebugMenuShown() const override { return Record("IsDebugMenuShown", debugMenu); }
    // Unlike the other recorded operations, this one also changes the racer's state, so code that
    // reads m_bNetDrifting later sees the new value.
    void SetNetDrifting(bool drifting) override
    {
        calls.push_back("SetNetDrifting");
        m_bNetDrifting = drifting;
    }

    // The answers.
    bool sticky = false;
    bool collisionHelper = false;
    bool suspensionForModels = true;
    bool onlineMatch = false;
    bool joltBoosting = false;
    bool reversing = false;
    bool debugMenu = false;
    int32_t gameType = 1;
    bool motionControlled = false;
    bool steeringWheel = false;
    // Independent of controlType and controlState. A test for a racer that isn't human has to
    // change each of them that the code under test reads.
    bool human = true;
    ControlType_t controlType = kControlType_Human;
    uint32_t views = 1;
    uint32_t players = 1;
    bool racing = true;
    // A squared distance. FLT_MAX puts the nearest audible racer out of reach of any smaller
    // bound.
    float nearestAudibleSq = FLT_MAX;
    // Returned as it stands on each call; it doesn't count down as the vehicle is stepped.
    float timeToLanding = 0.5f;
    StateID controlState = STATE_Control_Human;
    eRevengeMode_t revengeMode = kRevengeIdle;
    // Not owned: whoever sets it must delete it, and keep it alive while the vehicle may still ask
    // for it.
    NavRacingLineTracker* tracker = nullptr;
    BKTDynamicObject* model = nullptr; // not owned
    bool allowedRevenge = true;
    uint32_t activeRacers = 1;
    uint32_t racePosition = 0;
    float trackDistance = 0.0f;
    float leaderDistance = 0.0f;

    // Mutable because most of the queries are const and still have to add their names.
    mutable std::vector<std::string> calls;
    std::vector<float> injected;
    std::vector<std::string> history; // texts of the history events
    std::vector<uint32_t> reactions; // reason hashes

private:
    // T is deduced from the answer, so one helper serves flags, counts, enums and pointers. The
    // answer is read when the query is made, so a field changed between two steps takes effect at
    // the next call.
    template <typename T>
    T Record(const char* name, T answer) const
    {
        calls.push_back(name);
        return answer;
    }
};
