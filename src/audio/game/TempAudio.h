#pragma once

#include <cstdint>

class XoAL1_Group;
class XoAL2_Noise;

// Starting, stopping and levelling an event's sound, and finding an event's
// noise or mix group, for the race states, the level music and the special
// moves. An event is the name hash of a sounder or sounder group; anything
// else, and a missing audio manager, is ignored.

// Routes the event to the mix group `groupHash` when there is one. With
// `restart` a playing sound starts over; without, it plays on (0). 1 when
// there is no such event.
uint32_t TempAudio_StartEvent(uint32_t eventHash, uint32_t groupHash, bool restart);
// Searches every time.
XoAL2_Noise* TempAudio_GetNoiseFromEventID(uint32_t eventHash);
// Always 1.
uint32_t TempAudio_StopEvent(uint32_t eventHash);
uint32_t TempAudio_SetVolume(uint32_t eventHash, uint16_t level);
// Searches every time.
XoAL1_Group* TempAudio_GetMixGroupFromEventID(uint32_t groupHash);
