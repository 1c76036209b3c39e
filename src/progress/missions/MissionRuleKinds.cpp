/*
 * Ties each score type to the pair of functions that carry it out, one for the start of the
 * mission and one for its run time. It holds constant data and no logic: the functions come from
 * the rule headers included here, and the pair fills the same two roles that MissionRule::Build
 * takes as its start-up and run-time arguments. Rule functions work for the racer named by the
 * mission's iMissionRacerID, so they keep per-racer results in the rule's arrays or in a plugin,
 * not in this table. Adding a kind takes its header and a row.
 */
#include "progress/missions/MissionRuleKinds.h"

#include "progress/missions/skill/Rule_AboveSpeed.h"
#include "progress/missions/skill/Rule_AirTimeToScore.h"
#include "progress/missions/skill/Rule_Avoid.h"
#include "progress/missions/chase/Rule_AvoidTheEliminator.h"
#include "progress/missions/battle/Rule_BattleArena.h"
#include "progress/missions/battle/Rule_BattleRace.h"
#include "progress/missions/race/Rule_BeatTheTime.h"
#include "progress/missions/chase/Rule_BombTag.h"
#include "progress/missions/skill/Rule_BoostToScore.h"
#include "progress/missions/battle/Rule_BossBattle.h"
#include "progress/missions/chase/Rule_CTF.h"
#include "progress/missions/party/Rule_CarSoccer.h"
#include "progress/missions/party/Rule_CarTarget.h"
#include "progress/missions/chase/Rule_CatAndMouse.h"
#include "progress/missions/party/Rule_Collect.h"
#include "progress/missions/party/Rule_DestuctionDerby.h"
#include "progress/missions/race/Rule_DontBeLast.h"
#include "progress/missions/skill/Rule_DontCrash.h"
#include "progress/missions/skill/Rule_DontCrash_Insta_Fail.h"
#include "progress/missions/skill/Rule_DriftToScore.h"
#include "progress/missions/race/Rule_Gates.h"
#include "progress/missions/party/Rule_Grab.h"
#include "progress/missions/skill/Rule_GrowingPains.h"
#include "progress/missions/battle/Rule_HitContest.h"
#include "progress/missions/battle/Rule_Infinite_Revenge.h"
#include "progress/missions/skill/Rule_JumpToScore.h"
#include "progress/missions/chase/Rule_KingOfTheHill.h"
#include "progress/missions/party/Rule_MemoryGame.h"
#include "progress/missions/battle/Rule_MissileShoot.h"
#include "progress/missions/party/Rule_MusicalParking.h"
#include "progress/missions/race/Rule_Race.h"
#include "progress/missions/race/Rule_RaceDistance.h"
#include "progress/missions/race/Rule_RaceHybridScoring.h"
#include "progress/missions/battle/Rule_RevengeBattle.h"
#include "progress/missions/battle/Rule_RevengeControl.h"
#include "progress/missions/chase/Rule_Tag.h"
#include "progress/missions/race/Rule_TimeGates.h"
#include "progress/missions/race/Rule_TimeRemaining.h"
#include "progress/missions/race/Rule_TimeTaken.h"
#include "progress/missions/race/Rule_TimeTrial.h"
#include "progress/missions/party/Rule_TreasureShunt.h"
#include "progress/missions/race/Rule_Tutorial.h"
#include "progress/missions/chase/Rule_ZoneAttack.h"

// Each row carries its own score type, so unlike the plugin factory's table its position need not
// match an enum number. Each type has one row; a second would make a search by type ambiguous.
// Names do not always agree across a row: kScoreType_PositionIsRank runs the RaceHybridScoring
// pair and kScoreType_Survival the DontBeLast pair. kScoreType_MissileTag has its own start-up but
// shares Tag_Mission_Runtime, so a change to that function reaches both tag kinds. There is no
// column for a reset function, and Build clears pResetRule, so a kind needing one must set it
// after building.
const MissionRuleKind kMissionRuleKinds[] = {
    {kScoreType_TimeTaken, TimeTaken_Mission_Startup, TimeTaken_Mission_Runtime},
    {kScoreType_TimeRemaining, TimeRemaining_Mission_Startup, TimeRemaining_Mission_Runtime},
    {kScoreType_DriftSeconds, DriftToScore_Mission_Startup, DriftToScore_Mission_Runtime},
    {kScoreType_AboveSpeedSeconds, AboveSpeed_Mission_Startup, AboveSpeed_Mission_Runtime},
    {kScoreType_BoostSeconds, BoostToScore_Mission_Startup, BoostToScore_Mission_Runtime},
    {kScoreType_AvoidDamage, DontCrash_Mission_Startup, DontCrash_Mission_Runtime},
    {kScoreType_AvoidDamageInstaFail, DontCrash_Insta_Fail_Mission_Startup, DontCrash_Insta_Fail_Mission_Runtime},
    {kScoreType_Tag, Tag_Mission_Startup, Tag_Mission_Runtime},
    {kScoreType_JumpToScore, JumpToScore_Mission_Startup, JumpToScore_Mission_Runtime},
    {kScoreType_PositionIsRank, RaceHybridScoring_Mission_Startup, RaceHybridScoring_Mission_Runtime},
    {kScoreType_CollectUniversal, Collect_Mission_Startup, Collect_Mission_Runtime},
    {kScoreType_MissileShoot, MissileShoot_Mission_Startup, MissileShoot_Mission_Runtime},
    {kScoreType_MissileTag, MissileTag_Mission_Startup, Tag_Mission_Runtime},
    {kScoreType_RevengeBattle, RevengeBattle_Mission_Startup, RevengeBattle_Mission_Runtime},
    {kScoreType_Demolition, DestuctionDerby_Mission_Startup, DestuctionDerby_Mission_Runtime},
    {kScoreType_RevengeControl, RevengeControl_Mission_Startup, RevengeControl_Mission_Runtime},
    {kScoreType_AvoidItems, Avoid_Mission_Startup, Avoid_Mission_Runtime},
    {kScoreType_HitItems, HitContest_Mission_Startup, HitContest_Mission_Runtime},
    {kScoreType_Eliminator, AvoidTheEliminator_Mission_Startup, AvoidTheEliminator_Mission_Runtime},
    {kScoreType_TimeAttack, BeatTheTime_Mission_Startup, BeatTheTime_Mission_Runtime},
    {kScoreType_Survival, DontBeLast_Mission_Startup, DontBeLast_Mission_Runtime},
    {kScoreType_InfiniteRevenge, Infinite_Revenge_Mission_Startup, Infinite_Revenge_Mission_Runtime},
    {kScoreType_Race, Race_Mission_Startup, Race_Mission_Runtime},
    {kScoreType_TimeTrial, TimeTrial_Mission_Startup, TimeTrial_Mission_Runtime},
    {kScoreType_RaceDistance, RaceDistance_Mission_Startup, RaceDistance_Mission_Runtime},
    {kScoreType_Tutorial, Tutorial_Mission_Startup, Tutorial_Mission_Runtime},
    {kScoreType_BossBattle, BossBattle_Mission_Startup, BossBattle_Mission_Runtime},
    {kScoreType_BattleArena, BattleArena_Mission_Startup, BattleArena_Mission_Runtime},
    {kScoreType_BattleRace, BattleRace_Mission_Startup, BattleRace_Mission_Runtime},
    {kScoreType_Grab, Grab_Mission_Startup, Grab_Mission_Runtime},
    {kScoreType_CaptureTheFlag, CTF_Mission_Startup, CTF_Mission_Runtime},
    {kScoreType_KingOfTheHill, KingOfTheHill_Mission_Startup, KingOfTheHill_Mission_Runtime},
    {kScoreType_ZoneContest, ZoneAttack_Mission_Startup, ZoneAttack_Mission_Runtime},
    {kScoreType_CarSoccer, CarSoccer_Mission_Startup, CarSoccer_Mission_Runtime},
    {kScoreType_MusicalParking, MusicalParking_Mission_Startup, MusicalParking_Mission_Runtime},
    {kScoreType_TreasureShunt, TreasureShunt_Mission_Startup, TreasureShunt_Mission_Runtime},
    {kScoreType_BombTag, BombTag_Mission_Startup, BombTag_Mission_Runtime},
    {kScoreType_CatAndMouse, CatAndMouse_Mission_Startup, CatAndMouse_Mission_Runtime},
    {kScoreType_Gates, Gates_Mission_Startup, Gates_Mission_Runtime},
    {kScoreType_TimeGates, TimeGates_Mission_Startup, TimeGates_Mission_Runtime},
    {kScoreType_CarTarget, CarTarget_Mission_Startup, CarTarget_Mission_Runtime},
    {kScoreType_AirTimeToScore, AirTimeToScore_Mission_Startup, AirTimeToScore_Mission_Runtime},
    {kScoreType_GrowingPains, GrowingPains_Mission_Startup, GrowingPains_Mission_Runtime},
    {kScoreType_DotheMaths, DoTheMath_Mission_Startup, DoTheMath_Mission_Runtime},
    {kScoreType_OddOneOut, OddOneOut_Mission_Startup, OddOneOut_Mission_Runtime},
    {kScoreType_MemorizeSequence, MemorizeSequence_Mission_Startup, MemorizeSequence_Mission_Runtime},
    {kScoreType_MatchTheTotal, MatchTheTotal_Mission_Startup, MatchTheTotal_Mission_Runtime},
};
// Worked out from the table itself, so it follows when a row is added or removed: the 47 rows now
// listed, divided by the size of one, give 47. The division has to stand here, after the
// initialiser that gives the array its length, because sizeof cannot be applied to an array
// declared without one. A const at namespace scope is private to its source file in C++ unless it
// was first declared extern, so sharing this count and the table depends on such declarations
// being seen before the definitions.
const uint32_t kNumMissionRuleKinds = sizeof kMissionRuleKinds / sizeof kMissionRuleKinds[0];
