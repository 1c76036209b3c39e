/*
 * Packs mission requests into script values and sends them to the front end's "hud" script. Most
 * are posted as messages through PostToHud, while StartHudElement calls a script function
 * directly. Words builds the argument arrays and gives a null value when the heap has no room,
 * which both routes take as the sign to send nothing. Requests about a HUD element are dropped
 * first if the racer has no view.
 */
#include "progress/missions/MissionHud.h"

#include <initializer_list>

#include "camera/BKTCameraManager.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "race/manager/RaceManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

constexpr uint32_t kHud = Hash("hud");

// An array of unsigned words, then the ints; null when the script heap is
// full.
VMValue Words(std::initializer_list<uint32_t> words, std::initializer_list<int> ints = {})
{
    VMValue array;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&array, static_cast<int>(words.size() + ints.size())))
        return VMValue();
    // One index runs through both loops, so the ints follow the words: four words and one flag put
    // the flag in place 4.
    int i = 0;
    for (uint32_t word : words) {
        VMValue value;
        value = static_cast<unsigned int>(word);
        VrnScriptVMArrayTypeHandler::Set(array, i++, value);
    }
    for (int n : ints) {
        VMValue value;
        value = n;
        VrnScriptVMArrayTypeHandler::Set(array, i++, value);
    }
    return array;
}

void PostToHud(uint32_t message, const VMValue& value)
{
    if (value.m_type != SCVT_NULL)
        FEMessagePort::Post(0, kHud, message, value);
}

// Without a race no racer has a view, so element requests made then are dropped.
bool HasView(uint32_t racer)
{
    const RaceManager* race = RaceManager::s_pInstance;
    return race != nullptr &&
           BKTCameraManager::GetViewNumberFromRacer(race->GetRacer(racer)) != BKTCameraManager::kNoView;
}

} // namespace

void RequestMissionInstruction(uint32_t racer, uint32_t textHash, uint32_t duration, uint32_t otherRacer, bool flag)
{
    // Sent whether or not the racer has a view; the racer's slot travels in the third place.
    PostToHud(Hash("HUD_MISSION_INSTRUCTION"), Words({textHash, duration, racer, otherRacer}, {flag ? 1 : 0}));
}

void StartHudElement(uint32_t elementHash, uint32_t racer, bool flag)
{
    if (!HasView(racer))
        return;
    // This route bypasses PostToHud, so it has to test for the null value itself.
    const VMValue arguments = Words({elementHash, racer}, {flag ? 1 : 0});
    if (arguments.m_type != SCVT_NULL)
        FEMessagePort::Call(kHud, Hash("OnRequestHudElement"), arguments);
}

void RequestScoreObjectType(bool flag)
{
    VMValue value;
    value = flag ? 1 : 0;
    // The flag goes as a bare 1 or 0, not inside an array.
    PostToHud(Hash("REQUEST_SCORE_OBJECT_TYPE"), value);
}

void HudElementEnable(uint32_t elementHash, uint32_t racer)
{
    if (HasView(racer))
        PostToHud(Hash("HUD_ELEMENT_ENABLE"), Words({elementHash, racer}));
}

void HudElementDisable(uint32_t elementHash, uint32_t racer)
{
    if (HasView(racer))
        PostToHud(Hash("HUD_ELEMENT_DISABLE"), Words({elementHash, racer}));
}

void ShowScoreObject(uint32_t scoreType)
{
    // Four places; the script reads the first.
    VMValue array;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&array, 4))
        return;
    VMValue type;
    type = static_cast<int>(scoreType);
    VrnScriptVMArrayTypeHandler::Set(array, 0, type);
    PostToHud(Hash("HUD_SHOW_SCORE_OBJECT"), array);
}
