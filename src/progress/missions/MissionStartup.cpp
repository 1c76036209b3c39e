/*
 * Creates the mission objects and plugs them into the race, racer and item code, then undoes it in
 * reverse. A non-null Mission::Get() marks the installed state, so repeating either call does
 * nothing.
 */
#include "progress/missions/MissionStartup.h"

#include "items/Item.h"
#include "progress/ProgressRacerServices.h"
#include "progress/missions/race/GatesPlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHandler.h"
#include "race/handler/RaceHandler.h"

namespace {

ProgressRacerServices s_racerServices;

} // namespace

void InstallMissions()
{
    if (Mission::Get() != nullptr)
        return;
    // The handler first: the mission's Init asks it.
    MissionHandler::SetInstance(new MissionHandler());
    Mission::SetInstance(new Mission());
    RaceHandler::SetRaceMission(Mission::Get());
    RacerProgressServices::Set(&s_racerServices);
    Item::SetModelActionHook(GatesPlugin::PerformActionOnGatesModel);
}

void RemoveMissions()
{
    if (Mission::Get() == nullptr)
        return;
    // The links are cut before the deletes, so the race handler is not left pointing at a freed
    // mission.
    Item::SetModelActionHook(nullptr);
    RacerProgressServices::Set(nullptr);
    RaceHandler::SetRaceMission(nullptr);
    delete Mission::Get();
    Mission::SetInstance(nullptr);
    delete MissionHandler::Get();
    MissionHandler::SetInstance(nullptr);
}
