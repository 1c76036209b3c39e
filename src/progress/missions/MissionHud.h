#pragma once

#include <cstdint>

// The mission's requests to the front-end "hud" script. Racer arguments are
// racer slot indices; hashes are name hashes. A full post box drops a
// message.

// "HUD_MISSION_INSTRUCTION": [textHash, duration, racer, otherRacer] and
// the flag. Callers pass a duration of 120 and otherRacer -1 for none.
void RequestMissionInstruction(uint32_t racer, uint32_t textHash, uint32_t duration, uint32_t otherRacer, bool flag);
// Calls the script's "OnRequestHudElement" with [element, racer, flag],
// only when the racer is shown in a view.
void StartHudElement(uint32_t elementHash, uint32_t racer, bool flag);
// "REQUEST_SCORE_OBJECT_TYPE" with the flag.
void RequestScoreObjectType(bool flag);
// "HUD_ELEMENT_ENABLE" / "HUD_ELEMENT_DISABLE" with [element, racer], only
// when the racer is shown in a view.
void HudElementEnable(uint32_t elementHash, uint32_t racer);
void HudElementDisable(uint32_t elementHash, uint32_t racer);
// "HUD_SHOW_SCORE_OBJECT": an array of four, the score type first.
void ShowScoreObject(uint32_t scoreType);
