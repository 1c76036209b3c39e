/*
 * Looks racers up through the race manager that exists now; a script's handle is matched by
 * address against the racers found there and is not dereferenced in the search.
 */
#include "scripthost/natives/race/RaceNativeRacers.h"

#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "racer/Racer.h"
#include "scripthost/core/ScriptHandleTypes.h"

namespace VM {

RaceManager* Race() { return RaceManager::s_pInstance; }

Racer* RacerById(uint32_t id)
{
    RaceManager* manager = Race();
    return manager != nullptr ? manager->GetRacer(id) : nullptr;
}

Racer* ArgRaceRacer(const Args* args, int i)
{
    const Racer* handle = ArgHandle<Racer>(args, i, gRacerPointerType);
    if (handle == nullptr)
        return nullptr;
    // Without a manager the lookups give null, which cannot equal the non-null handle, so the loop
    // runs out and the result is null.
    for (uint32_t id = 0; id < kMaxRacers + RaceManager::kMaxTraffic; ++id)
        if (Racer* racer = RacerById(id); racer == handle)
            return racer;
    return nullptr;
}

bool IsLocalHuman(const Racer& racer) { return racer.IsControlType_Human() && !racer.IsControlType_Remote(); }

} // namespace VM
