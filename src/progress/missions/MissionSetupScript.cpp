/*
 * Passes a rule on to the script of the current game set-up, looking the function up by its name's
 * hash and tagging the pointer with the mission-rule handle type.
 */
#include "progress/missions/MissionSetupScript.h"

#include "foundation/VornHash.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSheet.h"
#include "resources/setup/GameSetup.h"
#include "scripthost/core/ScriptHandleTypes.h"

void CallGameSetupRuleFunction(const char* function, MissionRule* rule)
{
    GameSetup* game = MissionSheet::CurrentGameSetup();
    if (game == nullptr || rule == nullptr)
        return;
    game->CallScriptFunction(Hash(function), rule, VM::gMissionRulePointerType.type);
}
