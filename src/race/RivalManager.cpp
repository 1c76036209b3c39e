/*
 * Follows a racer to its set-up and reads the rival's name hash there. The id form goes through
 * the racer form, the hash form asks SetupManager directly, and a null set-up ends in 0.
 */
#include "race/RivalManager.h"

#include "race/handler/RaceHandlerServices.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"

uint32_t RivalManager::hGetRivalForRacerId(uint32_t id)
{
    return hGetRivalForRacer(RaceHandlerServices::Get().GetRacer(id));
}

uint32_t RivalManager::hGetRivalForRacer(const Racer* racer)
{
    const RacerSetup* setup = racer != nullptr ? RaceHandlerServices::Get().GetRacerSetup(*racer) : nullptr;
    return setup != nullptr ? setup->m_uRivalName : 0;
}

uint32_t RivalManager::hGetRival(uint32_t setupHash)
{
    const RacerSetup* setup = SetupManager::FindRacerSetup(setupHash);
    return setup != nullptr ? setup->m_uRivalName : 0;
}
