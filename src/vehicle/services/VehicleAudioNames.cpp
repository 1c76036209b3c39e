#include "vehicle/services/VehicleAudioNames.h"

#include <iterator>

#include "audio/al0/XoAL0_Misc.h"

// The karts share the "KART" engine and effects, and each driver speaks in a
// voice of its own (cars/voices.lines, com/com_eng.lines); the traffic car has
// its own engine loop and no voice.
const sAudioNameMap kAudioNameMap[] = {
    {"blaze", "KART", "BLAZE", 0},
    {"marla", "KART", "MARLA", 0},
    {"sable", "KART", "SABLE", 0},
    {"drovik", "KART", "DROVIK", 0},
    {"grumbolo", "KART", "GRUMBOLO", 0},
    {"petalyn", "KART", "PETALYN", 0},
    {"janken", "KART", "JANKEN", 0},
    {"lootzo", "KART", "LOOTZO", 0},
    {"gale", "KART", "GALE", 0},
    {"sprayline", "KART", "SPRAYLINE", 0},
    {"flux", "KART", "FLUX", 0},
    {"ridgeclaw", "KART", "RIDGECLAW", 0},
    {"squeak", "KART", "SQUEAK", 0},
    {"pembe", "KART", "PEMBE", 0},
    {"peak", "KART", "PEAK", 0},
    {"cumbio", "KART", "CUMBIO", 0},
    {"orbitop", "KART", "ORBITOP", 0},
    {"arenafist", "KART", "ARENAFIST", 0},
    {"morbel", "KART", "MORBEL", 0},
    {"wingpod", "KART", "WINGPOD", 0},
    {"rushcab", "KART", "RUSHCAB", 0},
    {"liftbike", "KART", "LIFTBIKE", 0},
    {"forklift", "KART", "FORKLIFT", 0},
    {"plunko", "KART", "PLUNKO", 0},
    {"gizmar", "KART", "GIZMAR", 0},
    {"crowd", "KART", "CROWD", 0},
    {"avatar", "KART", "AVATAR", 0},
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
