#include "vehicle/services/VehicleAudioNames.h"

#include <iterator>

#include "audio/al0/XoAL0_Misc.h"

// The karts share the "KART" engine and effects; the traffic car has its own
// engine loop and no voice.
const sAudioNameMap kAudioNameMap[] = {
    {"blaze", "KART", "BLAZE", 0},
    {"marla", "KART", "MARLA", 0},
    {"sable", "KART", "SABLE", 0},
    {"traffic", "CAR", "xxx", 0},
};
const uint32_t kAudioNameMapCount = std::size(kAudioNameMap);

const sAudioNameMap* FindAudioNameMap(const char* gameName)
{
    if (gameName == nullptr)
        return nullptr;
    for (const sAudioNameMap& row : kAudioNameMap)
        if (Xo_strcmp(row.szGameName, gameName) == 0)
            return &row;
    return nullptr;
}
