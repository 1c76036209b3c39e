#pragma once

#include <cstdint>

class Racer;

// Posts `key` to the "hud" front-end script with the racer's id.
void PostRacerHudMessage(const char* key, const Racer* racer);
// The racer's chase camera holds its view (0) or follows again (-1); a
// racer without a chase camera is left alone.
void SetChaseCameraFreeze(const Racer* racer, int32_t freeze);
