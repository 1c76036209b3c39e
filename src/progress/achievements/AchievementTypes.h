/*
 * Numbers the events that AchievementManager::AchievementNotification passes to each achievement's
 * HandleNotification, together with three untyped data pointers.
 */
#pragma once

#include <cstdint>

// The notifications gameplay sends the achievements.
enum eAchievementTypes : uint32_t {
    // Values are written out and run from 0 to 24 without gaps; a new event takes the next free
    // number.
    eHighSpeedStart = 0,
    eSecondaryControlTakeOut = 1,
    ePurchasedItem = 2,
    eAllTracks = 3,
    eAllRacers = 4,
    eTakeOut = 5,
    eTakeOutTripleSetup = 6,
    eRacerOffCourse = 7,
    eZentrixTakeout = 8,
    eZentrixMoveStarted = 9,
    eGameComplete = 10,
    ePlayerUsed = 11,
    eHitBumper = 12,
    eHitItem = 13,
    eHitHazard = 14,
    eLapComplete = 15,
    eCupComplete = 16,
    eSecondaryInputWeaponFired = 17,
    eWheelyComplete = 18,
    eMusicTrackSelected = 19,
    eTutorialComplete = 20,
    eEndOfEvent = 21,
    eRestartEvent = 22,
    eTrackUsed = 23,
    eEnemyHit = 24,
};
