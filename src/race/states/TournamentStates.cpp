/*
 * Gives the tournament's states their small behaviours and registers them. The starting and
 * end-sequence states move the tournament on at their first update; the others here only log, draw
 * the leaderboard or grant unlocks, and wait for the tournament to be moved on from outside. All
 * tournament data is held by TournamentHandler, and the states keep none of their own.
 */
#include "race/states/TournamentStates.h"

#include "engine/debug/KoDebugPrint.h"
#include "foundation/DebugTTY.h"
#include "race/handler/TournamentHandler.h"
#include "track/circuit/RaceSwitches.h"

void State_Tournament_Starting::OnUpdate() { TournamentHandler::GotoNext(); }

void State_Tournament_PlayingMission::OnUpdate()
{
    DebugTTYPrint(TournamentHandler::kTTY, "A Tournament run Mission is playing rite now \n");
}

void State_Tournament_MissionComplete::OnEnter()
{
    DebugTTYPrint(TournamentHandler::kTTY, "Tournament State - Calling Update Leaderboard - Sort and Reslove\n");
}

void State_Tournament_MissionComplete::OnUpdate()
{
    DebugTTYPrint(TournamentHandler::kTTY, "Tournament State - Updating Mission Complete Logic\n");
}

void State_Tournament_MissionComplete::OnRenderDebug() { TournamentHandler::RenderLeaderboard(false); }

void State_Tournament_Complete::OnEnter()
{
    // Done on entry rather than on update, so one visit asks for the unlocks once, and only if the
    // handler agrees that the tournament is complete.
    if (TournamentHandler::bIsTournamentComplete())
        TournamentHandler::DoEndOfTournamentUnlocks();
}

void State_Tournament_Complete::OnUpdate()
{
    DebugTTYPrint(TournamentHandler::kTTY, "Tournament is complete - Displaying Final Leaderboard etc.\n");
}

void State_Tournament_Complete::OnRenderDebug() { TournamentHandler::RenderLeaderboard(true); }

void State_Tournament_EndSequence::OnUpdate()
{
    DebugTTYPrint(TournamentHandler::kTTY, "Tournament EndSequence is playing\n");
    TournamentHandler::GotoNext();
}

// Placed in the exit, so the tournament stays in being while GotoNext leaves this state.
void State_Tournament_EndSequence::OnExit() { TournamentHandler::EndTournament(); }

void State_Tournament_EndSequence::OnRenderDebug()
{
    if (RaceSwitches::g_bShowDebugHud)
        KoDebugPrint(27, 16, "Tournament End Sequence is playing - everyone is happy :) ");
}

void RegisterTournamentStates()
{
    // Each id must be paired with its own class. States without behaviour are registered as well,
    // so that their ids have an object too.
    RegisterState<State_Tournament_Idle>(STATE_Tournament_Idle);
    RegisterState<State_Tournament_Starting>(STATE_Tournament_Starting);
    RegisterState<State_Tournament_Loading>(STATE_Tournament_Loading);
    RegisterState<State_Tournament_StartingMission>(STATE_Tournament_StartingMission);
    RegisterState<State_Tournament_PlayingMission>(STATE_Tournament_PlayingMission);
    RegisterState<State_Tournament_MissionComplete>(STATE_Tournament_MissionComplete);
    RegisterState<State_Tournament_Complete>(STATE_Tournament_Complete);
    RegisterState<State_Tournament_EndSequence>(STATE_Tournament_EndSequence);
}
