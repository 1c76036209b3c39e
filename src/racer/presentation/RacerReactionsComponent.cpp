/*
 * Decides when a racer's driver and passengers react to race events, and whom they look at. An
 * event becomes a request, which is looked up by hash in a dictionary shared by all instances,
 * passes a random draw and waits in a stack ordered by priority. Update ages that stack, then
 * starts a ready entry through the render component once the timer has run out and the racer is
 * able to react. Look-at targets are picked on timers of their own and handed to the neck
 * controllers. The dictionary must be set up first, since requests made without it are dropped.
 */
#include "racer/presentation/RacerReactionsComponent.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/game/CommentaryManager.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoTrigLookup.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "racer/presentation/CharacterProceduralAnimationComponent.h"
#include "racer/presentation/LookAtController.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/services/RacerToolServices.h"
#include "racer/anim/AnimStatesController.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/RacerSetup.h"
#include "track/circuit/Circuit.h"
#include "track/circuit/TrackGameServices.h"
#include "vehicle/Vehicle.h"

// Stack entries hold pointers into this array, so they must not outlive it. Both setting up the
// dictionary and releasing it free the old array.
RacerReactionsComponent::RacerReaction* RacerReactionsComponent::s_aReactionDictionary = nullptr;
uint32_t RacerReactionsComponent::s_uReactionDictionarySize = 0;

namespace {

using Reaction = RacerReactionsComponent::RacerReaction;

constexpr uint32_t kChannel = 0x4;
constexpr uint32_t kNoneHash = 0x987B66C0; // "none"
constexpr float kPi = 3.14159265f;
// Heat-gauge rage an overtake moves between the two racers.
constexpr float kRagePositionLost = 1000.0f;
constexpr float kRagePositionGained = -1000.0f;
constexpr float kReactSpeedMph = 100.0f;

// A name's index is cast to Reaction_t, so the order must match that enum. kKindNodes and
// kPlayedLines are indexed by the same value and have to stay in step.
constexpr const char* kKindNames[] = {"Win",      "Lose",     "Positive",      "Negative",
                                      "Taunt",    "Showboat", "FiredForwards", "FiredBackwards"};
// The index is the priority itself, and a larger one sits nearer the front of the stack, so these
// must run from least to most important.
constexpr const char* kPriorityNames[] = {"Low", "Standard", "High", "SuperHigh", "MegaHigh"};

// The animation node each kind plays; taunts choose theirs by direction.
constexpr uint32_t kKindNodes[] = {0x46770A3A, 0x9DB1D546, 0xA7A4B00F, 0x7CAD4E8C,
                                   0,          0x1B13CF01, 0x68BD232B, 0x7E91A0E2};

// The line each kind writes when it starts (the taunt's names its target).
constexpr const char* kPlayedLines[] = {"Win: %i %s %s\n",      "Lose: %i %s %s\n",     "Positive: %i %s %s\n",
                                        "Negative: %i %s,%s\n", nullptr,                "ShowBoat: %i %s %s\n",
                                        "Fired Forwards: %i %s %s\n", nullptr};

// Weapons whose firing makes the driver react and shout.
constexpr uint32_t kFiringWeapons[] = {0xB50472D7, 0x16997607, 0x95573CD3, 0x831875D1,
                                       0xA0A0C5C8, 0xD86D4D61, 0x391C2483};
constexpr uint32_t kShieldHash = 0x992C03EA;

// The match is exact, including case. A null or unknown name gives `missing`, which lets the
// caller choose what a blank cell means.
template <size_t N> uint32_t IndexOfName(const char* const (&names)[N], const char* name, uint32_t missing)
{
    for (uint32_t i = 0; name != nullptr && i < N; ++i)
        if (std::strcmp(names[i], name) == 0)
            return i;
    return missing;
}

const char* KindName(uint32_t kind) { return kind < std::size(kKindNames) ? kKindNames[kind] : "None"; }

// Text longer than the field is cut short but still terminated, and null is stored as an empty
// string.
void CopyText(char (&to)[Reaction::kTextLength], const char* from)
{
    std::snprintf(to, sizeof to, "%s", from != nullptr ? from : "");
}

const char* NameOf(const Racer* racer)
{
    const RacerSetup* setup = racer != nullptr ? racer->GetRacerSetup() : nullptr;
    return setup != nullptr ? setup->m_sName : "";
}

int32_t Frame() { return static_cast<int32_t>(GameTime::ms_uiLogicFrameCount); }

float Draw() { return RandDraw.getRandMT_float(); }

// Every row of the worksheet, in the order its columns first name them.
uint32_t CollectRows(const Worksheet& sheet, uint32_t* rows, uint32_t capacity)
{
    uint32_t count = 0;
    for (uint32_t c = 0; c < sheet.num_columns; ++c) {
        const Column& column = *sheet.Columns()[c].get();
        for (uint32_t i = 0; i < column.num_values; ++i) {
            const uint32_t row = column.Cells()[i].name;
            // The cells of one row turn up in several columns, so a row already listed is skipped.
            // A row absent from the first column is still picked up from a later one.
            if (std::find(rows, rows + count, row) == rows + count && count < capacity)
                rows[count++] = row;
        }
    }
    return count;
}

const char* CellText(const Worksheet& sheet, const char* column, uint32_t row)
{
    const Column* c = sheet.GetColumnByName(column);
    return c != nullptr ? c->GetString(row, nullptr) : nullptr;
}

float CellFloat(const Worksheet& sheet, const char* column, uint32_t row, float missing)
{
    const Column* c = sheet.GetColumnByName(column);
    return c != nullptr ? c->GetFloat(row, missing) : missing;
}

// v turned about the unit axis u by `angle`.
KoVector3 TurnAbout(const KoVector3& v, const KoVector3& u, float angle)
{
    // Rodrigues' rotation formula. It holds for a u of unit length; any other length would distort
    // the result as well as turn it.
    const float c = KoCosLookup(angle), s = KoSinLookup(angle);
    return v * c + u.CrossProduct(v) * s + u * (u.DotProduct(v) * (1.0f - c));
}

// Slot 0 is the driver and slot n is passenger n - 1, so slot 2 finds passenger 1.
CharacterProceduralAnimationComponent* SlotAnimation(const RacerRenderComponent* render, uint32_t slot)
{
    if (render == nullptr)
        return nullptr;
    BKTDynamicObject* model = slot == 0 ? render->FindObject(RacerRenderComponent::kDriverModel, 0)
                                        : render->FindObject(RacerRenderComponent::kPassengerModel, slot - 1);
    return RacerRenderComponent::FindCharacterAnimation(model);
}

} // namespace

RacerReactionsComponent::RacerReactionsComponent(Racer* racer, bool, bool timerRuns) : m_pRacer(racer)
{
    const RacerRenderComponent* render = racer->m_pRenderComponent;
    const uint32_t models = render != nullptr ? 1 + render->m_uNumPassengerModels : 0;
    // One driver plus the passengers are candidates, so two passengers make three slots to check.
    // The count stops at kMaxLookAtSlots because the per-slot targets and timers go no further.
    for (uint32_t slot = 0; slot < models && m_uLookAtCount < kMaxLookAtSlots; ++slot) {
        const CharacterProceduralAnimationComponent* c = SlotAnimation(render, slot);
        if (c != nullptr && c->GetLookAtController() != nullptr)
            ++m_uLookAtCount;
    }
    // Reset clears the flags in kResetMask, so the flags below are raised after it.
    Reset();
    if (m_uLookAtCount != 0)
        m_uFlags |= kHasLookAt;
    if (timerRuns)
        m_uFlags |= kTimerRuns;
}

// Builds the shared table from the "Reactions" worksheet, replacing the one before. With no such
// sheet, or an empty one, the table stays empty and lookups find nothing.
void RacerReactionsComponent::SetupReactionsDictionary(const ExcelData& racerParams)
{
    ReleaseReactionsDictionary();
    const Worksheet* sheet = racerParams.GetWorksheet("Reactions");
    if (sheet == nullptr)
        return;
    // The sum of the column lengths is an upper bound on the distinct rows: three columns of ten
    // cells reserve 30 places even if they share the same ten rows.
    uint32_t capacity = 0;
    for (uint32_t c = 0; c < sheet->num_columns; ++c)
        capacity += sheet->Columns()[c].get()->num_values;
    if (capacity == 0)
        return;
    auto* rows = new uint32_t[capacity];
    const uint32_t count = CollectRows(*sheet, rows, capacity);
    s_aReactionDictionary = new RacerReaction[count];
    for (uint32_t r = 0; r < count; ++r) {
        RacerReaction row;
        row.m_uReasonHash = rows[r];
        CopyText(row.m_sReason, CellText(*sheet, "Reason", rows[r]));
        // A blank or misspelt type becomes kNoReaction, which StartKind refuses to play. The same
        // value as a backup type means that the row has no backup.
        row.m_eType = static_cast<Reaction_t>(IndexOfName(kKindNames, CellText(*sheet, "Type", rows[r]), kNoReaction));
        row.m_eBackupType =
            static_cast<Reaction_t>(IndexOfName(kKindNames, CellText(*sheet, "BackupType", rows[r]), kNoReaction));
        row.m_uPriority = IndexOfName(kPriorityNames, CellText(*sheet, "Priority", rows[r]), 0);
        row.m_fTimeLeft = CellFloat(*sheet, "LifeTime", rows[r], 0.0f);
        const char* linked = CellText(*sheet, "LinkedTo", rows[r]);
        // A missing link is stored as "none", whose hash is what the rest of the code tests to see
        // that a row waits for no animation node.
        CopyText(row.m_sLinkedTo, linked != nullptr ? linked : "none");
        row.m_uLinkedToHash = Hash(row.m_sLinkedTo);
        row.m_fBackupRadius = CellFloat(*sheet, "BackupRadius", rows[r], 0.0f);
        // Distances are compared squared, which spares a square root for each racer tested.
        row.m_fBackupRadiusSquared = row.m_fBackupRadius * row.m_fBackupRadius;
        row.m_fProbability = CellFloat(*sheet, "Probability", rows[r], 0.5f);
        // Kept in ascending hash order for the binary search.
        uint32_t at = s_uReactionDictionarySize;
        // Insertion sort: with hashes 5 and 9 in place, a 7 moves the 9 up to index 2 and lands at
        // index 1.
        while (at > 0 && s_aReactionDictionary[at - 1].m_uReasonHash > row.m_uReasonHash) {
            s_aReactionDictionary[at] = s_aReactionDictionary[at - 1];
            --at;
        }
        s_aReactionDictionary[at] = row;
        ++s_uReactionDictionarySize;
    }
    delete[] rows;
}

void RacerReactionsComponent::ReleaseReactionsDictionary()
{
    delete[] s_aReactionDictionary;
    s_aReactionDictionary = nullptr;
    s_uReactionDictionarySize = 0;
}

// Binary search, which depends on the ascending order kept during setup. An empty table gives an
// empty range and so null, as does an unknown hash.
const RacerReactionsComponent::RacerReaction* RacerReactionsComponent::FindReaction(uint32_t reasonHash)
{
    const RacerReaction* begin = s_aReactionDictionary;
    const RacerReaction* end = begin + s_uReactionDictionarySize;
    const RacerReaction* it = std::lower_bound(begin, end, reasonHash,
                                               [](const RacerReaction& r, uint32_t h) { return r.m_uReasonHash < h; });
    return it != end && it->m_uReasonHash == reasonHash ? it : nullptr;
}

void RacerReactionsComponent::Reset()
{
    m_uNumStackEntries = 0;
    // -1 means that no position has been recorded yet, so the first one seen cannot count as an
    // overtake.
    m_iReactionLastPos = -1;
    m_uFlags &= ~kResetMask;
    m_uScore = 0;
    m_uFinishPosition = kNoFinishPosition;
    // The first reaction is held back: a draw of 0.5 sets the timer to 12.5.
    m_fReactionTimer = 10.0f + 5.0f * Draw();
    for (uint32_t i = 0; i < kMaxLookAtSlots; ++i) {
        m_apBodyToLookAt[i] = nullptr;
        m_apLastBodyLookedAt[i] = nullptr;
        m_afLookAtTimer[i] = 0.0f;
    }
}

// Looks the reason up, adjusts the score and the odds by its kind, draws against the odds, then
// inserts the entry by priority or refreshes a similar one. The score changes before the draw, so
// a request that loses the draw still counts toward it or clears it.
void RacerReactionsComponent::RequestReaction(uint32_t reasonHash, Racer* other, float delay)
{
    const RacerReaction* row = FindReaction(reasonHash);
    if (row == nullptr)
        return;
    const bool ended = (m_uFlags & kEndOfRace) != 0;
    const bool placed = m_uFinishPosition < 3;
    float p = row->m_fProbability;
    switch (row->m_eType) {
    case kLoseReaction:
    case kNegativeReaction:
        m_uScore = 0;
        // Once the race has ended the row's own probability gives way to the result: a racer in
        // the first three places (0 to 2) drops bad reactions, and any other finisher takes them.
        if (ended)
            p = placed ? 0.0f : 1.0f;
        break;
    case kWinReaction:
    case kPositiveReaction:
    case kTauntReaction:
    case kShowboatReaction:
        if (!ended || placed)
            ++m_uScore;
        else
            m_uScore = 0;
        // The mirror of the case above: after the race, good reactions are certain for the first
        // three and ruled out for the rest. Kinds that reach the default case keep the row's
        // probability and leave the score alone.
        if (ended)
            p = placed ? 1.0f : 0.0f;
        break;
    default:
        break;
    }
    if (!(Draw() < p))
        return;

    // Ahead of every older entry of the same priority.
    uint32_t at = 0;
    while (at < m_uNumStackEntries && m_aReactionStack[at].m_pReaction->m_uPriority > row->m_uPriority)
        ++at;
    // The stack is full of entries with a higher priority, so there is no place for this one.
    if (at == kMaxStackEntries)
        return;
    const bool ready = row->m_uLinkedToHash == kNoneHash;
    for (uint32_t i = at; i < m_uNumStackEntries; ++i) {
        ReactionAnim& e = m_aReactionStack[i];
        if (e.m_pReaction->m_uPriority != row->m_uPriority)
            break;
        // An entry of the same kind and priority is overwritten where it stands, so repeated
        // events do not fill the stack. It starts a fresh life time; the delay applies to newly
        // inserted entries.
        if (e.m_pReaction->m_eType == row->m_eType) {
            e = {row, other, ready ? kEntryReady : 0u, row->m_fTimeLeft};
            return;
        }
    }
    // With room left, the entries from `at` onward move down one place. With a full stack, `last`
    // is the final index and the entry there is overwritten, so the one at the back is lost.
    const uint32_t last = std::min(m_uNumStackEntries, kMaxStackEntries - 1);
    for (uint32_t i = last; i > at; --i)
        m_aReactionStack[i] = m_aReactionStack[i - 1];
    m_uNumStackEntries = last + 1;
    // A delayed entry uses its time field for the wait first; UpdateStack swaps in the row's life
    // time when that runs out. A linked entry without a delay starts out not ready.
    m_aReactionStack[at] = delay > 0.0f ? ReactionAnim{row, other, kEntryDelayed, delay}
                                        : ReactionAnim{row, other, ready ? kEntryReady : 0u, row->m_fTimeLeft};
    if (other != nullptr)
        DebugTTYPrint(kChannel, "Reaction request: %i %s %s %s => %s\n", Frame(), NameOf(m_pRacer), row->m_sReason,
                      KindName(row->m_eType), NameOf(other));
    else
        DebugTTYPrint(kChannel, "Reaction request: %i %s %s %s\n", Frame(), NameOf(m_pRacer), row->m_sReason,
                      KindName(row->m_eType));
}

// Closes the gap and keeps the priority order. The index must be below the entry count, and a
// reference to that element afterwards names the entry that followed it.
void RacerReactionsComponent::RemoveEntry(uint32_t index)
{
    for (uint32_t i = index + 1; i < m_uNumStackEntries; ++i)
        m_aReactionStack[i - 1] = m_aReactionStack[i];
    --m_uNumStackEntries;
}

// The order matters: overtakes may add entries, the stack is aged next, and kCanReact must be
// fresh before the timer and look-at steps read it.
void RacerReactionsComponent::Update()
{
    UpdateOvertakes();
    UpdateStack();
    if (CalcCanReact())
        m_uFlags |= kCanReact;
    else
        m_uFlags &= ~kCanReact;
    const RacerRenderComponent* render = m_pRacer->m_pRenderComponent;
    // While a reaction plays, the reaction timer and the look-at timers stand still, though the
    // stack above keeps ageing.
    if (render != nullptr && (render->m_uFlags & RacerRenderComponent::kReactionPlaying) != 0)
        return;
    if ((m_uFlags & kTimerRuns) != 0)
        UpdateReactionTimer();
    if ((m_uFlags & kHasLookAt) != 0)
        UpdateLookAt();
}

void RacerReactionsComponent::UpdateOvertakes()
{
    RacerRaceServices& race = RacerRaceServices::Get();
    // Returning before the position is stored keeps it at -1 through the early race, so the first
    // update past this point just records where the racer is.
    if (m_pRacer->m_bIsTraffic || race.GetRaceTime() <= 8)
        return;
    const auto position = static_cast<int32_t>(race.GetRacePosition(m_pRacer->m_uRacerID));
    // Positions count from 0 and a smaller one is better. Moving from 4 to 2 looks up the racer
    // now in 4, so a gain of several places in one update is treated as a single pass.
    Racer* other = m_iReactionLastPos >= 0 && position < m_iReactionLastPos
                       ? race.GetRacerInPosition(static_cast<uint32_t>(m_iReactionLastPos))
                       : nullptr;
    if (other != nullptr && other != m_pRacer) {
        DebugTTYPrint(kChannel, "Overtaken: %i %s > %s\n", Frame(), NameOf(m_pRacer), NameOf(other));
        const RacerSetup* setup = m_pRacer->GetRacerSetup();
        // This holds when an AI racer passes a human whose assigned rival is that same AI racer,
        // matched by the name hash in its setup.
        const bool rival = m_pRacer->IsControlType_AI() && other->IsControlType_Human() && setup != nullptr &&
                           race.GetRivalForRacerId(other->m_uRacerID) == setup->m_uUniqueObjectNameHash;
        RequestReaction(Hash(rival ? "OvertakeRival" : "Overtake"), other, 0.0f);
        if (race.GetEventTimeInSeconds() > 5.0f) {
            // The coin flip changes just the order of the two voice triggers: the passer's is
            // requested either before or after the passed racer's, not both.
            const bool ownFirst = (RandDraw.getRandMT_uint32_t() & 1) != 0;
            Vehicle* mine = m_pRacer->m_pVehicle;
            Vehicle* theirs = other->m_pVehicle;
            if (ownFirst && mine != nullptr)
                mine->VOTriggerPositive(true);
            if (theirs != nullptr)
                theirs->VOTriggerNegative(true);
            if (!ownFirst && mine != nullptr)
                mine->VOTriggerPositive(true);
        }
        const bool human = m_pRacer->IsControlType_Human(), otherHuman = other->IsControlType_Human();
        // A second flip picks whose news the commentary may give. Both limits test the passer's
        // new position: a human passer qualifies at 0 to 7 and an AI one at 0 to 2, while for the
        // passed racer the ranges are 0 to 7 and 0 to 3. Failing the limit means no call; the
        // other racer is not tried instead.
        if ((RandDraw.getRandMT_uint32_t() & 1) != 0) {
            if (position < (human ? 8 : 3))
                CommentaryManager::RacerPositionUpdate(m_pRacer->m_uRacerID, true, static_cast<uint32_t>(position));
        } else if (position < (otherHuman ? 8 : 4)) {
            CommentaryManager::RacerPositionUpdate(other->m_uRacerID, false,
                                                   static_cast<uint32_t>(m_iReactionLastPos));
        }
        race.AddHeatGuageValue(other->m_uRacerID, kRagePositionLost);
        race.AddHeatGuageValue(m_pRacer->m_uRacerID, kRagePositionGained);
        // The stands see it: a new leader is cheered, any other pass gasped at.
        if (Circuit* circuit = TrackGameServices::Get().GetCircuit(); circuit != nullptr)
            circuit->Audio_CrowdReaction(position == 0 ? CrowdReaction::Yeah : CrowdReaction::Ooh,
                                         &m_pRacer->m_vPosition);
    }
    // Stored last, because the comparison and the commentary above need the previous position.
    m_iReactionLastPos = position;
}

// Ages each entry by one logic step and drops those whose time is up. Entries linked to an
// animation node are held until that node has been seen active and has then stopped.
void RacerReactionsComponent::UpdateStack()
{
    const RacerRenderComponent* render = m_pRacer->m_pRenderComponent;
    const AnimStatesController* graph = render != nullptr ? render->GetController() : nullptr;
    const float dt = GameTime::ms_fLogicTime.v;
    for (uint32_t i = 0; i < m_uNumStackEntries;) {
        ReactionAnim& e = m_aReactionStack[i];
        const uint32_t link = e.m_pReaction->m_uLinkedToHash;
        // The entry's time does not run while its node is active. If the node never becomes
        // active, the life time simply runs out and the entry goes without having been made ready
        // by the link.
        if (link != kNoneHash && graph != nullptr && graph->IsAnimationNodeActive(link)) {
            e.m_uFlags |= kEntryNodeSeen;
            ++i;
            continue;
        }
        // The linked node has just finished, so the entry gets a short window of 0.5 in which to
        // be played. This step is already taken off it below: a step of 0.1 leaves 0.4.
        if (link != kNoneHash && (e.m_uFlags & (kEntryNodeSeen | kEntryReady)) == kEntryNodeSeen) {
            e.m_uFlags |= kEntryReady;
            e.m_fTimeLeft = 0.5f;
        }
        e.m_fTimeLeft -= dt;
        if (e.m_fTimeLeft <= 0.0f && (e.m_uFlags & kEntryDelayed) != 0) {
            // The wait is over: it is ready for one life time, no longer delayed,
            // so a life time of 0 or less ends it below instead of restarting.
            e.m_uFlags = (e.m_uFlags & ~kEntryDelayed) | kEntryReady;
            e.m_fTimeLeft = e.m_pReaction->m_fTimeLeft;
        }
        if (e.m_fTimeLeft <= 0.0f) {
            DebugTTYPrint(kChannel, "Reaction expired: %i %s %s %s\n", Frame(), NameOf(m_pRacer),
                          e.m_pReaction->m_sReason, KindName(e.m_pReaction->m_eType));
            // The next entry slides into this index, so i is not advanced; moving on would skip
            // it.
            RemoveEntry(i);
            continue;
        }
        ++i;
    }
}

// The racer must be clear of a collision, up to speed, with its wheels down and no revenge move
// under way. The render component has the last word, and without one the answer is no.
bool RacerReactionsComponent::CalcCanReact() const
{
    const Racer& r = *m_pRacer;
    if (r.m_bIsGhostCar || (r.m_fCollisionTimer > 0.0f && r.m_eCollisionType > RacerBody::kNoCollision))
        return false;
    if (r.m_fWheelyFraction > 0.0f || r.m_fSpeedMPH < kReactSpeedMph)
        return false;
    const eRevengeMode_t mode = r.GetRevengeMode();
    if (mode != kRevengeOff && mode != kRevengeIdle)
        return false;
    if (r.m_uDisabledFlags != 0 || r.m_uWheelieStuntCount != 0 || r.IsAirborne())
        return false;
    return r.m_pRenderComponent != nullptr && r.m_pRenderComponent->CalcCanPlayReaction();
}

void RacerReactionsComponent::UpdateReactionTimer()
{
    const bool canReact = (m_uFlags & kCanReact) != 0;
    const RacerControlBase* control = m_pRacer->m_pControl;
    // A human whose gadget hash is 0 can ask for a showboat with the fire button. Zeroing the
    // timer lets it start in this same update, though the request must still pass its draw and any
    // ready entry ahead of it goes first.
    if (canReact && m_pRacer->IsControlType_Human() && m_pRacer->m_uGadgetTypeHash == 0 && control != nullptr &&
        control->m_ControlData.IsButtonPressed(ControlData::BUTTON_FIRE)) {
        RequestReaction(Hash("Showboat"), nullptr, 0.0f);
        m_fReactionTimer = 0.0f;
    }
    m_fReactionTimer = std::max(m_fReactionTimer.v - GameTime::ms_fLogicTime.v, 0.0f);
    // The timer keeps running down while the racer cannot react, then rests at 0, so a waiting
    // reaction can start as soon as the racer is able to.
    if (m_fReactionTimer > 0.0f || !canReact)
        return;
    const RacerRenderComponent* render = m_pRacer->m_pRenderComponent;
    // After the finish an empty stack is topped up now and then, with a chance of about one in
    // twenty per attempt, so the celebration or sulking goes on.
    if ((m_uFlags & kEndOfRace) != 0 && m_uNumStackEntries == 0 &&
        (render == nullptr || (render->m_uFlags & RacerRenderComponent::kReactionPlaying) == 0) && Draw() < 0.05f) {
        const char* filler;
        switch (m_uFinishPosition) {
        case 0:
            // The second draw is made when the first fails, so the shares are 0.25 for "Win", 0.75
            // * 0.5 = 0.375 for "WinTaunt" and 0.375 for "Happy".
            filler = Draw() < 0.25f ? "Win" : Draw() < 0.5f ? "WinTaunt" : "Happy";
            break;
        case 1:
            filler = Draw() < 0.25f ? "Second" : "Happy";
            break;
        case 2:
            filler = Draw() < 0.25f ? "Third" : "Happy";
            break;
        default:
            filler = Draw() < 0.25f ? "Lose" : "Lost";
            break;
        }
        RequestReaction(Hash(filler), nullptr, 0.0f);
    }
    // A reaction that started is followed by a pause; a draw of 0.5 makes it 0.3125. If nothing
    // started, the timer is set to one logic step so that the next update can try again.
    m_fReactionTimer = PlayNextReaction() ? 0.125f + 0.375f * Draw() : GameTime::ms_fLogicTime.v;
}

// Settles whether the row's main kind or its backup is played, by how near the other racer is. A
// row without a backup skips the distance test. An entry with no racer may be given one here.
RacerReactionsComponent::Reaction_t RacerReactionsComponent::ChooseKind(ReactionAnim& entry)
{
    const RacerReaction& row = *entry.m_pReaction;
    if (row.m_eBackupType == kNoReaction)
        return row.m_eType;
    const KoVector3& at = m_pRacer->m_vPosition;
    if (entry.m_pRacer != nullptr) {
        // With a backup radius of 50 the limit is 2500: a racer 60 away gives 3600 and the backup
        // is used, while one 40 away gives 1600 and the main kind stands.
        const float d2 = (entry.m_pRacer->m_vPosition - at).GetLengthSquared().v;
        if (d2 > row.m_fBackupRadiusSquared) {
            DebugTTYPrint(kChannel, "Using backup reaction 0: %i %s %s %f\n", Frame(), row.m_sReason,
                          NameOf(m_pRacer), static_cast<double>(d2));
            return row.m_eBackupType;
        }
        // Four good reactions in a row buy a showboat in place of the row's own kind, and the cost
        // is taken from the score. Humans get this after the race; before that they showboat with
        // the fire button.
        if (m_uScore >= 4 && (m_pRacer->IsControlType_AI() || (m_uFlags & kEndOfRace) != 0)) {
            m_uScore -= 4;
            return kShowboatReaction;
        }
        return row.m_eType;
    }
    RacerRaceServices& race = RacerRaceServices::Get();
    Racer* nearest = nullptr;
    float best = 0.0f;
    // No racer was named, so the closest other one in the race is sought; `nearest` being null
    // marks that none has been found yet.
    for (uint32_t i = 0; i < kMaxStackEntries; ++i) {
        Racer* r = race.GetRacer(i);
        if (r == nullptr || r == m_pRacer)
            continue;
        const float d2 = (r->m_vPosition - at).GetLengthSquared().v;
        if (nearest == nullptr || d2 < best) {
            nearest = r;
            best = d2;
        }
    }
    if (nearest != nullptr && best < row.m_fBackupRadiusSquared) {
        // Kept in the entry itself, so that StartKind can aim a taunt at this racer and
        // PlayNextReaction can send it the answer. If the start fails, the next try treats it as a
        // named racer.
        entry.m_pRacer = nearest;
        return row.m_eType;
    }
    DebugTTYPrint(kChannel, "Using backup reaction 1: %i %s %s %f\n", Frame(), row.m_sReason, NameOf(m_pRacer),
                  static_cast<double>(best));
    return row.m_eBackupType;
}

// Works out the animation node for the kind and asks the render component to play it. False means
// that nothing started, and the caller then leaves the entry on the stack.
bool RacerReactionsComponent::StartKind(Reaction_t kind, const ReactionAnim& entry, uint32_t& tauntNode)
{
    RacerRenderComponent* render = m_pRacer->m_pRenderComponent;
    // This test also keeps kNoReaction from indexing past the end of kKindNodes.
    if (kind >= kNoReaction || render == nullptr)
        return false;
    if ((kind == kWinReaction || kind == kLoseReaction) && m_pRacer->m_pDriver == nullptr)
        return false;
    uint32_t node = kKindNodes[kind];
    if (kind == kTauntReaction) {
        float f, s;
        if (entry.m_pRacer != nullptr && m_pRacer->m_pVehicle != nullptr) {
            // The direction to the target is measured against the vehicle's own axes: f is how far
            // it lies ahead and s how far along the X row.
            KoVector3 d = entry.m_pRacer->m_vPosition - m_pRacer->m_vPosition;
            d.SafeNormalise();
            const KoMatrix44& base = m_pRacer->m_pVehicle->m_mBaseTransform;
            f = d.DotProduct(base.GetRowZ().AsKoVector3()).v;
            s = d.DotProduct(base.GetRowX().AsKoVector3()).v;
        } else {
            // With no target or no vehicle, the taunt goes in a random direction round the circle;
            // a draw of 0.5 gives an angle of 0, which is straight ahead.
            const float a = -kPi + 2.0f * kPi * Draw();
            f = KoCosLookup(a);
            s = KoSinLookup(a);
        }
        // 2/3 is the cosine of about 48 degrees, so the front and back sectors reach that far to
        // either side. An f of 0.8 taunts forward; an f of 0.5 falls to the sides, where the sign
        // of s decides.
        const char* name = f > 2.0f / 3.0f    ? "NodeTauntSelectFwd"
                           : f < -2.0f / 3.0f ? "NodeTauntSelectBack"
                           : s < 0.0f         ? "NodeTauntSelectRight"
                                              : "NodeTauntSelectLeft";
        node = Hash(name);
        tauntNode = node;
    }
    if (!render->PlayReaction(node))
        return false;
    const char* reason = entry.m_pReaction->m_sReason;
    if (kind == kTauntReaction)
        DebugTTYPrint(kChannel, "Taunt: %i %s %s => %s\n", Frame(), reason, NameOf(m_pRacer), NameOf(entry.m_pRacer));
    else if (kPlayedLines[kind] != nullptr)
        DebugTTYPrint(kChannel, kPlayedLines[kind], Frame(), reason, NameOf(m_pRacer));
    return true;
}

// Entries are in priority order, so the first ready one is the most important. If it cannot start,
// those behind it are not tried in this call.
bool RacerReactionsComponent::PlayNextReaction()
{
    uint32_t index = 0;
    while (index < m_uNumStackEntries && (m_aReactionStack[index].m_uFlags & kEntryReady) == 0)
        ++index;
    if (index == m_uNumStackEntries)
        return false;
    ReactionAnim& entry = m_aReactionStack[index];
    const Reaction_t kind = ChooseKind(entry);
    uint32_t tauntNode = 0;
    // The entry stays on the stack, to be tried again until its time runs out.
    if (!StartKind(kind, entry, tauntNode))
        return false;
    // The taunted racer gets a request of its own, naming this racer, after a wait: a draw of 0.4
    // makes it 1.55. That request can in turn lead to a reply.
    if (kind == kTauntReaction && entry.m_pRacer != nullptr)
        entry.m_pRacer->RequestReaction(Hash("Taunted"), m_pRacer, 1.25f + 0.75f * Draw());
    // Removed last, since `entry` refers to this place in the stack and would name a different
    // reaction afterwards.
    RemoveEntry(index);
    return true;
}

void RacerReactionsComponent::SetEndOfRaceReactions(uint32_t position)
{
    if (position == kWorkOutPosition)
        position = RacerRaceServices::Get().GetEndOfRaceResult(*m_pRacer);
    // The place is stored for the requests to come, where it forces the odds, and for the filler
    // reactions, which choose their reason by it.
    m_uFinishPosition = position;
    const char* reason = position == 0 ? "Win" : position == 1 ? "Second" : position == 2 ? "Third" : "Lose";
    RequestReaction(Hash(reason), nullptr, 0.0f);
    // Raised after the request above, so on a first call that one is drawn at its row's own
    // probability; later requests follow the finishing place.
    m_uFlags |= kEndOfRace;
}

void RacerReactionsComponent::FiredWeapon(uint32_t weaponHash, bool backwards)
{
    // Weapons in the list bring a reaction and an attack shout, the shield brings a reaction
    // without the shout, and other weapons bring neither.
    if (std::find(std::begin(kFiringWeapons), std::end(kFiringWeapons), weaponHash) != std::end(kFiringWeapons)) {
        RequestReaction(Hash(backwards ? "FiredBackwards" : "FiredForwards"), nullptr, 0.0f);
        if (m_pRacer->m_pVehicle != nullptr)
            m_pRacer->m_pVehicle->VOTriggerAttack();
    } else if (weaponHash == kShieldHash) {
        RequestReaction(Hash("FiredWeapon"), nullptr, 0.0f);
    }
}

// Returns the racer this slot should look at, or null. A racer behind a "Taunted" entry comes
// first, then the one closest along the track, provided it passes the limits set for the slot's
// class.
Racer* RacerReactionsComponent::PickLookAtTarget(uint32_t slot) const
{
    const RacerSetup* setup = m_pRacer->GetRacerSetup();
    if ((m_uFlags & kCanReact) == 0 || setup == nullptr)
        return nullptr;
    // Classes start one above the slots, so the driver in slot 0 uses class 1.
    const auto cls = static_cast<AnimClass_t>(slot + 1);
    const float radius2 = setup->GetLookAt_RadiusSquared(cls).v;
    const float ahead = setup->GetLookAt_DirectionRatio(cls).v;
    const float minSide = setup->GetLookAt_MinSidewaysDirectionRatio(cls).v;
    const float maxSide = setup->GetLookAt_MaxSidewaysDirectionRatio(cls).v;
    const float speedDelta = setup->GetLookAt_SpeedDelta(cls).v;
    const KoMatrix44& frame = m_pRacer->GetWorldTransform();
    const KoVector3 forward = frame.GetRowZ().AsKoVector3(), side = frame.GetRowX().AsKoVector3();
    const auto passes = [&](const Racer* candidate) {
        if (candidate == nullptr || candidate == m_pRacer)
            return false;
        // A racer 8 ahead and 6 to the side has a squared distance of 100 and, once normalised,
        // 0.8 forward and 0.6 across; those two ratios are what the setup limits apply to.
        KoVector3 u = candidate->m_vPosition - m_pRacer->m_vPosition;
        if (!(u.GetLengthSquared().v < radius2))
            return false;
        u.SafeNormalise();
        const float across = u.DotProduct(side).v;
        // The speed test is signed: this racer's speed less the candidate's must exceed the limit,
        // so with a limit of 0 the candidate has to be slower.
        return u.DotProduct(forward).v > ahead && across >= minSide && across <= maxSide &&
               (m_pRacer->m_fSpeed - candidate->m_fSpeed).v > speedDelta;
    };
    // The first "Taunted" entry settles this step. If its racer fails the test, or it has none,
    // the search by track distance takes over.
    for (uint32_t i = 0; i < m_uNumStackEntries; ++i)
        if (m_aReactionStack[i].m_pReaction->m_uReasonHash == Hash("Taunted")) {
            if (passes(m_aReactionStack[i].m_pRacer))
                return m_aReactionStack[i].m_pRacer;
            break;
        }
    RacerRaceServices& race = RacerRaceServices::Get();
    const float own = m_pRacer->GetTrackDist();
    Racer* best = nullptr;
    float bestGap = 0.0f;
    for (uint32_t i = 0; i < kMaxStackEntries; ++i) {
        Racer* r = race.GetRacer(i);
        if (!passes(r))
            continue;
        const float gap = std::fabs(r->GetTrackDist() - own);
        if (best == nullptr || gap < bestGap) {
            best = r;
            bestGap = gap;
        }
    }
    return best;
}

// Picks a target when a slot's timer runs out, but drives the controller on each call, so the head
// follows a moving target between picks.
void RacerReactionsComponent::UpdateLookAt()
{
    const float dt = GameTime::ms_fLogicTime.v;
    for (uint32_t slot = 0; slot < m_uLookAtCount; ++slot) {
        m_afLookAtTimer[slot] = std::max(m_afLookAtTimer[slot].v - dt, 0.0f);
        if (m_afLookAtTimer[slot] <= 0.0f) {
            CollidableBody* target = PickLookAtTarget(slot);
            // If the same racer is the sole candidate, the result alternates: it is looked at,
            // then dropped, and because null was stored as the last one it can be chosen again at
            // the following pick.
            if (target == m_apLastBodyLookedAt[slot])
                target = nullptr; // never the same racer twice running
            m_apLastBodyLookedAt[slot] = target;
            m_apBodyToLookAt[slot] = target;
            // Drifting counts for the driver alone and turns the head even without a target. Each
            // slot has its own active bit, kLookAtActive shifted by the slot number.
            const bool driftingRight = slot == 0 && m_pRacer->m_eDriftState == kDriftingRight;
            if (target != nullptr || IsTestingLookAt() || driftingRight)
                m_uFlags |= kLookAtActive << slot;
            else
                m_uFlags &= ~(kLookAtActive << slot);
            // A draw of 0.5 holds this choice for 1.0 before the next pick.
            m_afLookAtTimer[slot] = 0.5f + 1.0f * Draw();
        }
        DriveLookAt(slot);
    }
}

bool RacerReactionsComponent::IsTestingLookAt()
{
    return RacerRaceServices::Get().IsCarViewerActive() && RacerToolServices::Get().IsCarViewerTestingLookAt();
}

void RacerReactionsComponent::DriveLookAt(uint32_t slot) const
{
    const CharacterProceduralAnimationComponent* animation = SlotAnimation(m_pRacer->m_pRenderComponent, slot);
    LookAtController* look = animation != nullptr ? animation->GetLookAtController() : nullptr;
    if (look == nullptr)
        return;
    // Disabling does not snap the head back; the controller blends it out over the following
    // frames.
    if ((m_uFlags & (kLookAtActive << slot)) == 0) {
        look->m_bEnabled = false;
        return;
    }
    look->m_bEnabled = true;
    if (CollidableBody* target = m_apBodyToLookAt[slot]; target != nullptr) {
        // Aims two units above the racer's origin along its own up axis, so the point tilts with
        // the vehicle.
        look->SetTarget(target->m_vPosition + target->GetWorldTransform().GetRowY().AsKoVector3() * 2.0f);
        return;
    }
    if (IsTestingLookAt()) {
        // The car viewer's test: the target circles the racer, there and
        // back every 2047 frames.
        const float t = static_cast<float>(GameTime::ms_uiFrameCount % 2047u) / 2047.0f;
        // w falls from 1 to 0 over the first half of the cycle and rises to 1 again over the
        // second. Times 4 pi, that is two full turns one way and two back.
        const float w = t < 0.5f ? (0.5f - t) / 0.5f : (t - 0.5f) / 0.5f;
        const KoVector3 offset = TurnAbout(KoVector3(0.0f, 1.5f, 32.0f), KoVector3(0.0f, 1.0f, 0.0f), 4.0f * kPi * w);
        look->SetTarget(m_pRacer->m_vPosition + offset);
        return;
    }
    // Drifting right: the head leads into the slide.
    const KoVector3 up = m_pRacer->GetWorldTransform().GetRowY().AsKoVector3();
    // Steering scales the lead up to pi / 8 at full lock of 1: a steering of 0.5 turns the travel
    // direction by about 0.196, or 11.25 degrees. The active bit changes at picks, so this can go
    // on briefly after the drift has ended.
    const KoVector3 ahead = TurnAbout(m_pRacer->m_vTravelDirection, up, kPi / 8.0f * m_pRacer->m_fSteering.v);
    look->SetTarget(m_pRacer->m_vPosition + ahead * 8.0f + up * 2.0f);
}
