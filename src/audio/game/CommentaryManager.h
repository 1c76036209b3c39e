#pragma once

#include <cstdint>

#include "audio/game/AudioGameState.h"
#include "foundation/maths/KoVector3.h"

// Builds every comment of CM_CommentTable and hands it to the facade's
// comment manager; a comment that cannot be made is skipped with a line.
void CreateComments();

// The race's announcer: race events become comment triggers (a
// racer-independent comment or the racer's own of that kind), rationed by
// lockout timers, random draws from the game's generator (made in a fixed
// order, said or not) and a race-activity level, and let through only in a
// race with commentary on (the gate). The race it reads is the audio game
// state; racer ids are checked before use.
class CommentaryManager {
public:
    static constexpr uint32_t kComType_CommonHash[eComType_MAX] = {
        0,           0x704DA8E2u, 0x1183B3ABu, 0x0C23D443u, 0, 0, 0x222A21B1u, 0x4F407630u, 0x255F6F16u, 0x7B318993u,
        0xC3BB437Eu, 0x049331CAu, 0xD715075Eu, 0x1C75B527u, 0x00BD4778u, 0, 0, 0, 0, 0, 0};

    // Resets the timers and the activity when view 0 follows a racer (the
    // impact lockout keeps counting across races).
    static void Init();
    // Counts the timers up (seconds), says who leads 7 s in, and lets the
    // activity decay by a tenth.
    static void UpdateCommentaryTime(float dt);
    static void UpdateRaceEvents(uint32_t racerId);
    static void UpdateLapChangeComment(uint32_t racerId);
    static void UpdateRaceComments(uint32_t racerId);
    static void RacerPositionUpdate(uint32_t racerId, bool gained, uint32_t newPosition);
    static void UpdateCameraFlythruComments();
    static void UpdateCharactorIntro(int32_t localPlayer);
    // Whether the race runs; says nothing.
    static bool UpdateRevengeActivationComments(uint32_t unused);
    static void TriggerRevengePickup(uint32_t racerId);
    static void TriggerRevengeUsed(uint32_t racerId);
    static void TriggerRevengeUsedSecondary(uint32_t racerId, uint32_t commentHash);
    static void TriggerRacerTargeted(uint32_t racerId, const KoVector3& weaponPosition);
    static void TriggerWrongWay(uint32_t racerId);
    static void TriggerHitByRevenge(uint32_t racerId);
    static void TriggerRacerAttackHit(uint32_t racerId);
    static void TriggerRacerAttackMiss(uint32_t racerId);
    static void TriggerRaceFinalPositions();
    static void TriggerHUDComment(uint32_t commentHash, uint32_t relevanceMs, bool clearPending);

    static uint32_t iPreviousLap;
    static float fInitialStartLockoutTime;
    static float fRaceCommentLockoutTime;
    static float fAnnouncementLockout;
    static float fOvertakeLockout;
    static float fSpreadLockout;
    static float fActivityLockout;
    static float fTrackLockout;
    static float fAttackLockout;
    static float fImpactLockout;
    static bool m_InitialPositionNowSet;
    static bool bRaceStartCommentTriggered;
    static float fRaceActivity;
    static float fRaceActivityLerp;

private:
    // The comment of `kind` for the racer: the common one after a draw below
    // a quarter, else the racer's own.
    static uint32_t CommonOrOwn(uint32_t racerId, eComType kind);
    // Through the gate.
    static void Trigger(uint32_t commentHash, uint32_t relevanceMs);
    static bool PassesGate();
    // The racer has finished, or the race is not running: only a debug line.
    static bool FinishedOrNotRacing(uint32_t racerId, const char* line);
    static bool NearTheAction(uint32_t racerId);
    // An attack's comment once its lockout has passed; the lockout restarts
    // unless the commentary is off.
    static void TriggerAttack(uint32_t racerId, eComType kind);
};
