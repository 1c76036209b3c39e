// What the mission offers the rule kinds, the race states and the natives:
// finishing and parking racers, the plugins' HUD and developer text, the
// puzzle arches' values, the intro cycler, the mission sheet's answers and
// the sounds.
#include "progress/missions/Mission.h"

#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "engine/debug/KoDebugPrint.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "framework/StateID.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionPlugin.h"
#include "progress/missions/MissionSheet.h"
#include "progress/missions/party/MemoryGamePlugin.h"
#include "progress/missions/party/Rule_MemoryGame.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "resources/formats/ExcelData.h"
#include "track/circuit/Circuit.h"

namespace {

// Seconds each rule's instruction stays in the intro.
constexpr float kInstructionSeconds = 4.5f;

// A mission sound's audio event and how FetchSounds treats it. The twoD mark is applied there
// alone, so it has no effect on a row that is not fetched at init.
struct NoiseRow {
    uint32_t event;
    bool fetchedAtInit; // the others only when a kind asks
    bool twoD;          // played flat, wherever the listener is
};
// In MissionNoise's order.
constexpr NoiseRow kNoises[] = {
    {0xABDC7464u, true, false},  // Ring
    {0x25E4008Bu, true, false},  // Fruit
    {0xECBA6FB9u, true, false},  // Aerosol
    {0xBDD92918u, true, false},  // Coin
    {0x3C5A366Au, true, false},  // Bananas
    {0x9288AEA1u, true, false},  // Note
    {0x5BDD0B5Fu, true, false},  // GatePass
    {0xAEECB0C9u, true, false},  // GateMiss
    {0x6C38856Eu, true, true},   // Elimination
    {0xB3A7D6F0u, true, false},  // Stamina
    {0xE0C67EADu, true, true},   // FlagRespawned
    {0x765F98C9u, true, true},   // FlagCaptured
    {0x05BB34A4u, true, true},   // FlagStolen
    {0xD7C55EA0u, true, true},   // FlagDelivered
    {0xB97E0AE6u, true, true},   // FluxGemCaptured
    {0x46A1D4C3u, true, true},   // ScoreTicker
    {0x034CD793u, false, false}, // ZoneTaken
    {0x8004BEB0u, false, false}, // ZoneMoved
};
// The table is indexed by the enum's value. This catches a missing or extra row, but not two rows
// in the wrong order.
static_assert(sizeof kNoises / sizeof kNoises[0] == static_cast<size_t>(MissionNoise::Count));

// The mission column's string `row` ("" when it lacks it), or "NONE"
// without sheet or column.
const char* SheetString(const char* row)
{
    const Column* column = MissionSheet::MissionColumn("MissionParams");
    return column != nullptr ? column->GetString(row, "") : "NONE";
}

// Parking, resuming and restarting are requests to the racer's control object; a racer without one
// gets no message.
void SendToControl(Racer& racer, MsgID message)
{
    if (racer.m_pControl != nullptr)
        MessageManager::Send(message, nullptr, racer.m_pControl, 0, 0);
}

} // namespace

// Shared by all the finishes the mission gives out. The time is stored first, so it is already in
// the racer's info when AddFinisher runs.
void Mission::EnterFinisher(const Racer& racer, eFinishReason reason)
{
    if (RacerInfo* info = RaceHandler::GetRacerInfo(racer.m_uRacerID))
        info->m_uTotalTimeForCompletedLaps = RaceHandler::GetRaceTimeSinceStart() * kRaceTimeScale;
    RaceHandler::AddFinisher(static_cast<uint8_t>(racer.m_uRacerID), reason);
}

// True only when this call entered the racer as a finisher. A network race, a null racer or one
// already finished gives false and changes nothing.
bool Mission::bRacerFinishedMission(Racer* racer)
{
    if (racer == nullptr || RaceHandler::GetGameType() == kGameType_NetworkRace || RaceHandler::GetIsFinished(racer))
        return false;
    EnterFinisher(*racer, eFinish_Complete);
    return true;
}

bool Mission::bEliminateCarFromMission(Racer* racer)
{
    if (racer == nullptr || RaceHandler::GetGameType() == kGameType_NetworkRace || RaceHandler::GetIsFinished(racer))
        return false;
    EnterFinisher(*racer, eFinish_Eliminated);
    // Unlike a completed finish, an elimination is remembered here as the latest one.
    lpLastEliminated = racer;
    return true;
}

// False for a racer already parked, so a caller can tell whether its call asked for the change.
bool Mission::bParkCar(Racer* racer)
{
    if (racer == nullptr || racer->GetControlStateID() == STATE_Control_Parked)
        return false;
    SendToControl(*racer, MSG_RACER_PARKED);
    return true;
}

void Mission::ResumeRacer(Racer* racer)
{
    // Only a parked racer is given control back; one in another control state is not disturbed.
    if (racer != nullptr && racer->GetControlStateID() == STATE_Control_Parked)
        SendToControl(*racer, MSG_RETURN_CONTROL);
}

void Mission::RestartRacer(Racer* racer)
{
    if (racer != nullptr && racer->GetControlStateID() != STATE_Control_Restart)
        SendToControl(*racer, MSG_RESTART);
}

// Null when the item manager hands out no item. Otherwise the new item is placed at the distance
// and offset, activated and then grounded, in that order, so that grounding starts from the new
// position.
Item* Mission::AddItemAtTrackPosition(uint32_t itemType, float distance, bool a, uint32_t b, uint32_t c,
                                      const KoVector3& offset, bool d)
{
    Item* item = ItemManager::AddItem(itemType, d, true, a, b, c);
    if (item == nullptr)
        return nullptr;
    // The collidable id holds only the low 16 bits of the item's id: 0x12345 becomes 0x2345.
    item->SetCollidableUniqueID(static_cast<uint16_t>(item->m_uUniqueID & 0xFFFFu), 31);
    MissionKind::PlaceDownRacingLine(*item, distance, offset);
    item->ChangeUpdateState(Item::kState_Activated, false, false, true);
    item->ForceToGround(false, false, false, false);
    // Marks the item as moved by placement in this frame, not by its own motion.
    item->SetFlag(CollidableBody::kWasRepositionedThisFrame, true);
    return item;
}

void Mission::InitMissionHUD()
{
    for (uint32_t i = 0; i < NumActiveRacers(); ++i) {
        // Set before the plugins are called, so that they can read whose HUD is being built; the
        // loops below do the same.
        iMissionRacerID = i;
        for (uint32_t p = 0; p < iNumPlugins; ++p) {
            lpPlugins[p]->SetupHud(static_cast<int>(i));
            lpPlugins[p]->SetupHudControllerObjects(static_cast<int>(i));
        }
    }
}

void Mission::OnStartHud()
{
    const RaceManager* race = RaceManager::s_pInstance;
    for (uint32_t i = 0; i < NumActiveRacers(); ++i) {
        iMissionRacerID = i;
        // This hook takes no racer argument, so iMissionRacerID is what tells the plugins whose
        // turn it is.
        for (uint32_t p = 0; p < iNumPlugins; ++p)
            lpPlugins[p]->OnStartHud();
        // An arena has no intro: its racers start here.
        if (Circuit::ms_bIsArena && race->GetRacer(i) != nullptr)
            StartRacerMission(*race->GetRacer(i));
    }
}

void Mission::UpdateMissionHUD()
{
    for (uint32_t i = 0; i < NumActiveRacers(); ++i) {
        iMissionRacerID = i;
        for (uint32_t p = 0; p < iNumPlugins; ++p)
            lpPlugins[p]->UpdateHUD(static_cast<int>(i));
    }
}

// Arches without a value take no row, and a blank row follows the arch list if it has one. Two
// arches fill row and row + 1, and the plugins start at row + 3; without arches they start at row.
void Mission::DebugRender(int column, int row) const
{
    int arches = 0;
    for (int arch = 0; arch < MemoryGame::kArches; ++arch) {
        int value = 0;
        if (GetPuzzleArchValue(arch, value))
            KoDebugPrint(column, row + arches++, "arch %d: %d", arch + 1, value);
    }
    for (uint32_t p = 0; p < iNumPlugins; ++p)
        lpPlugins[p]->DebugRender(column, row + arches + (arches != 0 ? 1 : 0));
}

bool Mission::GetPuzzleArchValue(int arch, int& value) const { return PuzzleArchValue(*this, arch, value); }

// Every plugin is told, so the caller need not know which one runs the boss.
void Mission::DeactivateBoss()
{
    for (uint32_t p = 0; p < iNumPlugins; ++p)
        lpPlugins[p]->DeactivateBoss();
}

// One plugin's yes is enough; without plugins no element is required.
bool Mission::IsHudElementRequired(uint32_t hash) const
{
    for (uint32_t p = 0; p < iNumPlugins; ++p)
        if (lpPlugins[p]->IsHudElementRequired(hash))
            return true;
    return false;
}

// The leading :: in the body reaches the free function of the same name; without it the member
// would call itself without end.
void Mission::RequestMissionInstruction(uint32_t racer, uint32_t textHash, uint32_t duration, uint32_t otherRacer,
                                       bool flag)
{
    ::RequestMissionInstruction(racer, textHash, duration, otherRacer, flag);
}

// Draws nothing itself but moves iFocusRule on. With three rules the focus runs 0, 1, 2 and back
// to 0, each turn lasting until the summed logic time exceeds kInstructionSeconds.
void Mission::RenderIntroInstructions(int, int)
{
    fcount += GameTime::ms_fLogicTime.v;
    if (fcount > kInstructionSeconds) {
        ++iFocusRule;
        fcount = 0.0f;
    }
    // Checked on every call, not just after a step, so the focus also returns to 0 if the number
    // of rules has shrunk or is zero.
    if (iFocusRule >= iNumRules)
        iFocusRule = 0;
}

const char* Mission::szGetAIWeaponSetup() const { return SheetString("AIWeaponAssign"); }

const char* Mission::GetMissionGridSetup() const { return SheetString("GridLocation"); }

// Asks the audio interface anew each time and overwrites the stored pointer. The value must be
// below MissionNoise::Count, as it indexes both arrays unchecked.
XoAL2_Noise* Mission::GetNoise(MissionNoise noise)
{
    const auto index = static_cast<uint32_t>(noise);
    m_pNoise[index] = XoAudioInterface::GetNoiseFromEventID(kNoises[index].event);
    return m_pNoise[index];
}

void Mission::FetchSounds()
{
    for (uint32_t i = 0; i < static_cast<uint32_t>(MissionNoise::Count); ++i) {
        // Sounds not fetched at init have their slot cleared, so it stays null until a rule kind
        // calls GetNoise.
        m_pNoise[i] = kNoises[i].fetchedAtInit ? GetNoise(static_cast<MissionNoise>(i)) : nullptr;
        // An event may yield no noise, hence the null test before its type is set.
        if (m_pNoise[i] != nullptr && kNoises[i].twoD)
            m_pNoise[i]->SetType(XoAL1_ChannelType_2D);
    }
}
