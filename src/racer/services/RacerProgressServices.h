#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "platform/gx/GX.h"
#include "racer/services/RacerServiceSlot.h"

class CollidableBody;
class HealthSystem;
class Racer;

// What a racer asks of the missions, achievements and saved progress above
// it. The progress layer installs one implementation at start-up; until
// then, and for every question an implementation does not override, the
// answers here stand: no mission rules, nothing reported, pads in their
// unset scheme and no health display.
class RacerProgressServices : public RacerServiceSlot<RacerProgressServices> {
public:
    // Rules of the race's mission the racer's behaviour depends on.
    enum class MissionRule : uint8_t {
        KingOfTheHill,  // no racer-collision time-out; its zones report entries
        MusicalParking, // its zones report entries
        CaptureTheFlag, // score zones return the flag
        RevengeControl, // a time-out is always 2 seconds
        BattleRace,     // health for computer racers only
        Grab,           // health for every racer
        BattleArena,
        BossBattle,
        ScoreRace,       // scored as a race: laps and a podium of three
        ScoreTutorial,   // no lap notices
        ScoreEliminator, // the last racer of each round is knocked out
        ScoreRevengeControl, // a script's mission hits go no further
    };
    // Notices for the race's mission.
    enum class MissionMessage : uint8_t {
        RacerLanding,
        RacerToRacerCollision, // the other racer, the speed change
        RacerToWorldCollision, // no other, the slow-down
        RacerToBallCollision,  // the ball
        CheckPointPassed,      // the checkpoint's item, its time and score packed in the value's bits
        ZoneEntered,           // the zone's item, its score
        FlagReturnedToBase,    // the base's item, its score
        MissionIntroStart,     // nothing else
        CollectUniversal,      // what the racer collected, the script's value
        HitWeaponToRacer,      // the weapon that hit, the script's value
    };
    // Notices for the achievements.
    enum class Achievement : uint8_t {
        WheelyComplete,
        ZentrixMoveStarted,
        HitHazard,
        RacerOffCourse,
        ZentrixTakeout, // the racer is the attacker, `other` the one it hit
        TakeOut,        // likewise, with the weapon that hit
        SecondaryControlTakeOut,   // likewise, the weapon fired by the secondary input
        SecondaryInputWeaponFired, // the weapon: the 16-bit unique id of the item fired
    };

    virtual ~RacerProgressServices() = default;

    virtual bool HasMissionRule(MissionRule) const { return false; }
    // False when the mission took no message.
    virtual bool PostMissionMessage(MissionMessage, Racer*, void*, float) { return false; }
    // The race's mission has opened its end gate: the racer may finish there.
    virtual bool IsMissionEndGateOpen() const { return false; }
    // In a growing-pains mission, whether the racer's end gate is open.
    virtual bool IsGrowingPainsEndGateOpen(uint32_t /*racerId*/) const { return false; }
    // Enters the racer into the mission's finishing order as complete.
    virtual void RacerFinishedMission(Racer&) {}
    virtual void AchievementNotification(Achievement, Racer&, Racer* = nullptr, uint32_t /*weapon*/ = 0) {}
    // The racer fired three weapons at once: their 16-bit unique ids.
    virtual void TripleShotFired(Racer&, const uint16_t (&/*ids*/)[3]) {}
    // The racer and `object` struck each other (an item that hit it, or a
    // body it rammed): a hit for the achievements, and an item destroyed
    // counts for its launcher's profile.
    virtual void ObjectHit(Racer&, CollidableBody&) {}
    // The racer hit a bumper (`bumper` when the script names its body).
    virtual void BumperHit(Racer&, CollidableBody* /*bumper*/) {}
    // A super start also counts for the next miles reward.
    virtual void HighSpeedStartAchieved(Racer&) {}
    // Counts the racer's special move for its player's profile.
    virtual void IncrementValtorMoves(Racer&) {}
    // The racer hit an opponent with weapon `weapon`: one hit a weapon.
    virtual void OpponentHit(Racer&, uint32_t /*weapon*/) {}
    // The racer picked up an item that counts towards its player's records.
    virtual void IncrementItemsCollected(Racer&) {}
    // Shows the mission instruction `hash` to the racer's view for `time`
    // (hundredths of a second).
    virtual void RequestMissionInstruction(uint32_t, uint32_t, uint32_t, uint32_t, bool) {}
    // The racer's rank in the mission, 0 best.
    virtual uint32_t GetMissionRank(uint32_t) const { return 0; }
    // The racer knocked out last; false when none was.
    virtual bool GetLastEliminatedRacerId(uint32_t&) const { return false; }

    // Whether the current profile's race option gives every item (not
    // only the basic ones or none).
    virtual bool ProfileGivesAllItems() const { return true; }

    // The saved scheme of pad `pad`: 0 to 3, 0 past pad 3, 1 when unset.
    virtual uint32_t GetControllerConfig(uint32_t pad) const { return pad < 4 ? 1u : 0u; }
    // The input manager takes the saved schemes.
    virtual void ReprogramControllers(int32_t) {}

    // A health display round the racer, initialised; null when none.
    virtual HealthSystem* CreateHealthSystem(Racer&) { return nullptr; }
    virtual void UpdateHealthSystem(HealthSystem&) {}
    // Drawn with the racer: prepared at the step fraction, then rendered.
    virtual void PrepareHealthSystem(HealthSystem&, const KoFloatInVec&) {}
    virtual void RenderHealthSystem(HealthSystem&) {}
    // Its objects lit as the racer's models are.
    virtual void SetHealthSystemColourGain(HealthSystem&, GXColor) {}
    // Cleaned up and deleted.
    virtual void DeleteHealthSystem(HealthSystem*) {}
};
