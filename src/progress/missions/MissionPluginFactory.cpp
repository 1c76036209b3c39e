#include "progress/missions/MissionPluginFactory.h"

#include "progress/missions/AirTimeToScorePlugin.h"
#include "progress/missions/AvoidPlugin.h"
#include "progress/missions/AvoidTheEliminatorPlugin.h"
#include "progress/missions/BattleArenaPlugin.h"
#include "progress/missions/BattleRacePlugin.h"
#include "progress/missions/BeatTheTimePlugin.h"
#include "progress/missions/BombTagPlugin.h"
#include "progress/missions/BossBattlePlugin.h"
#include "progress/missions/CTFPlugin.h"
#include "progress/missions/CarSoccerPlugin.h"
#include "progress/missions/CarTargetPlugin.h"
#include "progress/missions/CatAndMousePlugin.h"
#include "progress/missions/DestructionPlugin.h"
#include "progress/missions/DontBeLastPlugin.h"
#include "progress/missions/GatesPlugin.h"
#include "progress/missions/GenericPlugin.h"
#include "progress/missions/GrowingPainsPlugin.h"
#include "progress/missions/KingOfTheHillPlugin.h"
#include "progress/missions/MatchTheTotalPlugin.h"
#include "progress/missions/MemorizeSequencePlugin.h"
#include "progress/missions/MemoryGamePlugin.h"
#include "progress/missions/MusicalParkingPlugin.h"
#include "progress/missions/ObjectGrabPlugin.h"
#include "progress/missions/OddOneOutPlugin.h"
#include "progress/missions/RaceDistancePlugin.h"
#include "progress/missions/RacePlugin.h"
#include "progress/missions/RevengeControlPlugin.h"
#include "progress/missions/TimeGatesPlugin.h"
#include "progress/missions/TimeTrialPlugin.h"
#include "progress/missions/TreasureShuntPlugin.h"
#include "progress/missions/TutorialPlugin.h"
#include "progress/missions/ZoneAttackPlugin.h"

namespace {

template <class Plugin>
MissionPlugin* Make()
{
    return new Plugin();
}

// The class of each plugin type.
MissionPlugin* (*const kCreators[eNumMissionPluginTypes])() = {
    Make<DestructionPlugin>,        // eDestructionDerby_Plugin
    Make<MemoryGamePlugin>,         // eDoTheMath_Plugin
    Make<OddOneOutPlugin>,          // eOddOneOut_Plugin
    Make<MemorizeSequencePlugin>,   // eMemorizeSequence_Plugin
    Make<MatchTheTotalPlugin>,      // eMatchTheTotal_Plugin
    Make<ZoneAttackPlugin>,         // eZoneAttack_Plugin
    Make<ObjectGrabPlugin>,         // eObjectGrab_Plugin
    Make<BombTagPlugin>,            // eBombTag_Plugin
    Make<CatAndMousePlugin>,        // eCatAndMouse_Plugin
    Make<AvoidTheEliminatorPlugin>, // eAvoidTheEliminator_Plugin
    Make<TreasureShuntPlugin>,      // eTreasureShunt_Plugin
    Make<BeatTheTimePlugin>,        // eBeatTheTime_Plugin
    Make<GrowingPainsPlugin>,       // eGrowingPains_Plugin
    Make<MusicalParkingPlugin>,     // eMusicalParking_Plugin
    Make<CTFPlugin>,                // eCTF_Plugin
    Make<CarSoccerPlugin>,          // eCarSoccer_Plugin
    Make<GatesPlugin>,              // eGates_Plugin
    Make<CarTargetPlugin>,          // eCarTarget_Plugin
    Make<DontBeLastPlugin>,         // eDontBeLast_Plugin
    Make<KingOfTheHillPlugin>,      // eKingOfTheHill_Plugin
    Make<RacePlugin>,               // eRace_Plugin
    Make<TimeTrialPlugin>,          // eTimeTrial_Plugin
    Make<AirTimeToScorePlugin>,     // eAirTimeToScore_Plugin
    Make<TimeGatesPlugin>,          // eTimeGates_Plugin
    Make<BattleRacePlugin>,         // eBattleRace_Plugin
    Make<BattleArenaPlugin>,        // eBattleArena_Plugin
    Make<AvoidPlugin>,              // eAvoid_Plugin
    Make<RaceDistancePlugin>,       // eRaceDistance_Plugin
    Make<GenericPlugin>,            // eGeneric_Plugin
    Make<RevengeControlPlugin>,     // eRevengeControl_Plugin
    Make<BossBattlePlugin>,         // eBossBattlePlugin_Plugin
    Make<TutorialPlugin>,           // eTutorial_Plugin
};

} // namespace

MissionPlugin* CreateMissionPlugin(MissionPlugin_Type type)
{
    if (type >= eNumMissionPluginTypes)
        return nullptr;
    return kCreators[type]();
}
