/*
 * Declares the implementation that racers reach through the RacerProgressServices interface, which
 * lets their code ask about missions, profiles and achievements without naming the classes behind
 * them. It adds no data members, so an object of it carries no race or profile state that would
 * need resetting.
 */
#pragma once

#include "racer/services/RacerProgressServices.h"

// The racers' questions answered by the race's mission and the saved
// progress, and their notices passed to the achievements and the profile.
class ProgressRacerServices final : public RacerProgressServices {
public:
    bool HasMissionRule(MissionRule rule) const override;
    // False means either that no mission runs or that the mission answered false.
    bool PostMissionMessage(MissionMessage message, Racer* racer, void* other, float value) override;
    bool IsMissionEndGateOpen() const override;
    bool IsGrowingPainsEndGateOpen(uint32_t racerId) const override;
    void RacerFinishedMission(Racer& racer) override;
    void RequestMissionInstruction(uint32_t racer, uint32_t textHash, uint32_t duration, uint32_t otherRacer,
                                   bool flag) override;
    uint32_t GetMissionRank(uint32_t racer) const override;
    // Leaves `id` untouched when it returns false, so test the result before using it.
    bool GetLastEliminatedRacerId(uint32_t& id) const override;
    void AchievementNotification(Achievement notice, Racer& racer, Racer* other, uint32_t weapon) override;
    void TripleShotFired(Racer& racer, const uint16_t (&ids)[3]) override;
    void ObjectHit(Racer& racer, CollidableBody& object) override;
    void BumperHit(Racer& racer, CollidableBody* bumper) override;
    void HighSpeedStartAchieved(Racer& racer) override;
    void IncrementValtorMoves(Racer& racer) override;
    void OpponentHit(Racer& racer, uint32_t weapon) override;
    void IncrementItemsCollected(Racer& racer) override;
    bool ProfileGivesAllItems() const override;
    uint32_t GetControllerConfig(uint32_t pad) const override;
    void ReprogramControllers(int32_t padMode) override;
    // Ownership passes to the caller, who must end it with DeleteHealthSystem.
    HealthSystem* CreateHealthSystem(Racer& racer) override;
    void UpdateHealthSystem(HealthSystem& health) override;
    void PrepareHealthSystem(HealthSystem& health, const KoFloatInVec& t) override;
    void RenderHealthSystem(HealthSystem& health) override;
    void SetHealthSystemColourGain(HealthSystem& health, GXColor gain) override;
    // Takes only a pointer obtained from CreateHealthSystem, or null.
    void DeleteHealthSystem(HealthSystem* health) override;
};
