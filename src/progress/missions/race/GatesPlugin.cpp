/*
 * Gives gates their point values, finds the gates of a racer's ordered run and counts the gates
 * each racer passes. A gate's value is not stored but read from the model branch being shown, so
 * showing another branch changes the score. InitState builds the racer records that the other
 * methods look up, and DestructState frees them. Once the finish flag is set, UpdateState lets a
 * timer run and then ends the mission.
 */
#include "progress/missions/race/GatesPlugin.h"

#include <algorithm>
#include <cmath>

#include "engine/tree/KoRenderInstance.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "objects/BKTDynamicObject.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"
#include "track/nav/NavData.h"

// The branch hash is the key, not the value: 10 appears twice under different branches.
const GatesPlugin::GateScore GatesPlugin::GateScores[GatesPlugin::ms_GatesListSize] = {
    {0x185DAC53, 10}, {0xD1B5A61B, 20}, {0xB8BA77AF, 30}, {0x81111266, 50}, {0x2D954142, 100}, {0xCBAC4CD8, -5},
    {0x4797EBAD, -10}, {0x05FE8090, 2},  {0x63E73D5D, 5},  {0x83295602, 10}, {0x2F13D9A2, 15},
};

namespace {

constexpr uint32_t kGatesHudElements[] = {0x63C3B7CF, 0x0421D308, 0x00B8DC5C, 0x45A5B947, 0xC0B70A52, 0x86CB9C80};
// The end trigger of the run each start trigger opens, by locator index.
struct GatesTriggerPair {
    uint32_t start;
    uint32_t end;
};
constexpr GatesTriggerPair kGatesTriggerPairs[] = {{2, 3}, {4, 5}, {6, 7}, {10, 1}, {13, 14}};

// A gate without a logic locator also counts as having no model, because PerformActionOnGatesModel
// goes on to read the locator's index.
const KoRenderInstance* GatesModel(const Item* gate)
{
    return gate != nullptr && gate->m_pDynObjectModel != nullptr && gate->m_pLogicLocator != nullptr
               ? gate->m_pDynObjectModel->m_pInstance
               : nullptr;
}

// The branch index of value row `row` on the model; -1 when it has none.
uint32_t GatesBranch(const KoRenderInstance& model, uint32_t row)
{
    return model.GetBranchIndex(GatesPlugin::GateScores[row].branchHash);
}

// The first value row whose branch the model shows; ms_GatesListSize when none.
uint32_t GatesShownRow(const KoRenderInstance& model)
{
    // Both bits must be set: a branch that is visible without being forced on does not count as
    // shown.
    constexpr uint8_t kShown = KoRenderInstance::kVisOverride | KoRenderInstance::kVisOverrideOn;
    for (uint32_t row = 0; row < GatesPlugin::ms_GatesListSize; ++row) {
        // 0xFFFFFFFF is -1 as an unsigned number; testing it first keeps it from being used as an
        // index.
        const uint32_t branch = GatesBranch(model, row);
        if (branch != 0xFFFFFFFFu && (model.m_pVisibilityFlags[branch] & kShown) == kShown)
            return row;
    }
    return GatesPlugin::ms_GatesListSize;
}

// How far `to` lies ahead of `from` along the lap, 0 to the lap.
float GatesAhead(float from, float to)
{
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    const float lap = nav != nullptr ? nav->m_fTotalTrackDist : 0.0f;
    const float d = to - from;
    // The floor wraps negative distances too: on a lap of 1000, from 900 to 100 gives d = -800,
    // floor(-0.8) = -1, and so 200 ahead. Without a lap length the plain difference comes back,
    // which can be negative.
    return lap > 0.0f ? d - lap * std::floor(d / lap) : d;
}

} // namespace

// --- a gate's value ---------------------------------------------------------------------

int GatesPlugin::GetGatesScore(const Item* gate)
{
    const KoRenderInstance* model = GatesModel(gate);
    const uint32_t row = model != nullptr ? GatesShownRow(*model) : ms_GatesListSize;
    return row < ms_GatesListSize ? GateScores[row].value : kDefaultGateValue;
}

// kShowLocatorValue switches the value branches and returns 0; kShownValue returns the hash of the
// branch shown. A gate without a model, no shown branch or another action also gives 0.
uint32_t GatesPlugin::PerformActionOnGatesModel(uint32_t action, Item* gate)
{
    const KoRenderInstance* shown = GatesModel(gate);
    if (shown == nullptr)
        return 0;
    // Fetched again because GatesModel hands out a const pointer; its null checks cover this chain
    // as well.
    KoRenderInstance& model = *gate->m_pDynObjectModel->m_pInstance;
    if (action == kShowLocatorValue) {
        // The locator index is compared with the branch hashes, so it holds a hash for these gates
        // rather than a small number. If no row matches, all the value branches found on the model
        // are forced off.
        const uint32_t wanted = MissionKind::LocatorIndex(gate);
        for (uint32_t row = 0; row < ms_GatesListSize; ++row)
            if (const uint32_t branch = GatesBranch(model, row); branch != 0xFFFFFFFFu)
                model.SetBranchVisibilityRecursive(static_cast<int>(branch),
                                                   GateScores[row].branchHash == wanted
                                                       ? KoRenderInstance::VOT_ALWAYS_ON
                                                       : KoRenderInstance::VOT_ALWAYS_OFF);
        return 0;
    }
    if (action == kShownValue) {
        const uint32_t row = GatesShownRow(model);
        return row < ms_GatesListSize ? GateScores[row].branchHash : 0;
    }
    return 0;
}

// --- an ordered run ---------------------------------------------------------------------

void OrderedGatesSection::ResetGatesSection()
{
    std::fill(std::begin(m_pSectionTriggers), std::end(m_pSectionTriggers), nullptr);
    std::fill(std::begin(m_pSectionGatesList), std::end(m_pSectionGatesList), nullptr);
    m_uLastGate = 0;
}

// Triggers every gate in the run with this index, so gates that share a number open together.
void OrderedGatesSection::ActivateGate(int index)
{
    for (Item* gate : m_pSectionGatesList)
        if (gate != nullptr && MissionKind::LocatorIndex(gate) == static_cast<uint32_t>(index))
            gate->Trigger(nullptr);
}

// Sends the same Trigger as ActivateGate; the run itself does not record whether a gate is on.
void OrderedGatesSection::DeActivateGate(int index) { ActivateGate(index); }

void GatesRacer::PopulateGatesSection(Item* start, bool arena)
{
    // The old run is emptied first. An arena then asks for all gates, up to kMaxGates; elsewhere
    // the run reaches from the start trigger to its end trigger. With no start outside an arena,
    // the list stays empty.
    OrderedGatesSection& run = m_GatesSection;
    run.ResetGatesSection();
    if (arena) {
        ItemManager::FindAllItemsBySetupHash(GatesPlugin::kGateSetup, run.m_pSectionGatesList,
                                             OrderedGatesSection::kMaxGates, false);
    } else if (start != nullptr) {
        uint32_t endIndex = 0;
        for (const GatesTriggerPair& pair : kGatesTriggerPairs)
            if (pair.start == MissionKind::LocatorIndex(start))
                endIndex = pair.end;
        const float from = MissionKind::TrackDistAt(start->m_vPosition);
        // Scratch list, filled first with triggers and then with gates; `end` and `endAhead` carry
        // the result of the first search past the second.
        Item* found[OrderedGatesSection::kMaxGates];
        const uint32_t triggers =
            ItemManager::FindAllItemsBySetupHash(GatesPlugin::kTriggerSetup, found, OrderedGatesSection::kMaxGates, false);
        Item* end = nullptr;
        float endAhead = 0.0f;
        for (uint32_t i = 0; i < triggers; ++i) {
            const float ahead = GatesAhead(from, MissionKind::TrackDistAt(found[i]->m_vPosition));
            // Of several triggers with the right index, the nearest ahead wins: with 50 and 200
            // ahead, the one at 50 ends the run.
            if (found[i] != start && MissionKind::LocatorIndex(found[i]) == endIndex && (end == nullptr || ahead < endAhead)) {
                end = found[i];
                endAhead = ahead;
            }
        }
        run.m_pSectionTriggers[0] = start;
        run.m_pSectionTriggers[1] = end;
        const uint32_t gates =
            end != nullptr
                ? ItemManager::FindAllItemsBySetupHash(GatesPlugin::kGateSetup, found, OrderedGatesSection::kMaxGates, false)
                : 0;
        uint32_t listed = 0;
        // Gates keep the order they were found in, since their sequence comes from the locator
        // index. A gate just behind the start counts as almost a lap ahead, which leaves it out of
        // a shorter run.
        for (uint32_t i = 0; i < gates; ++i)
            if (GatesAhead(from, MissionKind::TrackDistAt(found[i]->m_vPosition)) <= endAhead)
                run.m_pSectionGatesList[listed++] = found[i];
    }
    for (const Item* gate : run.m_pSectionGatesList)
        run.m_uLastGate = std::max(run.m_uLastGate, MissionKind::LocatorIndex(gate));
    // Has to follow the filling of the list, which ActivateGate searches. Numbering starts at 1,
    // matching the first gate SetGateFlags sets for an ordered run.
    run.ActivateGate(1);
}

void GatesRacer::SetGateFlags(uint32_t flags)
{
    m_uGatesFlag = flags;
    // Flags with neither mode bit are stored without touching the counts, so progress is kept.
    if ((flags & (kNormal | kOrdered)) == 0)
        return;
    m_iGatesPassed = 0;
    m_iFoulHits = 0;
    // If both mode bits are set, kNormal decides and the value is 0.
    m_NextGateInfo = (flags & kNormal) != 0 ? 0 : 1;
}

// --- the plugin -------------------------------------------------------------------------

void GatesPlugin::InitState()
{
    eType = eGates_Plugin;
    // This count is the length of the array below and the bound of every later loop over it.
    m_iNumRacers = static_cast<long>(MissionKind::NumActiveRacers());
    m_lpGatesRacers = std::make_unique<GatesRacer[]>(static_cast<size_t>(m_iNumRacers));
    for (long i = 0; i < m_iNumRacers; ++i)
        m_lpGatesRacers[i].m_lpRacer = MissionKind::RacerOfId(static_cast<uint32_t>(i));
    m_bStartFinishTimer = false;
    m_bFinishTimerRunning = false;
}

void GatesPlugin::ResetState()
{
    // Only the counts go back to zero; each racer's flags, next gate and run stay as they are.
    for (long i = 0; i < m_iNumRacers; ++i) {
        m_lpGatesRacers[i].m_iGatesPassed = 0;
        m_lpGatesRacers[i].m_iFoulHits = 0;
    }
    m_bStartFinishTimer = false;
    m_bFinishTimerRunning = false;
}

void GatesPlugin::DestructState()
{
    m_lpGatesRacers.reset();
    // Zeroed together with the array, so later lookups find no record instead of reading freed
    // memory.
    m_iNumRacers = 0;
}

void GatesPlugin::UpdateState()
{
    // Tested before the timer can be started below, so a timer set in this step is first checked
    // in the next.
    if (m_bFinishTimerRunning && RaceHandler::GetRaceTime() > m_uFinishTimer) {
        RaceHandler::SetGameResult(eResult_MissionComplete);
        if (Mission* mission = Mission::Get())
            MissionKind::PostMissionMessage(*mission, MissionOver);
    }
    // The flag is a request; once the timer runs, a flag that stays set cannot push the end back.
    if (m_bStartFinishTimer && !m_bFinishTimerRunning) {
        m_uFinishTimer = RaceHandler::GetRaceTime() + GameTime::ms_uiLogicRate;
        m_bFinishTimerRunning = true;
    }
}

GatesRacer* GatesPlugin::GetGateRacer(const Racer* racer) const
{
    // A null racer is refused, as it could otherwise match a record whose own racer is null.
    for (long i = 0; racer != nullptr && i < m_iNumRacers; ++i)
        if (m_lpGatesRacers[i].m_lpRacer == racer)
            return &m_lpGatesRacers[i];
    return nullptr;
}

int GatesPlugin::GetGatesPassed(const Racer* racer) const
{
    const GatesRacer* record = GetGateRacer(racer);
    return record != nullptr ? record->m_iGatesPassed : 0;
}

void GatesPlugin::AddGateHit(const Racer* racer)
{
    GatesRacer* record = GetGateRacer(racer);
    if (record == nullptr)
        return;
    // Counted before the mission is looked up, so without a mission only the sound is lost.
    ++record->m_iGatesPassed;
    if (Mission* mission = Mission::Get())
        MissionKind::StartSound(mission->GetNoise_GatePass());
}

void GatesPlugin::RequestHUD(int racer) { RequestHudElements(racer, kGatesHudElements); }
