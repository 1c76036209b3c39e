/*
 * Connects the script VM's HUD calls to the race's HUD controller, the mission and the scene
 * manager. Natives read their arguments from `args`, look up their target during the call, since
 * there may be none, and leave any answer in `args->result`. Display texts are built in stack
 * buffers by the HudTexts functions and become script strings in SetResultText. InstallHudNatives
 * registers the table and also hands the racers' control a hook object that plays the wrong-way
 * animation on the right view.
 */
#include "scripthost/natives/hud/VMHud.h"

#include "camera/KoCameraManager.h"
#include "control/ControlHudHooks.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/gx/GX.h"
#include "progress/SaveData.h"
#include "progress/missions/Mission.h"
#include "race/HUDController.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/natives/hud/HudAppHooks.h"
#include "scripthost/natives/hud/HudTexts.h"
#include "scripthost/natives/race/RaceNativeRacers.h"
#include "scripthost/natives/race/RaceTimeSplit.h"
#include "scripthost/natives/hud/VMHudMarkers.h"
#include "ui/scenes/SceneManager.h"

namespace VM {

namespace {

// Wide enough that no time text is cut: even at one logic frame a second, the largest count gives
// 1193046 hours, 13 characters with minutes and seconds.
constexpr int kTimeTextSize = 32;
// Larger than the stored name because a two-character mark such as %d can grow to a ten-digit
// index.
constexpr int kNameTextSize = 2 * RacerSetup::kNameLength;
constexpr int kScreenInfoSize = 5;
constexpr uint32_t kScoreFillLevels = 16;

// Set by the scripts as the finishing pips animate; nothing reads them.
bool g_FinishedOnAnim = false;
bool g_FinishedOffAnim = false;

// Null without a race manager or without a controller on it, so callers must test the result
// before using it.
HUDController* Hud()
{
    const RaceManager* manager = Race();
    return manager != nullptr ? manager->GetHudController() : nullptr;
}

void SetResultText(Args* args, const char* text)
{
    VrnScriptVM::VMValue value;
    value = VrnScriptVM::CreateRefString(text);
    args->result = value;
}

void SetFinishedPipOnAnim(ScriptVM*, Args* args) { g_FinishedOnAnim = Arg<int32_t>(args, 0) != 0; }
void SetFinishedPipOffAnim(ScriptVM*, Args* args) { g_FinishedOffAnim = Arg<int32_t>(args, 0) != 0; }
void GetPipRevengeBar(ScriptVM*, Args* args) { args->result = 0.0f; }
// The minimap is drawn by the race itself.
void MinimapDrawnByRace(ScriptVM*, Args*) {}

// The result is set before the lookups, so the script gets 0 whatever exists. A missing controller
// does not stop the mission's own set-up.
void InitaliseMissionHUD(ScriptVM*, Args* args)
{
    args->result = 0;
    if (HUDController* hud = Hud())
        hud->InitaliseHUD();
    if (Mission* mission = Mission::Get())
        mission->InitMissionHUD();
}

void ConvertTimeToString(ScriptVM*, Args* args)
{
    char text[kTimeTextSize];
    HudTimeToString(Arg<uint32_t>(args, 0), text, sizeof text);
    SetResultText(args, text);
}

void ConvertTimeToHMSString(ScriptVM*, Args* args)
{
    char text[kTimeTextSize];
    HudTimeToHMSString(Arg<uint32_t>(args, 0), text, sizeof text);
    SetResultText(args, text);
}

void ConvertLapTimeToString(ScriptVM*, Args* args)
{
    char text[kTimeTextSize];
    HudLapTimeToString(Arg<uint32_t>(args, 0), text, sizeof text);
    SetResultText(args, text);
}

// The print width is fixed per binding and decides what a position means. For 42, width 5 prints
// 00042 and position 3 gives "4", while width 3 prints 042 and position 1 gives it. The digit goes
// back as a one-character string, not as a number.
template <int Digits>
void DigitOf(ScriptVM*, Args* args)
{
    const char text[2] = {HudDigit(Arg<int32_t>(args, 0), Arg<int32_t>(args, 1), Digits), '\0'};
    SetResultText(args, text);
}

// Without a controller `args->result` stays as it came in; it is not preset to 0 here.
void GetPlayerHUDScore(ScriptVM*, Args* args)
{
    if (const HUDController* hud = Hud())
        args->result = static_cast<unsigned int>(hud->GetCurrentDisplayScore(Arg<uint32_t>(args, 0)));
}

void InitaliseHUDScores(ScriptVM*, Args*)
{
    if (HUDController* hud = Hud())
        hud->InitaliseHUDScores();
}

void UpdateHUDScores(ScriptVM*, Args*)
{
    if (HUDController* hud = Hud())
        hud->UpdateHUDScores();
}

// Whole seconds, rounded up.
void GetMissionTimeRemaining(ScriptVM*, Args* args)
{
    HUDController* hud = Hud();
    if (hud == nullptr)
        return;
    const uint32_t frames = hud->GetMissionTimeRemaining();
    const uint32_t rate = LogicRate();
    // At a rate of 60, 120 frames give 2 and 121 give 3, so 0 appears only when no frame is left.
    // Testing the remainder, rather than adding rate - 1 before the division, cannot overflow on a
    // very large count.
    args->result = static_cast<int>(frames / rate + (frames % rate != 0 ? 1 : 0));
}

void UpdateMissionHUD(ScriptVM*, Args* args)
{
    args->result = 0;
    if (HUDController* hud = Hud())
        hud->UpdateHUD();
}

// The display name is text, never a format: only the racer index is put in.
void GetCharacterNameFromRacerId(ScriptVM*, Args* args)
{
    const uint32_t index = Arg<uint32_t>(args, 0);
    const Racer* racer = RacerById(index);
    const RacerSetup* setup = racer != nullptr ? racer->GetRacerSetup() : nullptr;
    if (setup == nullptr)
        return;
    char name[kNameTextSize];
    // Racer 3 named "CPU %d" comes out as "CPU 3". The array's size bounds the read, so a name
    // that fills it without a terminator is not read past its end.
    HudRacerName(setup->m_sDisplayName, sizeof setup->m_sDisplayName, index, name, sizeof name);
    SetResultText(args, name);
}

void SetRaceUnderway(ScriptVM*, Args* args)
{
    if (HUDController* hud = Hud())
        hud->m_bRaceUnderway = Arg<int32_t>(args, 0) != 0;
}

void ResetTimeWarning(ScriptVM*, Args*)
{
    if (HUDController* hud = Hud())
        hud->ResetTimeWarning(false, 0);
}

// Where racer (argument 0) stands on the tool of the scene named by
// argument 2, in view (argument 1): x, y, size, behind the camera, off the
// camera, into an array of at least five. Without the scene or the racer:
// behind and off the camera.
void GetRacerScreenPositionAndSize(ScriptVM*, Args* args)
{
    // The type is tested before the size, as GetSize needs an array. If either test fails the
    // script's array is left untouched.
    if (ArgType(args, 3) != SCVT_SARRAY)
        return;
    const VrnScriptVM::VMValue array = ArgValue(args, 3);
    if (VrnScriptVMArrayTypeHandler::GetSize(array) < kScreenInfoSize)
        return;
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    bool behind = true;
    bool off = true;
    const CSceneEntry* scene = g_scene_manager.GetScene(Arg<uint32_t>(args, 2));
    if (Racer* racer = RacerById(Arg<uint32_t>(args, 0)); racer != nullptr && scene != nullptr)
        racer->GetToolPositionAndSize(scene, Arg<uint32_t>(args, 1), x, y, size, behind, off);
    // Past the size check all five elements are written on every path, so values from an earlier
    // call do not survive a missing racer or scene.
    SetElement(array, 0, x);
    SetElement(array, 1, y);
    SetElement(array, 2, size);
    SetElement(array, 3, behind ? 1 : 0);
    SetElement(array, 4, off ? 1 : 0);
}

// Racer 0's stars and a fill level 0 to 15 towards the next grade.
void GetMissionScoreForScoreObject(ScriptVM*, Args* args)
{
    const Mission* mission = Mission::Get();
    VrnScriptVM::VMValue score;
    // The mission is tested first, so no array is created when there is nothing to put in it.
    if (mission == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&score, 2))
        return;
    const uint32_t rank = mission->eGetCurrentRank(0);
    // Stars count down from the rank value: RANK_E gives 0 and the value just below it gives 1. A
    // rank of RANK_MAX or more is taken as RANK_E, which keeps an out-of-range value from wrapping
    // the unsigned subtraction.
    const uint32_t stars = RANK_E - (rank < RANK_MAX ? rank : RANK_E);
    uint32_t fill = FloatToU32(static_cast<float>(kScoreFillLevels) * mission->fGetScoreRankDivide(RacerById(0)));
    // A fraction of 0.5 gives level 8; a full 1.0 gives 16, one past the last level, and is cut to
    // 15.
    if (fill >= kScoreFillLevels)
        fill = kScoreFillLevels - 1;
    SetElement(score, 0, static_cast<unsigned int>(stars));
    SetElement(score, 1, static_cast<unsigned int>(fill));
    args->result = score;
}

// Several logic updates may run for one render, and the bar is moved only in the last of them.
// With that hook unset every update counts as the last.
void UpdateHudProgressBar(ScriptVM*, Args* args)
{
    args->result = 0;
    HUDController* hud = Hud();
    // The bar is placed for the picture alone.
    if (hud != nullptr && HudIsLastUpdateBeforeRender() && GXDrawsRead())
        hud->UpdateProgressBar();
}

void InitaliseHudProgressBar(ScriptVM*, Args* args)
{
    args->result = 0;
    if (HUDController* hud = Hud())
        hud->InitaliseProgressBar();
}

// The mission is told before the race manager, and either may be absent without stopping the
// other.
void StartMissionHud(ScriptVM*, Args* args)
{
    args->result = 0;
    if (Mission* mission = Mission::Get())
        mission->OnStartHud();
    if (RaceManager* manager = Race())
        manager->OnStartHud();
}

void TranslateTutorialString(ScriptVM*, Args* args)
{
    const char* text = Arg<const char*>(args, 0);
    if (text == nullptr)
        return;
    const int32_t pad = HudMasterController();
    // With no master pad the config is not asked for, since -1 cast to unsigned would be a huge
    // pad index. Role tokens then show nothing, while a button named outright, such as "{#A}",
    // still gets its picture.
    const int32_t scheme = pad >= 0 ? SaveData::GetControllerConfig(static_cast<uint32_t>(pad)) : kNoPadScheme;
    char translated[kTutorialTextSize];
    TranslateTutorialText(text, scheme, translated);
    SetResultText(args, translated);
}

// The names are what the scripts call by, so they keep their spelling. Two of them share the digit
// routine at widths 5 and 3, and both minimap names lead to one empty function.
constexpr NativeBinding kHudNatives[] = {
    {"SetFinishedPipOnAnim", SetFinishedPipOnAnim},
    {"SetFinishedPipOffAnim", SetFinishedPipOffAnim},
    {"GetPipRevengeBar", GetPipRevengeBar},
    {"UpdateHudMinimap", MinimapDrawnByRace},
    {"InitaliseHudMinimap", MinimapDrawnByRace},
    {"InitaliseMissionHUD", InitaliseMissionHUD},
    {"ConvertTimeToString", ConvertTimeToString},
    {"ConvertTimeToHMSString", ConvertTimeToHMSString},
    {"ConvertLapTimeToString", ConvertLapTimeToString},
    {"GetCharacterFromInt", DigitOf<5>},
    {"GetPlayerHUDScore", GetPlayerHUDScore},
    {"InitaliseHUDScores", InitaliseHUDScores},
    {"UpdateHUDScores", UpdateHUDScores},
    {"GetMissionTimeRemaining", GetMissionTimeRemaining},
    {"GetSecondsRemaining", DigitOf<3>},
    {"UpdateMissionHUD", UpdateMissionHUD},
    {"GetCharacterNameFromRacerId", GetCharacterNameFromRacerId},
    {"SetRaceUnderway", SetRaceUnderway},
    {"ResetTimeWarning", ResetTimeWarning},
    {"GetRacerScreenPositionAndSize", GetRacerScreenPositionAndSize},
    {"GetMissionScoreForScoreObject", GetMissionScoreForScoreObject},
    {"UpdateHudProgressBar", UpdateHudProgressBar},
    {"InitaliseHudProgressBar", InitaliseHudProgressBar},
    {"StartMissionHud", StartMissionHud},
    {"TranslateTutorialString", TranslateTutorialString},
};

} // namespace

// The wrong-way message of a local racer's view: which object depends on
// how many views there are and which of them shows the racer.
class HudWrongWay final : public ControlHudHooks {
public:
    // Showing and hiding play the same object and differ only in the pair of labels the animation
    // runs between.
    void DisplayWrongWayMessage(Racer* racer) override { Play(racer, Hash("ANIM_ON_START"), Hash("ANIM_ON_END")); }
    void HideWrongWayMessage(Racer* racer) override { Play(racer, Hash("ANIM_OFF_START"), Hash("ANIM_OFF_END")); }

private:
    static void Play(const Racer* racer, uint32_t start, uint32_t end)
    {
        // At 0 this skips hiding as well as showing, so an object already on screen is not
        // animated off from here.
        if (g_GameSettings.Get(Hash("ShowWrongWay")).m_data.valu == 0)
            return;
        const char* object = WrongWayObject(racer);
        if (object != nullptr)
            g_scene_manager.PlayObjectAnimByHash(Hash(object), start, end, LINEAR_PLAYBACK, true);
    }

    // The view of `racer` among the first `views` views; -1 for none.
    static int ViewOf(const Racer* racer, uint32_t views)
    {
        // Only the views in use are searched, so a local racer beyond them gets -1 and no message.
        for (uint32_t view = 0; view < views; ++view)
            if (RaceManager::GetLocalRacer(view) == racer)
                return static_cast<int>(view);
        return -1;
    }

    static const char* WrongWayObject(const Racer* racer)
    {
        static constexpr const char* kTwoViews[] = {"HUD_2P_SPLIT\\WRONG_WAY", "HUD_2P_SPLIT\\WRONG_WAY_2P"};
        static constexpr const char* kFourViews[] = {"HUD_4P_SPLIT\\WRONG_WAY_1P", "HUD_4P_SPLIT\\WRONG_WAY_2P",
                                                     "HUD_4P_SPLIT\\WRONG_WAY_3P", "HUD_4P_SPLIT\\WRONG_WAY_4P"};
        const uint32_t views = KoCameraManager::ms_uNumViews;
        // A single view uses its one object without checking that the racer is the one it follows.
        if (views == 1)
            return "HUD\\WRONG_WAY";
        // The range test comes before the search so that the result always fits the tables below;
        // 0 views, or more than four, give no object.
        const int view = views >= 2 && views <= 4 ? ViewOf(racer, views) : -1;
        if (view < 0)
            return nullptr;
        // Three views share the four-view layout: view 2 of 3 gives the "_3P" object.
        return views == 2 ? kTwoViews[view] : kFourViews[view];
    }
};

} // namespace VM

void InstallHudNatives()
{
    // Static because its address is handed to the hooks and must stay valid after this function
    // returns.
    static VM::HudWrongWay s_wrongWay;
    InstallNativeFunctions(VM::kHudNatives);
    InstallHudMarkerNatives();
    ControlHudHooks::Set(&s_wrongWay);
}
