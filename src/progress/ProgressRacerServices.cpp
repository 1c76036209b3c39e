/*
 * Connects racers to the running mission and the player's progress. Questions are answered from
 * the current Mission and from g_SaveData; notices go out to g_achievementManager, SaveGameManager
 * and VexaMilesTracker. The mission, the save manager and the miles tracker are fetched anew on
 * each call and may be absent: a question then gets a neutral answer (false or RANK_E) and a
 * notice is dropped. The methods keep no state of their own, so results depend on what those
 * objects hold at that moment. Health systems are the exception in ownership: they are created
 * here, handed to the caller and deleted here.
 */
#include "progress/ProgressRacerServices.h"

#include <cstdint>

#include "items/Item.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"
#include "progress/VexaMilesTracker.h"
#include "progress/achievements/AchievementManager.h"
#include "progress/missions/skill/GrowingPainsPlugin.h"
#include "progress/missions/HealthSystem.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "race/MissionMessageType.h"
#include "racer/Racer.h"

namespace {

// Carries a weapon id through a void* argument. The result is a number in pointer form and must
// not be dereferenced: 0x10005 becomes 0x5, and an id whose low half is 0 becomes a null pointer.
void* WeaponValue(uint32_t weapon) { return reinterpret_cast<void*>(static_cast<uintptr_t>(weapon & 0xFFFFu)); }

} // namespace

// Two kinds of question share this switch: the first eight cases ask whether a rule is installed
// in the mission, while the Score ones compare the mission's single score type. RevengeControl
// appears in both forms, so choose the enumerator by which of the two is meant.
bool ProgressRacerServices::HasMissionRule(MissionRule rule) const
{
    const Mission* mission = Mission::Get();
    if (mission == nullptr)
        return false;
    switch (rule) {
    case MissionRule::KingOfTheHill: return mission->bIsRuleInstalled(kScoreType_KingOfTheHill);
    case MissionRule::MusicalParking: return mission->bIsRuleInstalled(kScoreType_MusicalParking);
    case MissionRule::CaptureTheFlag: return mission->bIsRuleInstalled(kScoreType_CaptureTheFlag);
    case MissionRule::RevengeControl: return mission->bIsRuleInstalled(kScoreType_RevengeControl);
    case MissionRule::BattleRace: return mission->bIsRuleInstalled(kScoreType_BattleRace);
    case MissionRule::Grab: return mission->bIsRuleInstalled(kScoreType_Grab);
    case MissionRule::BattleArena: return mission->bIsRuleInstalled(kScoreType_BattleArena);
    case MissionRule::BossBattle: return mission->bIsRuleInstalled(kScoreType_BossBattle);
    case MissionRule::ScoreRace: return mission->lpGetScoreType() == kScoreType_Race;
    case MissionRule::ScoreTutorial: return mission->lpGetScoreType() == kScoreType_Tutorial;
    case MissionRule::ScoreEliminator: return mission->lpGetScoreType() == kScoreType_Eliminator;
    case MissionRule::ScoreRevengeControl: return mission->lpGetScoreType() == kScoreType_RevengeControl;
    }
    // Reached only by a value that no case names; it counts as a rule that is not there.
    return false;
}

// Translates the racers' message into the mission's own record and returns the mission's answer.
// The record lives on this call's stack, so its address is good only until bPostMissionMsg
// returns.
bool ProgressRacerServices::PostMissionMessage(MissionMessage message, Racer* racer, void* other, float value)
{
    Mission* mission = Mission::Get();
    if (mission == nullptr)
        return false;
    ::MissionMessage record{};
    // The two enumerations are matched by name, not by a cast, so their numeric orders may differ.
    // A new message needs a case here: without one the type stays at the zero that the record was
    // initialised with.
    switch (message) {
    case MissionMessage::RacerLanding: record.eMessageType = RacerLanding; break;
    case MissionMessage::RacerToRacerCollision: record.eMessageType = RacerToRacerCollision; break;
    case MissionMessage::RacerToWorldCollision: record.eMessageType = RacerToWorldCollision; break;
    case MissionMessage::RacerToBallCollision: record.eMessageType = RacerToBallCollision; break;
    case MissionMessage::CheckPointPassed: record.eMessageType = CheckPointPassed; break;
    case MissionMessage::ZoneEntered: record.eMessageType = ZoneEntered; break;
    case MissionMessage::FlagReturnedToBase: record.eMessageType = FlagReturnedToBase; break;
    case MissionMessage::MissionIntroStart: record.eMessageType = MissionIntroStart; break;
    case MissionMessage::CollectUniversal: record.eMessageType = CollectUniversal; break;
    case MissionMessage::HitWeaponToRacer: record.eMessageType = HitWeaponToRacer; break;
    }
    // The pointers lose their types here; the receiver has only eMessageType to tell it what
    // lpdataB points to.
    record.lpdataA = racer;
    record.lpdataB = other;
    record.fdata = value;
    return mission->bPostMissionMsg(&record);
}

bool ProgressRacerServices::IsMissionEndGateOpen() const
{
    const Mission* mission = Mission::Get();
    return mission != nullptr && mission->m_bChangeEndGateStatus;
}

// Without a mission, without the rule or without its plugin the gate counts as closed.
bool ProgressRacerServices::IsGrowingPainsEndGateOpen(uint32_t racerId) const
{
    const Mission* mission = Mission::Get();
    if (mission == nullptr || !mission->bIsRuleInstalled(kScoreType_GrowingPains))
        return false;
    // The cast is unchecked: it relies on the eGrowingPains_Plugin slot holding a
    // GrowingPainsPlugin.
    const auto* plugin = static_cast<const GrowingPainsPlugin*>(mission->lpGetPlugin(eGrowingPains_Plugin));
    return plugin != nullptr && plugin->GetEndGateOpen(racerId);
}

void ProgressRacerServices::RacerFinishedMission(Racer& racer)
{
    if (Mission* mission = Mission::Get())
        mission->bRacerFinishedMission(&racer);
}

// The leading :: in the body selects the free function; without it the method would call itself
// without end.
void ProgressRacerServices::RequestMissionInstruction(uint32_t racer, uint32_t textHash, uint32_t duration,
                                                      uint32_t otherRacer, bool flag)
{
    ::RequestMissionInstruction(racer, textHash, duration, otherRacer, flag);
}

// RANK_E also stands for no mission, so a caller cannot tell the two apart from the result.
uint32_t ProgressRacerServices::GetMissionRank(uint32_t racer) const
{
    const Mission* mission = Mission::Get();
    return mission != nullptr ? mission->eGetCurrentRank(racer) : RANK_E;
}

// `id` is written only when the answer is true; on false the caller's variable keeps its old
// value.
bool ProgressRacerServices::GetLastEliminatedRacerId(uint32_t& id) const
{
    const Mission* mission = Mission::Get();
    if (mission == nullptr || mission->lpLastEliminated == nullptr)
        return false;
    id = mission->lpLastEliminated->m_uRacerID;
    return true;
}

// The manager takes three untyped pointers whose meaning depends on the notice. `other` and
// `weapon` are used only by the kinds that need them: HitHazard, for one, ignores both and sends
// nulls. A new kind must fill the slots the way its receiver reads them.
void ProgressRacerServices::AchievementNotification(Achievement notice, Racer& racer, Racer* other, uint32_t weapon)
{
    switch (notice) {
    case Achievement::WheelyComplete:
        g_achievementManager.AchievementNotification(eWheelyComplete, &racer, nullptr, nullptr);
        break;
    case Achievement::ZentrixMoveStarted:
        g_achievementManager.AchievementNotification(eZentrixMoveStarted, &racer, nullptr, nullptr);
        break;
    case Achievement::HitHazard:
        g_achievementManager.AchievementNotification(eHitHazard, &racer, nullptr, nullptr);
        break;
    // The off-course notice names the racer by its id.
    case Achievement::RacerOffCourse:
        g_achievementManager.AchievementNotification(
            eRacerOffCourse, reinterpret_cast<void*>(static_cast<uintptr_t>(racer.m_uRacerID)), nullptr, nullptr);
        break;
    case Achievement::ZentrixTakeout:
        g_achievementManager.AchievementNotification(eZentrixTakeout, &racer, other, nullptr);
        break;
    // Weapon ids are compared as 16-bit values: the low half travels.
    case Achievement::TakeOut:
        g_achievementManager.AchievementNotification(eTakeOut, &racer, other, WeaponValue(weapon));
        break;
    // The secondary-input kinds read the weapon second, where they compare
    // it with the weapons fired.
    case Achievement::SecondaryControlTakeOut:
        g_achievementManager.AchievementNotification(eSecondaryControlTakeOut, &racer, WeaponValue(weapon), other);
        break;
    case Achievement::SecondaryInputWeaponFired:
        g_achievementManager.AchievementNotification(eSecondaryInputWeaponFired, &racer, WeaponValue(weapon), nullptr);
        break;
    }
}

// The array reference makes the compiler insist on exactly three ids.
void ProgressRacerServices::TripleShotFired(Racer& racer, const uint16_t (&ids)[3])
{
    // The manager's argument is not const, so it gets a copy and the caller's ids stay out of its
    // reach. The copy ends with this call.
    uint16_t shots[3] = {ids[0], ids[1], ids[2]};
    g_achievementManager.AchievementNotification(eTakeOutTripleSetup, &racer, shots, nullptr);
}

void ProgressRacerServices::ObjectHit(Racer& racer, CollidableBody& object)
{
    // The racer is converted to its CollidableBody base before it becomes a void*, since a base
    // may lie at another address than the whole object; the receiver has to read it back as that
    // same type.
    g_achievementManager.AchievementNotification(eHitItem, static_cast<CollidableBody*>(&racer), &object, nullptr);
    SaveGameManager* progress = SaveGameManager::s_pInstance;
    // The type tag is tested first because the static_cast to Item checks nothing at run time.
    if (progress != nullptr && object.m_eCollidableBodyType == kTypeItem)
        progress->GimmickDestroyed(static_cast<const Item*>(&object));
}

// Here the racer goes as a Racer pointer, not as a CollidableBody as in ObjectHit.
void ProgressRacerServices::BumperHit(Racer& racer, CollidableBody* bumper)
{
    g_achievementManager.AchievementNotification(eHitBumper, &racer, bumper, nullptr);
}

// Only the player's boost start earns the miles' bonus: another racer's is
// none of the player's doing.
void ProgressRacerServices::HighSpeedStartAchieved(Racer& racer)
{
    // The achievement notice goes out for whichever racer made the start; only the miles bonus
    // below is limited to the player.
    g_achievementManager.AchievementNotification(eHighSpeedStart, &racer, nullptr, nullptr);
    VexaMilesTracker* tracker = VexaMilesTracker::s_pInstance;
    if (tracker != nullptr && SaveGameManager::IsPrimaryLocalHuman(&racer))
        tracker->SetBoostStart();
}

// The racer is not tested for being the player here, nor in the next two methods; it is passed on
// for the manager to judge.
void ProgressRacerServices::IncrementValtorMoves(Racer& racer)
{
    if (SaveGameManager* progress = SaveGameManager::s_pInstance)
        progress->IncrementValtorMoves(&racer);
}

void ProgressRacerServices::OpponentHit(Racer& racer, uint32_t weapon)
{
    if (SaveGameManager* progress = SaveGameManager::s_pInstance)
        progress->OpponentHit(&racer, weapon);
}

void ProgressRacerServices::IncrementItemsCollected(Racer& racer)
{
    if (SaveGameManager* progress = SaveGameManager::s_pInstance)
        progress->IncrementItemsCollected(&racer);
}

bool ProgressRacerServices::ProfileGivesAllItems() const
{
    // An index outside the profiles falls back to profile 0, so 7 reads m_OptionsData[0] and not
    // memory past the array.
    const uint32_t licence = g_SaveData.m_uCurrentLicence < SaveData::kLicences ? g_SaveData.m_uCurrentLicence : 0;
    return g_SaveData.m_OptionsData[licence].m_RuleData.m_eItemTypes == eIT_ALL;
}

uint32_t ProgressRacerServices::GetControllerConfig(uint32_t pad) const
{
    // The cast loses nothing: an unset scheme of -1 comes back as 1, so the result is not
    // negative.
    return static_cast<uint32_t>(SaveData::GetControllerConfig(pad));
}

void ProgressRacerServices::ReprogramControllers(int32_t padMode) { g_SaveData.ReprogramControllers(padMode); }

// The caller owns the result and gives it back through DeleteHealthSystem. The object is bound to
// the racer by Initialise, not by its constructor.
HealthSystem* ProgressRacerServices::CreateHealthSystem(Racer& racer)
{
    auto* health = new HealthSystem;
    health->Initialise(eRacer, &racer);
    return health;
}

void ProgressRacerServices::UpdateHealthSystem(HealthSystem& health) { health.Update(); }

void ProgressRacerServices::PrepareHealthSystem(HealthSystem& health, const KoFloatInVec& t)
{
    health.PerpareForRender(t);
}

void ProgressRacerServices::RenderHealthSystem(HealthSystem& health) { health.Render(); }

void ProgressRacerServices::SetHealthSystemColourGain(HealthSystem& health, GXColor gain)
{
    health.SetInstanceColorGain(gain);
}

// Pairs with the new in CreateHealthSystem. The full type is included here, so its destructor
// runs; null is accepted and does nothing.
void ProgressRacerServices::DeleteHealthSystem(HealthSystem* health) { delete health; }
