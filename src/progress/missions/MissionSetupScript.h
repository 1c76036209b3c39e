#pragma once

class MissionRule;

// Hands `rule` to the mission's game set-up: calls the set-up's script
// function `function` ("DriftToScorePredicate", "TimeTakenPredicate" ...)
// with the rule as a mission-rule handle, so the set-up's script may
// adjust it. The answer is dropped; nothing happens without a current game
// set-up or when its script lacks the function.
void CallGameSetupRuleFunction(const char* function, MissionRule* rule);
