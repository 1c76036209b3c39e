/*
 * Turns a choice in a debug menu into a gadget in a racer's slot. The table of entries is built at
 * compile time, and each entry's callback is a template instance that passes its own kind and
 * target on to Give. Give chooses the racers, GiveTo empties and refills the slot of those under
 * local control, and Give then closes the menu and lifts the pause.
 */
#include "items/gadgets/DebugGadgets.h"

#include "framework/GameTime.h"
#include "items/gadgets/GadgetKinds.h"
#include "items/gadgets/RacerGadgets.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/services/RacerToolServices.h"

namespace {

using namespace Gadget;

// Takes null as well, so Give can pass on what the racer lookups return without testing it first.
void GiveTo(Racer* racer, uint32_t kind)
{
    // Another console's racer is that console's to change.
    if (racer == nullptr || !racer->IsLocalControl())
        return;
    // The slot is cleared before the award so that the new gadget does not meet one still held.
    RacerGadgets::ClearGadgets(*racer);
    RacerGadgets::AddGadgets(*racer, kind, 0, RacerGadgets::kReuseAfterAward, true);
}

// The menu's callback has no usable argument, so the kind and the target are template arguments:
// each pair gets a plain function whose address fits Entry::callback.
template <uint32_t Kind, bool FirstLocalPlayerOnly>
void Add(void*)
{
    DebugGadgets::Give(Kind, FirstLocalPlayerOnly);
}

// Kind and flag go in twice, as template arguments and as plain fields, so what an entry shows and
// what its callback does cannot drift apart.
#define KART_DEBUG_GADGET(label, name, kind, first) {label, #name, &Add<kind, first>, kind, first}
constexpr DebugGadgets::Entry kEntries[] = {
    KART_DEBUG_GADGET("Add Single Bullit", Debug_AddBullit_Single, kBullitSingle, false),
    KART_DEBUG_GADGET("Add 3-Shot Bullit", Debug_AddBullit_3_Shot, kBullit3Shot, false),
    KART_DEBUG_GADGET("Add Single Rocket", Debug_AddRocket_Single, kRocketSingle, false),
    KART_DEBUG_GADGET("Add 3-Shot Rocket", Debug_AddRocket_3_Shot, kRocket3Shot, false),
    KART_DEBUG_GADGET("Add Manual Rocket", Debug_AddRocket_Manual, kRocketManual, false),
    KART_DEBUG_GADGET("Add Screen Flip", Debug_AddScreen_Flip_Single, kScreenFlipSingle, false),
    KART_DEBUG_GADGET("Add Single Mortar", Debug_AddMortar_Single, kMortarSingle, false),
    KART_DEBUG_GADGET("Add 3-Shot Mortar", Debug_AddMortar_3_Shot, kMortar3Shot, false),
    KART_DEBUG_GADGET("Add Single Mine", Debug_AddMine_Single, kMineSingle, false),
    KART_DEBUG_GADGET("Add 3-Shot Mine", Debug_AddMine_3_Shot, kMine3Shot, false),
    KART_DEBUG_GADGET("Add Rainbow", Debug_AddRainbow_Single, kRainbowSingle, false),
    KART_DEBUG_GADGET("Add Single Dash", Debug_AddDash_Single, kDashSingle, false),
    KART_DEBUG_GADGET("Add 3-Shot Dash", Debug_AddDash_3_Shot, kDash3Shot, false),
    KART_DEBUG_GADGET("Add Super Dash", Debug_AddDash_Super, kDashSuper, false),
    KART_DEBUG_GADGET("Add Super Horn", Debug_AddSuper_Horn_Single, kSuperHornSingle, false),
    KART_DEBUG_GADGET("Add Shield", Debug_AddShield, kShield, false),
    KART_DEBUG_GADGET("Add Revenge", Debug_AddRevengeToPlayer1, kRevenge, true),
    KART_DEBUG_GADGET("Add Randomiser", Debug_AddRandomiser, kRandomiser, true),
};
#undef KART_DEBUG_GADGET

} // namespace

std::span<const DebugGadgets::Entry> DebugGadgets::Entries() { return kEntries; }

void DebugGadgets::Give(uint32_t kind, bool firstLocalPlayerOnly)
{
    // Without a race nobody receives anything, but the menu still closes and the game still
    // resumes below.
    if (RaceManager* race = RaceManager::s_pInstance) {
        if (firstLocalPlayerOnly)
            GiveTo(RaceManager::GetLocalRacer(0), kind);
        else
            for (uint32_t id = 0; id < race->GetNumActiveRacers(); ++id)
                GiveTo(race->GetRacer(id), kind);
    }
    RacerToolServices::Get().ShowDebugMenu(false);
    // Both flags are cleared, since either a pause or frame stepping may have been on when the
    // menu was used.
    GameTime::ms_bPausedUpdate = false;
    GameTime::ms_bFrameSteppingMode = false;
}
