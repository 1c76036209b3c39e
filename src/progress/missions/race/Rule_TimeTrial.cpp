/*
 * Startup adds the time trial plugin to the mission; Runtime is empty, so no score is set here.
 */
#include "progress/missions/race/Rule_TimeTrial.h"

#include "progress/missions/Mission.h"

void TimeTrial_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    mission->AddPlugin(eTimeTrial_Plugin);
}

void TimeTrial_Mission_Runtime(Mission*, MissionRule*) {}
