#pragma once

#include <cstdint>

class Racer;

// Who a racer's rival is: the name hash its set-up gives (0 for none).
class RivalManager {
public:
    // Of the race manager's racer `id`; 0 when there is none or it has no
    // set-up.
    static uint32_t hGetRivalForRacerId(uint32_t id);
    static uint32_t hGetRivalForRacer(const Racer* racer);
    // Of the racer set-up whose name hashes to `setupHash`; 0 when none is
    // registered.
    static uint32_t hGetRival(uint32_t setupHash);
};
