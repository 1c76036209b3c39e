// The item counts reported as the race goes.
#include "items/manager/ItemManager.h"

#include <algorithm>

#include "foundation/DebugTTY.h"
#include "platform/DebugChannels.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"

void ItemManager::ReportLeaderLaps()
{
    // The leader is whoever has completed the most laps; a racer on lap k
    // has completed k - 1, a finisher all of them.
    uint32_t leaderLaps = 0;
    for (uint32_t id = 0; id < RaceHandler::GetNumRacers(); ++id)
        if (const RacerInfo* info = RaceHandler::GetRacerInfo(id); info != nullptr && info->m_uCurrentLap > 0)
            leaderLaps = std::max(leaderLaps, info->m_uCurrentLap - 1);
    while (m_uLeaderLapsReported < leaderLaps)
        DebugTTYPrint(tty::kGame, "Items: lap %u: %u placed, %u touched, %u awarded, %u fired, %u hits\n",
                      static_cast<unsigned>(++m_uLeaderLapsReported), static_cast<unsigned>(m_Counts.placed),
                      static_cast<unsigned>(m_Counts.touched), static_cast<unsigned>(m_Counts.awarded),
                      static_cast<unsigned>(m_Counts.fired), static_cast<unsigned>(m_Counts.hits));
}
