/*
 * Defines the state identifiers from a single list of names, so that numbers, texts and look-up
 * tables stay in step. KART_STATE_IDS takes the name of a macro and applies it to each row; the
 * enumeration expands it once, and other code can expand it again with its own macro to build a
 * table in the same order. A row's value is its position, counted from 1, and STATE_MAX follows
 * the last row, so an array of STATE_MAX entries can be indexed directly by identifier. The
 * assertions stop the build when a row they name has shifted.
 */
#pragma once

#include <cstdint>

// Every state any state machine can hold. One row per state, by suffix: the
// row gives the identifier STATE_<suffix>, its text "STATE_<suffix>" (what
// scripts and set-up data name), its display name "State_<suffix>" and the
// class State_<suffix> that the owning subsystem registers with the factory.
// Values are stored and compared by scripts: rows are never reordered.
//   1 to 40   racer-control states (base State_Control_Base)
//   41 to 48  tournament states (base TournamentState)
//   49 to 93  race-flow states (base RaceState)
#define KART_STATE_IDS(X)                            \
    X(Control_AIOffTrack)                            \
    X(Control_TrappedRecovery)                       \
    X(Control_AIRacing)                              \
    X(Control_ChaseHQ)                               \
    X(Control_AIRacing_DebugDriver)                  \
    X(Control_AIRacing_Pacifist)                     \
    X(Control_AIRacing_Finish)                       \
    X(Control_AIRacing_Fadeout)                      \
    X(Control_AIWrongWay)                            \
    X(Control_AIRacing_Autopilot)                    \
    X(Control_AIRacing_AutopilotOnRails)             \
    X(Control_AIRacing_Erratic)                      \
    X(Control_AIRacing_ScreenFlip)                   \
    X(Control_AIRacing_Rainbow)                      \
    X(Control_Respot)                                \
    X(Control_Restart)                               \
    X(Control_Human)                                 \
    X(Control_Human_Erratic)                         \
    X(Control_Human_Orbitop)                         \
    X(Control_Idle)                                  \
    X(Control_Network)                               \
    X(Control_Ghost)                                 \
    X(Control_StartingGridHuman)                     \
    X(Control_StartingGridAI)                        \
    X(Control_Traffic)                               \
    X(Control_Podium)                                \
    X(Control_Mission_Eliminated)                    \
    X(Control_Parked)                                \
    X(Control_Mission_Pickup)                        \
    X(Control_Mission_Avoid)                         \
    X(Control_Mission_Shoot)                         \
    X(Control_AIRacing_Coasting)                     \
    X(Control_AIRacing_DisconnectedController)       \
    X(Control_AIRacing_RollingStart)                 \
    X(Control_AIRacing_RollingStart_Human)           \
    X(Control_AIRacing_RollingStart_Human_KeepDistance) \
    X(Control_AIRacing_RollingStart_AI)              \
    X(Control_AIRacing_RollingStart_AI_KeepDistance) \
    X(Control_AIStopped)                             \
    X(Control_MissionOver_Invisible)                 \
    X(Tournament_Idle)                               \
    X(Tournament_Loading)                            \
    X(Tournament_Starting)                           \
    X(Tournament_StartingMission)                    \
    X(Tournament_MissionComplete)                    \
    X(Tournament_Complete)                           \
    X(Tournament_PlayingMission)                     \
    X(Tournament_EndSequence)                        \
    X(Idle)                                          \
    X(Loading)                                       \
    X(SetupObjectManager)                            \
    X(SetupRace)                                     \
    X(RestartRace)                                   \
    X(RestartRaceWithReload)                         \
    X(WaitingToStart)                                \
    X(WaitingToStartNoIntro)                         \
    X(TrackIntro)                                    \
    X(CharacterIntro)                                \
    X(Countdown)                                     \
    X(Racing)                                        \
    X(WaitingForFinishers)                           \
    X(RaceOver)                                      \
    X(Results)                                       \
    X(Podium)                                        \
    X(RetryExit)                                     \
    X(AutoSave)                                      \
    X(VexaMiles)                                     \
    X(MissionModeComplete)                           \
    X(MissionInstructions)                           \
    X(Race_Results)                                  \
    X(GrandPrixPodium)                               \
    X(NetRace_WaitingToStart)                        \
    X(NetRace_TrackIntro)                            \
    X(NetRace_CharacterIntro)                        \
    X(NetRace_Countdown)                             \
    X(NetRace_SetupRace)                             \
    X(NetRace_WaitingForFinishers)                   \
    X(NetRace_Podium)                                \
    X(NetRace_RetryExit)                             \
    X(TimeTrial_Results)                             \
    X(TimeTrial_Leaderboards)                        \
    X(TimeTrial_UploadGhost)                         \
    X(Mission_Results)                               \
    X(Mission_League)                                \
    X(Mission_GPUnlock)                              \
    X(Mission_GroupCupWin)                           \
    X(TsoViewer_Racing)                              \
    X(TsoViewer_Countdown)                           \
    X(TsoViewer_CharacterIntro)                      \
    X(TsoViewer_TrackIntro)                          \
    X(TsoViewer_RaceOver)                            \
    X(TsoViewer_Results)                             \
    X(TsoViewer_Leaderboards)

// 32 bits wide, as stored; any 32-bit value can reach the name and factory
// look-ups, which treat 0 and everything from STATE_MAX up as unknown.
enum StateID : uint32_t {
    // Fixed at 0 so that the first row, Control_AIOffTrack, becomes 1. A new StateBase holds this
    // value until the factory sets the real identifier, and the state machine uses it to mean that
    // a flush has no target state.
    STATE_Undefined = 0,
// Pastes the prefix onto the row's suffix: Racing becomes the enumerator STATE_Racing. The comma
// is part of the macro because the rows have no separator of their own, and the last one lets
// STATE_MAX follow.
#define KART_STATE_ENUMERATOR(suffix) STATE_##suffix,
    // Enumerators without a value count up from the one before, so the order of rows alone decides
    // the numbers. A row added at the end would get 94 and move STATE_MAX to 95; one put anywhere
    // else would raise the value of each row after it.
    KART_STATE_IDS(KART_STATE_ENUMERATOR)
#undef KART_STATE_ENUMERATOR
    STATE_MAX // one past the last
};

// 93 rows plus the undefined value. This number has to be changed along with any added row; tables
// sized by STATE_MAX then grow by themselves.
static_assert(STATE_MAX == 94);
// Pins the border between racer-control and tournament states: a row added among the first 40
// would make Tournament_Idle 42.
static_assert(STATE_Control_MissionOver_Invisible == 40 && STATE_Tournament_Idle == 41);
// Does the same for the end of the tournament states and the first race-flow state.
static_assert(STATE_Tournament_EndSequence == 48 && STATE_Idle == 49);
// Pins two points within the race-flow range and its end. Swapping two rows between them, such as
// Results (63) and Podium (64), would leave the assertions true yet change both values, so that
// order must be kept by hand.
static_assert(STATE_Racing == 60 && STATE_AutoSave == 66 && STATE_TsoViewer_Leaderboards == 93);
