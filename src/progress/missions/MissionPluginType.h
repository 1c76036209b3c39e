/*
 * Numbers the plugin kinds from 0 without gaps, so that a value doubles as the index into the
 * factory's table of creators.
 */
#pragma once

#include <cstdint>

// The kinds of mission plugin, one per mission kind that keeps state. The
// numbers are used by scripts: never renumber.
enum MissionPlugin_Type : uint32_t {
    eDestructionDerby_Plugin = 0,
    eDoTheMath_Plugin = 1,
    eOddOneOut_Plugin = 2,
    eMemorizeSequence_Plugin = 3,
    eMatchTheTotal_Plugin = 4,
    eZoneAttack_Plugin = 5,
    eObjectGrab_Plugin = 6,
    eBombTag_Plugin = 7,
    eCatAndMouse_Plugin = 8,
    eAvoidTheEliminator_Plugin = 9,
    eTreasureShunt_Plugin = 10,
    eBeatTheTime_Plugin = 11,
    eGrowingPains_Plugin = 12,
    eMusicalParking_Plugin = 13,
    eCTF_Plugin = 14,
    eCarSoccer_Plugin = 15,
    eGates_Plugin = 16,
    eCarTarget_Plugin = 17,
    eDontBeLast_Plugin = 18,
    eKingOfTheHill_Plugin = 19,
    eRace_Plugin = 20,
    eTimeTrial_Plugin = 21,
    eAirTimeToScore_Plugin = 22,
    eTimeGates_Plugin = 23,
    eBattleRace_Plugin = 24,
    eBattleArena_Plugin = 25,
    eAvoid_Plugin = 26,
    eRaceDistance_Plugin = 27,
    eGeneric_Plugin = 28,
    eRevengeControl_Plugin = 29,
    eBossBattlePlugin_Plugin = 30,
    eTutorial_Plugin = 31,
    // The length of the factory's table, and the type a plugin holds until its kind sets one. A
    // new kind takes 32 and moves this to 33, with its row added last in that table.
    eNumMissionPluginTypes = 32,
};
