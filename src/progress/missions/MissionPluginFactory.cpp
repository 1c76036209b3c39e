#include "progress/missions/MissionPluginFactory.h"

#include "progress/missions/TutorialPlugin.h"

namespace {

template <class Plugin>
MissionPlugin* Make()
{
    return new Plugin();
}

// The class of each plugin type; null until its kind is built.
MissionPlugin* (*const kCreators[eNumMissionPluginTypes])() = {
    nullptr,              // eDestructionDerby_Plugin
    nullptr,              // eDoTheMath_Plugin
    nullptr,              // eOddOneOut_Plugin
    nullptr,              // eMemorizeSequence_Plugin
    nullptr,              // eMatchTheTotal_Plugin
    nullptr,              // eZoneAttack_Plugin
    nullptr,              // eObjectGrab_Plugin
    nullptr,              // eBombTag_Plugin
    nullptr,              // eCatAndMouse_Plugin
    nullptr,              // eAvoidTheEliminator_Plugin
    nullptr,              // eTreasureShunt_Plugin
    nullptr,              // eBeatTheTime_Plugin
    nullptr,              // eGrowingPains_Plugin
    nullptr,              // eMusicalParking_Plugin
    nullptr,              // eCTF_Plugin
    nullptr,              // eCarSoccer_Plugin
    nullptr,              // eGates_Plugin
    nullptr,              // eCarTarget_Plugin
    nullptr,              // eDontBeLast_Plugin
    nullptr,              // eKingOfTheHill_Plugin
    nullptr,              // eRace_Plugin
    nullptr,              // eTimeTrial_Plugin
    nullptr,              // eAirTimeToScore_Plugin
    nullptr,              // eTimeGates_Plugin
    nullptr,              // eBattleRace_Plugin
    nullptr,              // eBattleArena_Plugin
    nullptr,              // eAvoid_Plugin
    nullptr,              // eRaceDistance_Plugin
    nullptr,              // eGeneric_Plugin
    nullptr,              // eRevengeControl_Plugin
    nullptr,              // eBossBattlePlugin_Plugin
    Make<TutorialPlugin>, // eTutorial_Plugin
};

} // namespace

MissionPlugin* CreateMissionPlugin(MissionPlugin_Type type)
{
    if (type >= eNumMissionPluginTypes || kCreators[type] == nullptr)
        return nullptr;
    return kCreators[type]();
}
