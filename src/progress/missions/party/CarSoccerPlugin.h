#pragma once

#include <cstdint>
#include <memory>

#include "foundation/maths/KoVector3.h"
#include "progress/missions/MissionPlugin.h"

class CollidableBody;
class Item;
class Racer;

// Car soccer: a ball on the road that racers push about; the racer that
// touched it last has it, and a goal credits that racer and puts the ball
// back where it started.
class CarSoccerPlugin final : public MissionPlugin {
public:
    enum eSoccerTeam : uint32_t { eSoccerTeam_Team1 = 0, eSoccerTeam_Team2 = 1 };
    struct SoccerData {
        Racer* lpRacer = nullptr;
        bool bHasPossesion = false;
        eSoccerTeam eTeam = eSoccerTeam_Team1; // kept for the record; no rule reads it
    };

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override;
    void DebugRender(int, int) override {}

    // The racer has the ball; nobody else has. Not in the step a goal put
    // the ball back: the touches of that step were of the ball in the goal,
    // and the goal's message, read again for each racer, would score twice.
    void TakePossesion(Racer* racer);
    // A goal through `goal` worth `value`: the first racer in possession
    // scores it (set, not added) and loses the ball, which goes back to its
    // start; the goal's trigger works again.
    void UpdateScore(CollidableBody* body, CollidableBody* goal, float value);
    // Places the ball at the start of the track and keeps its place.
    void SpawnBall();
    // A step of the ball rolling on the ground where the racers knocked it:
    // it keeps to the ground and slows by its dynamic friction.
    void RollBall();

    std::unique_ptr<SoccerData[]> lpSoccerData;
    int iSoccerDataSize = 0;
    Item* m_lpBall = nullptr;
    KoVector3 vBallOrigin{0.0f, 0.0f, 0.0f};

private:
    static constexpr uint32_t kNoGoal = UINT32_MAX;
    uint32_t m_uGoalStep = kNoGoal; // the logic step of the last goal
};
