/*
 * Turns a plugin type number into a newly allocated plugin object. A constant table holds one
 * creating function per type, each made from the Make template, and CreateMissionPlugin uses the
 * type itself as the index into it. The order of the rows is therefore the whole mapping: a row
 * has to stand at the position of its enum value, and the compiler does not check the names
 * written beside the rows. The caller receives a bare pointer that it has to delete, and the
 * plugin still needs its InitState call.
 */
#include "progress/missions/MissionPluginFactory.h"

#include "progress/missions/skill/AirTimeToScorePlugin.h"
#include "progress/missions/skill/AvoidPlugin.h"
#include "progress/missions/chase/AvoidTheEliminatorPlugin.h"
#include "progress/missions/battle/BattleArenaPlugin.h"
#include "progress/missions/battle/BattleRacePlugin.h"
#include "progress/missions/race/BeatTheTimePlugin.h"
#include "progress/missions/chase/BombTagPlugin.h"
#include "progress/missions/battle/BossBattlePlugin.h"
#include "progress/missions/chase/CTFPlugin.h"
#include "progress/missions/party/CarSoccerPlugin.h"
#include "progress/missions/party/CarTargetPlugin.h"
#include "progress/missions/chase/CatAndMousePlugin.h"
#include "progress/missions/party/DestructionPlugin.h"
#include "progress/missions/race/DontBeLastPlugin.h"
#include "progress/missions/race/GatesPlugin.h"
#include "progress/missions/GenericPlugin.h"
#include "progress/missions/skill/GrowingPainsPlugin.h"
#include "progress/missions/chase/KingOfTheHillPlugin.h"
#include "progress/missions/party/MatchTheTotalPlugin.h"
#include "progress/missions/party/MemorizeSequencePlugin.h"
#include "progress/missions/party/MemoryGamePlugin.h"
#include "progress/missions/party/MusicalParkingPlugin.h"
#include "progress/missions/party/ObjectGrabPlugin.h"
#include "progress/missions/party/OddOneOutPlugin.h"
#include "progress/missions/race/RaceDistancePlugin.h"
#include "progress/missions/race/RacePlugin.h"
#include "progress/missions/battle/RevengeControlPlugin.h"
#include "progress/missions/race/TimeGatesPlugin.h"
#include "progress/missions/race/TimeTrialPlugin.h"
#include "progress/missions/party/TreasureShuntPlugin.h"
#include "progress/missions/race/TutorialPlugin.h"
#include "progress/missions/chase/ZoneAttackPlugin.h"

namespace {

// Gives every plugin class a plain function with the same signature, because a constructor has no
// address that a table could hold. A class must derive from MissionPlugin, have a default
// constructor and override all the pure virtual methods, or its row does not compile.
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
    // The enum is unsigned, so this one comparison also turns away a negative number cast to it.
    // The value 32, which a plugin holds until its kind sets a type, is refused as well.
    if (type >= eNumMissionPluginTypes)
        return nullptr;
    // Type 7, eBombTag_Plugin, picks the eighth row and so makes a BombTagPlugin. The table's
    // length is fixed by the enum: a row too many fails to compile, but a row too few leaves a
    // null entry at the end, so both must grow together.
    return kCreators[type]();
}
