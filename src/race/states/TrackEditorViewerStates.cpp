/*
 * Sends the viewer's intros and countdown on at their first update, then runs the normal race
 * update only while the mission allows it.
 */
#include "race/states/TrackEditorViewerStates.h"

#include "engine/camera/ToolOrbitCamera.h"
#include "race/handler/RaceHandler.h"
#include "race/RaceMission.h"

void State_TsoViewer_TrackIntro::OnUpdate() { RaceHandler::GotoNext(); }

void State_TsoViewer_CharacterIntro::OnUpdate() { RaceHandler::GotoNext(); }

void State_TsoViewer_Countdown::OnUpdate() { RaceHandler::GotoNext(); }

void State_TsoViewer_Racing::OnUpdate()
{
    // Asked at every update, so the race can begin at any later step.
    if (RaceHandler::GetRaceMission().UpdatesMissionStructure())
        State_Racing::OnUpdate();
}

void State_TsoViewer_Racing::OnExit()
{
    State_Racing::OnExit();
    // Back in the tools, their camera moves without the Alt key.
    g_ToolCam.m_bRequiresAltPressed = false;
}
