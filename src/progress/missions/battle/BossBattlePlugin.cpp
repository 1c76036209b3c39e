#include "progress/missions/battle/BossBattlePlugin.h"

#include <algorithm>

#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/HealthSystem.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"

namespace {

constexpr uint32_t kBossRobot = Hash("ProdRobot");
constexpr uint32_t kBossZombie = Hash("Zombie_Boss");
constexpr uint32_t kBossEnemy = Hash("Enemy_Wander");
constexpr uint32_t kBossMaxEnemies = 64;
constexpr uint32_t kBossSlowDownSeconds = 8;
constexpr uint32_t kBossHudElements[] = {0x0421D308, 0x00B8DC5C, 0x45A5B947, 0xC0B70A52, 0x1C466EAE};

void BossDeactivate(Item& item) { item.ChangeUpdateState(Item::kState_Deactivated, true, false, true); }

// Grades racer `racer` by the rank `rank`.
void BossSetRank(uint32_t racer, uint32_t rank)
{
    Mission* mission = Mission::Get();
    if (mission == nullptr || racer >= MissionRule::kNumRacers)
        return;
    if (MissionRule* rule = MissionKind::RuleOfType(*mission, kScoreType_BossBattle))
        rule->SetScore(static_cast<uint8_t>(racer), MissionKind::Threshold(*rule, rank));
}

// The rank of a win with the racer's health `health` left.
uint32_t WinRank(uint32_t health)
{
    return health == BossBattlePlugin::kFullHealth       ? RANK_AAA
           : health == BossBattlePlugin::kFullHealth - 1 ? RANK_AA
                                                         : RANK_A;
}

// The racer the battle is fought for: the one the first view follows, as
// at the mission's start. The plugin runs after the rules' pass over every
// racer, which leaves the mission's racer at the last.
const Racer* BossRacer()
{
    const RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[0];
    return camera != nullptr && camera->GetTarget() != nullptr ? camera->GetTarget() : MissionKind::RacerOfId(0);
}

} // namespace

void BossBattlePlugin::InitState()
{
    eType = eBossBattlePlugin_Plugin;
    ResetState();
}

void BossBattlePlugin::ResetState()
{
    lpRobot = ItemManager::FindItemByTreeNameHash(kBossRobot);
    if (lpRobot == nullptr)
        lpRobot = ItemManager::FindItemByTreeNameHash(kBossZombie);
    m_uRacerHealthAtMissionEnd = 0;
    if (lpRobot != nullptr)
        fBossHealth = static_cast<float>(lpRobot->m_uHealth);
    // A boss already down still divides by something.
    fInitialHealth = std::max(fBossHealth, 1.0f);
    m_uSubState = 0;
}

void BossBattlePlugin::DestructState()
{
    lpRobot = nullptr;
    RaceHandler::SetRaceTimerActive(true);
}

void BossBattlePlugin::UpdateState()
{
    Mission* mission = Mission::Get();
    if (lpRobot == nullptr || mission == nullptr)
        return;
    if (m_uSubState == 0) {
        if (lpRobot->GetCurrentState() != kDefeatedState)
            return;
        const Racer* racer = BossRacer();
        m_uRacerHealthAtMissionEnd = racer != nullptr ? racer->m_uHealth : 0;
        // A racer already out of health has lost, whatever the boss does.
        if (m_uRacerHealthAtMissionEnd == 0)
            return;
        // The win is graded now: the message below finishes the racers,
        // and their grades are taken then, before the slow-down ends.
        BossSetRank(racer->m_uRacerID, WinRank(m_uRacerHealthAtMissionEnd));
        MessageManager::Send(MSG_MISSIONOVER_INVISIBLE, nullptr, nullptr, 4, 1);
        m_uSubState = 1;
        m_iSlowDownCount = static_cast<int>(kBossSlowDownSeconds * GameTime::ms_uiLogicRate);
        // The winner's camera circles the fallen boss.
        if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(racer))
            camera->SetRobotTarget(lpRobot->m_pDynObjectModel);
        DoCompleteLogic(true);
        return;
    }
    if (m_uSubState != 1)
        return;
    if (m_iSlowDownCount > 0)
        --m_iSlowDownCount;
    if (lpRobot->GetFlag(CollidableBody::kActive) && m_iSlowDownCount != 0)
        return;
    m_uSubState = 2;
    if (const Racer* racer = BossRacer())
        BossSetRank(racer->m_uRacerID, WinRank(m_uRacerHealthAtMissionEnd));
    RaceHandler::SetGameResult(eResult_MissionComplete);
    MissionKind::PostMissionMessage(*mission, MissionOver);
}

void BossBattlePlugin::DoCompleteLogic(bool won)
{
    const Mission* mission = Mission::Get();
    if (!won && mission != nullptr) {
        // Called from the rule's pass, for the racer it is at.
        const float ratio = fGetBossHealth() / fInitialHealth;
        BossSetRank(mission->iMissionRacerID,
                    ratio < 0.25f ? RANK_B : ratio < 0.5f ? RANK_C : ratio < 0.75f ? RANK_D : RANK_E);
    }
    MissionKind::ForEachActiveRacer([](Racer& racer) {
        racer.SetHealth(0);
        if (racer.m_pHealthSystem != nullptr)
            racer.m_pHealthSystem->SynchToRacer(true);
    });
    RaceHandler::SetRaceTimerActive(false);
    Item* enemies[kBossMaxEnemies] = {};
    const uint32_t count = ItemManager::FindAllItemsBySetupHash(kBossEnemy, enemies, kBossMaxEnemies, false);
    for (uint32_t i = 0; i < count; ++i) {
        Item& enemy = *enemies[i];
        if (!enemy.GetFlag(CollidableBody::kActive))
            MissionKind::HoldRespawnUntilActivated(enemy);
        else if (won)
            enemy.ChangeUpdateState(kDefeatedState, true, false, true);
        else
            BossDeactivate(enemy);
    }
    if (!won && lpRobot != nullptr)
        BossDeactivate(*lpRobot);
}

float BossBattlePlugin::fGetBossHealth()
{
    if (lpRobot != nullptr)
        fBossHealth = static_cast<float>(lpRobot->m_uHealth);
    return fBossHealth;
}

void BossBattlePlugin::DeactivateBoss()
{
    const Mission* mission = Mission::Get();
    const Racer* racer = mission != nullptr ? MissionKind::RacerOfId(mission->iMissionRacerID) : nullptr;
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(racer))
        camera->SetRobotTarget(nullptr);
    if (lpRobot != nullptr)
        BossDeactivate(*lpRobot);
}

void BossBattlePlugin::RequestHUD(int racer) { RequestHudElements(racer, kBossHudElements); }
