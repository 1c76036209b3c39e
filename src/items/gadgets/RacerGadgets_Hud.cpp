// The gadget box of a racer's HUD: the picture table, the ammo counter, the
// box's messages to the HUD script, and the randomiser's spin with its end.
#include <algorithm>
#include <cstdio>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/KoCameraManager.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "items/gadgets/GadgetKinds.h"
#include "items/gadgets/RacerGadgets.h"
#include "race/HUDController.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/BaseSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/SceneManager.h"

namespace {

using namespace Gadget;
using Row = RacerGadgets::HudGadgetSetup;

// Keeps a racer's gadget box in step with what the racer holds. UpdateGadgetHUD drives it and runs
// at most one of three modes per call: the randomiser's spin, the handover from spin to gadget, or
// the special move's alternating prompt. Flags on the racer choose the mode, and the racer also
// holds the timers and current picture hashes, while the picture table is shared by all racers.
// Pictures go to the HUD controller through ShowPicture; on, off and selection messages go to the
// HUD script through PostGadgetMessage.
constexpr uint32_t kAny = 0xFFFFFFFFu;
constexpr uint32_t kNoPicture = 0;
constexpr uint32_t kHidden = 0xFFFFFFFFu; // a picture hash the box shows as nothing

// The pictures by kind and shots left, searched in order; the special-move
// rows hold a character's racer set-up instead of a count: one row for
// each racer on the disc, with the picture of its move (the avatar rails of
// Marla and the avatar racer share one).
Row s_HudGadgetSetupArray[RacerGadgets::kNumHudGadgetSetups] = {
    {kBullitSingle, kAny, 0xB1E348A3},
    {kBullit3Shot, 1, 0xB1E348A3},
    {kBullit3Shot, 2, 0x73B2B96D},
    {kBullit3Shot, 3, 0x25FF0CE5},
    {kRocketSingle, kAny, 0x51594515},
    {kRocket3Shot, 1, 0x51594515},
    {kRocket3Shot, 2, 0x44EF0CBE},
    {kRocket3Shot, 3, 0xBBA1AB9E},
    {kRocketManual, kAny, 0x8F4A2BEE},
    {kRocketDetonator, kAny, 0xA87B1C78},
    {kScreenFlipSingle, kAny, 0xF32CE319},
    {kMortarSingle, kAny, 0x2D7EED21},
    {kMortar3Shot, 1, 0x2D7EED21},
    {kMortar3Shot, 2, 0xF5831658},
    {kMortar3Shot, 3, 0xA46C1F2C},
    {kMineSingle, kAny, 0xFCE2927F},
    {kMine3Shot, 1, 0xFCE2927F},
    {kMine3Shot, 2, 0xFEDB8C25},
    {kMine3Shot, 3, 0x24D4451D},
    {kRainbowSingle, kAny, 0x773DAF21},
    {kDashSingle, kAny, 0x5FA74A7C},
    {kDash3Shot, 1, 0x5FA74A7C},
    {kDash3Shot, 2, 0x7BDE038C},
    {kDash3Shot, 3, 0x6B3A2819},
    {kDashSuper, kAny, 0x5FA74A7C},
    {kSuperHornSingle, kAny, 0x9262AF9D},
    {kShield, kAny, 0xB23C5D39},
    {kRevenge, Hash("blaze"), Hash("revenge_superform")},
    {kRevenge, Hash("marla"), Hash("revenge_rails")},
    {kRevenge, Hash("drovik"), Hash("revenge_rocketvolley")},
    {kRevenge, Hash("grumbolo"), Hash("revenge_frogleap")},
    {kRevenge, Hash("petalyn"), Hash("revenge_hammerswing")},
    {kRevenge, Hash("janken"), Hash("revenge_flyingshooter")},
    {kRevenge, Hash("lootzo"), Hash("revenge_blimpbombing")},
    {kRevenge, Hash("gale"), Hash("revenge_tornado")},
    {kRevenge, Hash("sprayline"), Hash("revenge_skatespray")},
    {kRevenge, Hash("flux"), Hash("revenge_warpthrow")},
    {kRevenge, Hash("ridgeclaw"), Hash("revenge_chargedpunch")},
    {kRevenge, Hash("squeak"), Hash("revenge_catchase")},
    {kRevenge, Hash("pembe"), Hash("revenge_eggrolling")},
    {kRevenge, Hash("peak"), Hash("revenge_raygundance")},
    {kRevenge, Hash("cumbio"), Hash("revenge_congaline")},
    {kRevenge, Hash("orbitop"), Hash("revenge_ballmode")},
    {kRevenge, Hash("arenafist"), Hash("revenge_stopdash")},
    {kRevenge, Hash("morbel"), Hash("revenge_zombiecharge")},
    {kRevenge, Hash("wingpod"), Hash("revenge_weaponselect")},
    {kRevenge, Hash("rushcab"), Hash("revenge_cabdash")},
    {kRevenge, Hash("liftbike"), Hash("revenge_forkliftvehicle")},
    {kRevenge, Hash("forklift"), Hash("revenge_forklift")},
    {kRevenge, Hash("plunko"), Hash("revenge_itemdrop")},
    {kRevenge, Hash("gizmar"), Hash("revenge_rayvolley")},
    {kRevenge, Hash("crowd"), Hash("revenge_avatarrush")},
    {kRevenge, Hash("avatar"), Hash("revenge_rails")},
    {kItemSeal, kAny, 0x7CFBFF2C},
    {kRandomiser, kAny, kHidden},
    {kShowtime, kAny, kNoPicture},
    {kFlagCarrier, kAny, kHidden},
};

// The randomiser's spin pictures, then the end marker.
constexpr uint32_t uRandomGadgetAnimList[] = {0xB1E348A3, 0x25FF0CE5, 0x51594515, 0xBBA1AB9E, 0xFCE2927F, 0x24D4451D,
                                              0x773DAF21, 0x5FA74A7C, 0x6B3A2819, 0xB23C5D39, 0xF32CE319, 0x9262AF9D,
                                              0x8F4A2BEE, 0x2D7EED21, 0xA46C1F2C, 0};
// Counts the pictures in the list above without its end marker, so it has to follow when a picture
// is added or removed.
constexpr uint32_t kSpinPictures = 15;
// The spin moves on every fourth logic step and ends on its 15th move.
constexpr uint32_t kSpinFrames = 4;
constexpr uint32_t kSpinSteps = 15;

constexpr uint32_t kSpinSoundEvent = 0x40B84B69;
constexpr uint32_t kSelectedSoundEvent = 0x67EFEB6A;
constexpr uint32_t kHudScript = Hash("hud");
constexpr uint32_t kGadgetSelected = Hash("HUD_GADGET_SELECTED");
// The control-state gates under which the spin sounds.
constexpr uint32_t kSpinSoundGates = 0x5E;

// The special move's prompt pictures, one row per controller configuration.
constexpr uint32_t g_RevengeHudButtons[5][6] = {
    {0xD985908F, 0x81F81ECA, 0x2CDE5B75, 0x002A1B08, 0x66947A84, 0xB5159930},
    {0xD985908F, 0x81F81ECA, 0x2CDE5B75, 0x002A1B08, 0x66947A84, 0xB5159930},
    {0x6D7033ED, 0xDEB93832, 0x28E382AE, 0x8402A4DA, 0x40C43B5F, 0x8984BAB1},
    {0x14BCF682, 0x49D9319F, 0x4856D328, 0, 0, 0x20C48937},
    {0xF76230F8, 0x873BA2C5, 0x8C7DC13D, 0, 0, 0xDE320D35},
};
// The prompts by the lowest set bit of the move's flags: the two pictures
// (columns of the row above) that alternate and the seconds each stays up.
struct RevengePrompt {
    // Both columns have to stay below 6, the width of a row in g_RevengeHudButtons.
    uint32_t first;
    uint32_t second;
    float seconds;
};
// The index in this table is the bit number, so the order of the entries matters: flag value 4 is
// bit 2 and takes columns 1 and 0, swapped after 1.5 seconds.
constexpr RevengePrompt kRevengePrompts[] = {{2, 0, 0.25f}, {2, 0, 0.5f}, {1, 0, 1.5f}, {3, 4, 0.25f}, {5, 0, 1.75f}};

// The HUD layouts by number of players, 1 to 4.
constexpr const char* kLayouts[] = {"HUD", "HUD_2P_SPLIT", "HUD_3P_SPLIT", "HUD_4P_SPLIT"};

// Gives null while there is no race manager, so callers test the result before they use it.
HUDController* RaceHud()
{
    return RaceManager::s_pInstance != nullptr ? RaceManager::s_pInstance->GetHudController() : nullptr;
}

// Kind 0 goes with pictures that do not stand for a held gadget, as in the spin and the prompt;
// otherwise the racer's gadget kind is passed. Without a HUD controller the picture is dropped,
// not kept for later.
void ShowPicture(Racer& racer, uint32_t picture, uint32_t kind)
{
    if (HUDController* hud = RaceHud())
        hud->SetNewGadgetTexture(static_cast<uint32_t>(racer.GetViewNumber()), picture, kind);
}

// The noise of a HUD sound event for view `view`: the event itself for
// view 0, its per-view variant after.
XoAL2_Noise* ViewNoise(uint32_t event, int32_t view)
{
    if (view <= 0)
        return XoAudioInterface::GetNoiseFromEventID(event);
    char name[32];
    // For view 1 the spin event gives the text "40B84B69:1", whose hash is the event looked up.
    // The eight upper-case digits are part of that text, so a change of format would look up other
    // events.
    std::snprintf(name, sizeof name, "%08X:%d", static_cast<unsigned>(event), static_cast<int>(view));
    return XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String(name));
}

// The spin calls this again on each move, so a noise that is already playing is left alone instead
// of starting over. A null noise is accepted and does nothing.
void StartOnce(XoAL2_Noise* noise)
{
    if (noise != nullptr && !noise->IsPlaying())
        noise->Start();
}
void StopIfPlaying(XoAL2_Noise* noise)
{
    if (noise != nullptr && noise->IsPlaying())
        noise->Stop();
}

// One step of the randomiser's spin; false once it has ended.
void Spin(Racer& racer)
{
    ++racer.m_uRandomGadgetTextureTimer;
    const ControlData* controls = racer.m_pControl != nullptr ? &racer.m_pControl->m_ControlData : nullptr;
    // Pressing fire cuts the spin short: the two assignments below make both tests that follow
    // succeed in this same call.
    if (controls != nullptr && controls->IsButtonPressed(ControlData::BUTTON_FIRE)) {
        racer.m_uRandomGadgetInitDelay = kSpinSteps;
        // Rounds the timer down to a multiple of four, for example 10 to 8, so that the frame test
        // below lets this call through. The mask fits kSpinFrames being 4 and has to change with
        // it.
        racer.m_uRandomGadgetTextureTimer &= ~3u;
    }
    if (racer.m_uRandomGadgetTextureTimer % kSpinFrames != 0)
        return;
    if (++racer.m_uRandomGadgetInitDelay >= kSpinSteps) {
        // Clearing this flag while m_bChoosingGadget stays set is what sends the next
        // UpdateGadgetHUD call to ResolveChoice. No picture is shown on this last move.
        racer.m_bRandomiserItem = false;
        racer.m_uRandomGadgetInitDelay = 1;
        return;
    }
    const int32_t view = racer.GetViewNumber();
    if (view >= 0) {
        XoAL2_Noise* spin = ViewNoise(kSpinSoundEvent, view);
        // The sound is judged again on each move, so it stops if racing ends or the control gates
        // close in mid-spin. A racer without a control object is held back by the racing test
        // alone.
        const bool sounding = RaceHandler::GetIsRacing() &&
                              (controls == nullptr || (controls->m_ControlState & kSpinSoundGates) != 0);
        if (sounding)
            StartOnce(spin);
        else
            StopIfPlaying(spin);
    }
    if (RaceHud() != nullptr) {
        // The move count is below 15 here, so the remainder equals it: count 6 shows entry 6,
        // 0x773DAF21.
        racer.m_uRandomGadgetAnimIndex = racer.m_uRandomGadgetInitDelay % kSpinPictures;
        if (uRandomGadgetAnimList[racer.m_uRandomGadgetAnimIndex] == 0)
            racer.m_uRandomGadgetAnimIndex = 0;
        ShowPicture(racer, uRandomGadgetAnimList[racer.m_uRandomGadgetAnimIndex], 0);
    }
}

uint32_t PromptFlags(const Racer& racer)
{
    return racer.m_pRevengeManager != nullptr ? racer.m_pRevengeManager->GetPromptFlags() : 0;
}

uint32_t ControllerConfig(const Racer& racer)
{
    // A configuration past the last reads as the first.
    const uint32_t config = racer.m_pControl != nullptr ? racer.m_pControl->m_ControlData.m_uiConfigID : 0;
    // With five rows, configuration 4 is kept and 5 becomes 0. The clamped value is what gets
    // stored and compared, so two configurations past the end do not count as a change.
    return config < std::size(g_RevengeHudButtons) ? config : 0;
}

// The prompt for flags `flags` on configuration `config`; flags without
// one of the prompt bits keep the pictures, no flags change nothing.
void ChoosePrompt(Racer& racer, uint32_t flags, uint32_t config)
{
    if (flags == 0)
        return;
    // The lowest set bit wins and the loop stops there. Flags 6 have bits 1 and 2 set, so entry 1
    // is taken; on configuration 0 that gives 0x2CDE5B75 and 0xD985908F, half a second each.
    for (uint32_t bit = 0; bit < std::size(kRevengePrompts); ++bit) {
        if ((flags & (1u << bit)) == 0)
            continue;
        const RevengePrompt& prompt = kRevengePrompts[bit];
        const uint32_t* row = g_RevengeHudButtons[config < std::size(g_RevengeHudButtons) ? config : 0];
        racer.m_uRevengeButtonTextures[0] = row[prompt.first];
        racer.m_uRevengeButtonTextures[1] = row[prompt.second];
        racer.m_fRevengeButtonBashTime = prompt.seconds;
        break;
    }
    // This also runs when no prompt bit was found, so the alternation then starts again from the
    // first of the old pair.
    racer.m_uRevengeButtonTextureHash = racer.m_uRevengeButtonTextures[0];
}

// One step of the special move's prompt: its two pictures alternate until
// the racer's race is complete.
void UpdatePrompt(Racer& racer)
{
    const uint32_t config = ControllerConfig(racer);
    const uint32_t flags = PromptFlags(racer);
    // The pair is chosen again only when the flags or the configuration differ from the stored
    // ones; doing it on each step would keep putting the current picture back to the first. If the
    // flags have become 0, storing them also stops UpdateGadgetHUD from coming here again.
    if (config != racer.m_uRevengeControlConfig || flags != racer.m_uRevengeButtonBashHUDFlags) {
        racer.m_uRevengeControlConfig = config;
        racer.m_uRevengeButtonBashHUDFlags = flags;
        ChoosePrompt(racer, flags, config);
    }
    const RacerInfo* info = RaceHandler::GetRacerInfo(racer.m_uRacerID);
    // The timer has to pass the limit, not just reach it. Once the race is complete, or without
    // racer info, the picture stays as it is while the timer runs on.
    if (racer.m_fRevengeButtonTimer > racer.m_fRevengeButtonBashTime && info != nullptr && !info->IsMyRaceComplete()) {
        racer.m_fRevengeButtonTimer = 0.0f;
        if (RaceHud() != nullptr) {
            const uint32_t* pictures = racer.m_uRevengeButtonTextures;
            racer.m_uRevengeButtonTextureHash =
                racer.m_uRevengeButtonTextureHash == pictures[0] ? pictures[1] : pictures[0];
            ShowPicture(racer, racer.m_uRevengeButtonTextureHash, 0);
        }
    }
    // Added after the test, so the time of this step counts from the next call on.
    racer.m_fRevengeButtonTimer += GameTime::ms_fLogicTime.v;
}

// The spin has ended: the randomiser becomes a gadget.
void ResolveChoice(Racer& racer)
{
    // Cleared first so that the handover happens once; the next update goes on to the prompt test.
    racer.m_bChoosingGadget = false;
    // The kind and count are read after this call, so the lookup below sees any change it makes to
    // them.
    RacerGadgets::UseCurrentGadget(racer, 0, false, false);
    const Row* row = RacerGadgets::FindHudGadgetSetup(racer, racer.m_uGadgetTypeHash, racer.m_iGadgetAmmoCount, false);
    // A row can exist and still have no picture, as for kShowtime; then neither the picture nor
    // the selection message nor the sound follows. The racer's choosing flag is already down by
    // now, so nothing is tried again later.
    if (row == nullptr || row->uGadgetTextureHash == kNoPicture || RaceHud() == nullptr)
        return;
    ShowPicture(racer, row->uGadgetTextureHash, racer.m_uGadgetTypeHash);
    if (RacerGadgets::HasHud(racer))
        RacerGadgets::PostGadgetMessage(racer, kGadgetSelected, false);
    const int32_t view = racer.GetViewNumber();
    // The spin noise is stopped even when racing is over, while the selection noise needs racing
    // to be on. Both are limited to views the camera manager has.
    if (view >= 0 && static_cast<uint32_t>(view) < KoCameraManager::ms_uNumViews) {
        StopIfPlaying(ViewNoise(kSpinSoundEvent, view));
        if (RaceHandler::GetIsRacing())
            StartOnce(ViewNoise(kSelectedSoundEvent, view));
    }
}

} // namespace

// True when the view number falls among the players' views: with two players, views 0 and 1 pass
// while -1 and 2 do not. The messages and the ammo counter depend on this test.
bool RacerGadgets::HasHud(Racer& racer)
{
    const int32_t view = racer.GetViewNumber();
    return view >= 0 && static_cast<uint32_t>(view) < racer.GetNumPlayers();
}

// Tells whether the table lists the kind at all, whatever its count or picture. kRandomiser and
// kShowtime therefore count as HUD gadgets although their rows show nothing.
bool RacerGadgets::IsHudGadget(uint32_t kind)
{
    return std::any_of(std::begin(s_HudGadgetSetupArray), std::end(s_HudGadgetSetupArray),
                       [kind](const Row& row) { return row.uGadgetNameHash == kind; });
}

// Finds the first row that fits the kind and count, or null. kBullit3Shot with 2 shots gives the
// row with 0x73B2B96D, while 0 or 4 shots give null because that kind has no row for any count.
// The result points into the shared table, so a later override shows through it.
const RacerGadgets::HudGadgetSetup* RacerGadgets::FindHudGadgetSetup(const Racer& racer, uint32_t kind,
                                                                        int32_t count, bool exactCount)
{
    // For the special move the count column holds a set-up hash, so the count and exactCount
    // arguments play no part. A racer without a set-up reads as 0, which is refused as a match.
    if (kind == kRevenge) {
        const uint32_t setup = racer.m_pSetupObject != nullptr ? racer.m_pSetupObject->m_uUniqueObjectNameHash : 0;
        for (const Row& row : s_HudGadgetSetupArray)
            if (setup != 0 && row.uGadgetAmmoRemainingCount == setup)
                return &row;
        return nullptr;
    }
    for (const Row& row : s_HudGadgetSetupArray) {
        if (row.uGadgetNameHash != kind)
            continue;
        const auto rowCount = static_cast<int32_t>(row.uGadgetAmmoRemainingCount);
        // kAny becomes -1 as a signed number. Such a row serves any count unless exactCount is
        // set, and even then it still matches a count of -1.
        if (rowCount == count || (!exactCount && rowCount == -1))
            return &row;
    }
    return nullptr;
}

// Gives kNoPicture both when no row fits and when the fitting row has no picture, so callers
// cannot tell the two apart.
uint32_t RacerGadgets::GetCurrentGadgetTextureHash(const Racer& racer)
{
    const Row* row = FindHudGadgetSetup(racer, racer.m_uGadgetTypeHash, racer.m_iGadgetAmmoCount, false);
    return row != nullptr ? row->uGadgetTextureHash : kNoPicture;
}

// Rewrites the first row of the kind in place, for all racers, and leaves its other rows alone:
// overriding kMine3Shot touches the row for one shot. If the set-up carries another kind, the row
// is found under that kind from then on. An unknown kind changes nothing.
void RacerGadgets::OverrideHudGadgetSetup(uint32_t kind, const HudGadgetSetup& setup)
{
    for (Row& row : s_HudGadgetSetupArray) {
        if (row.uGadgetNameHash != kind)
            continue;
        row.uGadgetNameHash = setup.uGadgetNameHash;
        row.uGadgetTextureHash = setup.uGadgetTextureHash;
        // The flag carrier's row serves any count.
        row.uGadgetAmmoRemainingCount = setup.uGadgetNameHash == kFlagCarrier ? kAny : setup.uGadgetAmmoRemainingCount;
        return;
    }
}

// The order of the tests matters: choosing a gadget comes before the prompt, so a prompt waits
// until the choice is resolved. The end of the spin and the handover fall in two successive calls.
void RacerGadgets::UpdateGadgetHUD(Racer& racer)
{
    if (racer.m_bChoosingGadget && racer.m_bRandomiserItem)
        Spin(racer);
    else if (racer.m_bChoosingGadget)
        ResolveChoice(racer);
    else if (racer.m_uRevengeButtonBashHUDFlags != 0)
        UpdatePrompt(racer);
}

void RacerGadgets::ShowGadgetHUD(Racer& racer, bool show, bool instant)
{
    if (RacerGadgets::HasHud(racer))
        PostGadgetMessage(racer, Hash(show ? "HUD_GADGET_ON" : "HUD_GADGET_OFF"), instant);
}

void RacerGadgets::UpdateAmmoCounter(Racer& racer, int32_t from, int32_t to)
{
    // Both counts are clamped before they are compared, so a change that lies wholly outside the
    // range is no change: from -1 to 0 becomes 0 to 0 and leaves the text alone.
    from = std::clamp(from, 0, kMaxAmmo);
    to = std::clamp(to, 0, kMaxAmmo);
    const uint32_t players = racer.GetNumPlayers();
    if (from == to || players < 1 || players > std::size(kLayouts) || !RacerGadgets::HasHud(racer))
        return;
    char name[256];
    // The layout depends on the number of players, so with two players the text object is
    // HUD_2P_SPLIT\AMMO_COUNTER_TXT. Its hash has to match the name used in the layout.
    std::snprintf(name, sizeof name, "%s\\AMMO_COUNTER_TXT", kLayouts[players - 1]);
    // The text generator belongs to the racer and not to this call, so the address handed to the
    // scene manager stays good after the return.
    racer.m_ammoStrGen.SetString("x%i", static_cast<int>(to));
    const uint32_t object = Hash(name);
    if (g_object_manager.GetTextObject(object) != nullptr)
        g_scene_manager.ChangeTextObjectString(object, &racer.m_ammoStrGen);
}

void RacerGadgets::SetGadgetPicture(Racer& racer)
{
    const uint32_t picture = GetCurrentGadgetTextureHash(racer);
    // Without a picture the box keeps what it shows. kHidden is not 0, so it passes this test and
    // is sent, which is how a gadget blanks the box.
    if (picture != kNoPicture)
        ShowPicture(racer, picture, racer.m_uGadgetTypeHash);
}

// Posts the message with an array of three values: racer id, view number and the flag. The
// receiver gets them by position, so the order is part of the message.
void RacerGadgets::PostGadgetMessage(Racer& racer, uint32_t message, bool flag)
{
    VrnScriptVM::VMValue array;
    // The view is tested first, so no array is made for a racer without one. If the array cannot
    // be made, the message is dropped.
    if (!RacerGadgets::HasHud(racer) || !VrnScriptVMArrayTypeHandler::CreateArray(&array, 3))
        return;
    VrnScriptVM::VMValue id, view, value;
    id = static_cast<int>(racer.m_uRacerID);
    view = static_cast<int>(racer.GetViewNumber());
    value = flag;
    VrnScriptVMArrayTypeHandler::Set(array, 0, id);
    VrnScriptVMArrayTypeHandler::Set(array, 1, view);
    VrnScriptVMArrayTypeHandler::Set(array, 2, value);
    FEMessagePort::Post(0, kHudScript, message, array);
}

// Stores the configuration and flags before choosing the pictures, so the next UpdatePrompt sees
// no change and does not choose again. The timer is not touched here; ClearRevengeButtonBashHUD is
// what puts it back to 0.
void RacerGadgets::ShowRevengeButtonBashHUD(Racer& racer)
{
    racer.m_uRevengeControlConfig = ControllerConfig(racer);
    racer.m_uRevengeButtonBashHUDFlags = PromptFlags(racer);
    ChoosePrompt(racer, racer.m_uRevengeButtonBashHUDFlags, racer.m_uRevengeControlConfig);
    ShowPicture(racer, racer.m_uRevengeButtonTextureHash, 0);
    PostGadgetMessage(racer, Hash("HUD_GADGET_ON"), false);
}

void RacerGadgets::ClearRevengeButtonBashHUD(Racer& racer, bool hide)
{
    // The flags are read before they are cleared below, so the off message goes out only if a
    // prompt was up. With hide false the prompt ends but the box stays on.
    if (racer.m_uRevengeButtonBashHUDFlags != 0 && hide && RacerGadgets::HasHud(racer))
        PostGadgetMessage(racer, Hash("HUD_GADGET_OFF"), false);
    // Zero flags are what keeps UpdateGadgetHUD out of UpdatePrompt, so this line alone ends the
    // alternation; the others leave a clean start for the next prompt.
    racer.m_uRevengeButtonBashHUDFlags = 0;
    racer.m_fRevengeButtonTimer = 0.0f;
    racer.m_fRevengeButtonBashTime = 0.0f;
    racer.m_uRevengeButtonTextureHash = 0;
    racer.m_uRevengeButtonTextures[0] = racer.m_uRevengeButtonTextures[1] = 0;
    racer.m_uRevengeControlConfig = 0;
}
