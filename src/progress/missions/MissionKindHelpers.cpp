/*
 * Helpers shared by the mission kinds: finding the mission's racer, reading a rule's blind data,
 * and acting on items, racers, HUD and track. Lookups go through the race, mission and navigation
 * singletons and mostly answer null, 0 or false when something is absent, so callers must allow
 * for that. Blind words are read as text, checked and converted by BlindWhole and BlindNumber; a
 * bad word is reported once and replaced or refused. The record of what was reported is shared by
 * all rules and lasts until ForgetBlindReports clears it. Track placement rests on
 * LocateOnRacingLine.
 */
#include "progress/missions/MissionKindHelpers.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cmath>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/CommentaryManager.h"
#include "camera/effects/WorldEffectManager.h"
#include "camera/effects/WorldEffectParamData.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/RunFailure.h"
#include "framework/StateID.h"
#include "control/Control.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSheet.h"
#include "race/HUDController.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/BaseSetup.h"
#include "resources/setup/GameSetup.h"
#include "resources/formats/LogicDataImage.h"
#include "specialmoves/RevengeManager.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"

namespace MissionKind {

namespace {

// HoldSpecialMove writes this over the move's duration and does not add it, so repeated calls do
// not pile up.
constexpr float kHeldSpecialMoveSeconds = 100.0f;
// Height difference within which a point counts as on a segment's road
// when it is placed on the racing line.
constexpr float kAnyHeight = 1000.0f;

} // namespace

RacerInfo* CurrentInfo(const Mission& mission) { return RaceHandler::GetRacerInfo(mission.iMissionRacerID); }

Racer* CurrentRacer(const Mission& mission)
{
    const RacerInfo* info = CurrentInfo(mission);
    return info != nullptr ? info->m_pMyRacer : nullptr;
}

// A rank past RANK_E reads RANK_E's score, so the index stays inside the array.
float Threshold(const MissionRule& rule, uint32_t rank)
{
    return static_cast<float>(rule.m_pRankScoreArray[std::min<uint32_t>(rank, RANK_E)]);
}

// Gives each rank one point less than the rank before, starting from the number of opponents, at
// most 7. Four racers give 3, 2, 1, 0 and then zeros; eight give 7 down to 1 over the first seven
// ranks. With no racers every threshold is 0.
void SetThresholdsFromRacerCount(MissionRule& rule, uint32_t racers)
{
    const int32_t top = racers > 7 ? 7 : static_cast<int32_t>(racers) - 1;
    for (uint32_t k = 0; k <= RANK_E; ++k)
        rule.m_pRankScoreArray[k] = k < racers && k < 7 ? std::max(top - static_cast<int32_t>(k), 0) : 0;
}

uint32_t NumActiveRacers()
{
    const RaceManager* race = RaceManager::s_pInstance;
    return race != nullptr ? race->GetNumActiveRacers() : 0;
}

uint32_t NumHumanRacers()
{
    const RaceManager* race = RaceManager::s_pInstance;
    return race != nullptr ? race->GetNumHumanRacers() : 0;
}

// 0 stands for no item as well as for an item without a set-up object.
uint32_t ItemSetupHash(const Item* item)
{
    return item != nullptr && item->m_pSetupObject != nullptr ? item->m_pSetupObject->m_uUniqueObjectNameHash : 0;
}

bool IsInSpecialMove(const Racer& racer)
{
    const RevengeManagerBase* move = racer.m_pRevengeManager;
    // Relies on the enum's order: every mode from kRevengeCutscene to kRevengeEnding counts as
    // being in the move.
    return move != nullptr && move->m_eRevengeMode >= kRevengeCutscene && move->m_eRevengeMode <= kRevengeEnding;
}

HUDController* Hud()
{
    const RaceManager* race = RaceManager::s_pInstance;
    return race != nullptr ? race->GetHudController() : nullptr;
}

void HudComment(uint32_t comment) { CommentaryManager::TriggerHUDComment(comment, 1000, false); }

// Judges by the racer's control state, not by a score or a flag; slots without info or without a
// racer are passed over.
uint32_t CountEliminatedRacers()
{
    uint32_t out = 0;
    for (uint32_t k = 0; k < RaceHandler::GetNumRacers(); ++k) {
        const RacerInfo* info = RaceHandler::GetRacerInfo(k);
        if (info != nullptr && info->m_pMyRacer != nullptr &&
            info->m_pMyRacer->GetControlStateID() == STATE_Control_Mission_Eliminated)
            ++out;
    }
    return out;
}

void StartSpecialMove(Racer& racer) { racer.TriggerRevenge(); }

void HoldSpecialMove(Racer& racer)
{
    // Only the special moves' own manager ever leaves Off: the plain one a
    // racer has without them keeps no move to hold.
    RevengeManagerBase* move = racer.m_pRevengeManager;
    if (move != nullptr && move->m_eRevengeMode != kRevengeOff)
        static_cast<RevengeManager*>(move)->m_fvRevengeDuration = kHeldSpecialMoveSeconds;
}

// The race time is a count of logic steps, turned into seconds by the length of one step. If a
// step lasted 1/60 s, 300 steps would give 5 s.
float ElapsedRaceSeconds() { return static_cast<float>(RaceHandler::GetRaceTime()) * GameTime::ms_fLogicTime.v; }

void StartSound(XoAL2_Noise* noise)
{
    if (noise != nullptr)
        noise->Start();
}

// Gives the racer only if it is the one the mission is now judging, so a kind can ignore messages
// about others with one null test.
Racer* MessageRacerOfCall(const Mission& mission, void* datum)
{
    Racer* racer = Mission::AsRacer(datum);
    return racer != nullptr && racer->m_uRacerID == mission.iMissionRacerID ? racer : nullptr;
}

bool CollisionOfCall(const Mission& mission, const MissionMessage& message)
{
    if (message.eMessageType != RacerToRacerCollision && message.eMessageType != RacerToWorldCollision)
        return false;
    // The second datum is read as a racer only when two racers collide. The mission's racer may be
    // on either side of such a collision.
    return MessageRacerOfCall(mission, message.lpdataA) != nullptr ||
           (message.eMessageType == RacerToRacerCollision && MessageRacerOfCall(mission, message.lpdataB) != nullptr);
}

namespace {

// The blind words of each score type whose line this mission has printed.
std::bitset<32> s_blindReported[kScoreType_Max];

// Tests and marks in one go, so a second call for the same word answers false even if nothing was
// printed. Marks are kept per score type, not per rule object. A word index of 32 or more has no
// bit and is reported each time.
bool FirstReport(const MissionRule& rule, uint32_t w)
{
    const auto type = static_cast<uint32_t>(rule.eScoreType);
    if (type >= kScoreType_Max || w >= s_blindReported[type].size())
        return true;
    const bool first = !s_blindReported[type].test(w);
    s_blindReported[type].set(w);
    return first;
}

// The mission row that holds the rule's blind data.
const char* BlindRow(const MissionRule& rule)
{
    static constexpr const char* kRows[] = {"BlindData1", "BlindData2", "BlindData3", "BlindData4"};
    // A hash cannot be turned back into its name, so each known row name is hashed and compared;
    // if none fits, the general wording is used.
    for (const char* row : kRows)
        if (Hash(row) == rule.iBlindDataHash)
            return row;
    return "blind data";
}

// The line of blind word `w` (`word` its text), once a mission.
void SayOfWord(const MissionRule& rule, uint32_t w, const char* word, const char* what, ...)
    __attribute__((format(printf, 4, 5)));

void SayOfWord(const MissionRule& rule, uint32_t w, const char* word, const char* what, ...)
{
    // Comes before any formatting, so a repeated complaint costs only the bit test.
    if (!FirstReport(rule, w))
        return;
    char row[48];
    std::snprintf(row, sizeof row, "%s word %u", BlindRow(rule), w);
    char line[160];
    va_list args;
    va_start(args, what);
    std::vsnprintf(line, sizeof line, what, args);
    va_end(args);
    // The text is formatted first and then passed as an argument, so a percent sign in the blind
    // word is not read as a format. For word 2 of BlindData1 reading abc, the row is "BlindData1
    // word 2" and the text starts with "abc" in quotes. At most 32 characters of the word are
    // shown.
    SayOfMissionValue(row, "\"%.32s\" %s", word != nullptr ? word : "", line);
}

} // namespace

void SayOfMissionValue(const char* row, const char* format, ...)
{
    char what[256];
    va_list args;
    va_start(args, format);
    // Text too long for the buffer is cut off, not overrun.
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    const GameSetup* game = MissionSheet::CurrentGameSetup();
    const char* mission = game != nullptr && game->m_szUniqueObjectNameString != nullptr
                              ? game->m_szUniqueObjectNameString
                              : "the mission";
    SayOnStandardError("%s: %s %s", mission, row, what);
}

// Has to run between missions: marks left from the last one would silence the same word of the
// same score type in the next.
void ForgetBlindReports()
{
    for (std::bitset<32>& words : s_blindReported)
        words.reset();
}

// Reads word `w` as a decimal whole number. An absent or unreadable word gives `missing`, but a
// readable one outside the range is moved to the nearer end. With 0 to 100, "250" gives 100, "-5"
// gives 0 and "12x" gives `missing`.
int32_t BlindWhole(MissionRule& rule, uint32_t w, int32_t lo, int32_t hi, int32_t missing)
{
    const char* word = w < rule.GetBlindDataCount() ? rule.GetBlindDataValue(w) : nullptr;
    if (word == nullptr)
        return missing;
    char* end = nullptr;
    // strtoll sets errno only on failure and never clears it, so an old ERANGE would make a good
    // word look too large.
    errno = 0;
    const long long value = std::strtoll(word, &end, 10);
    // The tests refuse, in turn, a word without digits, trailing characters, a leading space that
    // strtoll would skip, and a value too large for long long. That last one gives `missing` and
    // is not clamped.
    if (end == word || *end != '\0' || std::isspace(static_cast<unsigned char>(*word)) || errno == ERANGE) {
        SayOfWord(rule, w, word, "is no whole number: not taken");
        return missing;
    }
    if (value >= lo && value <= hi)
        return static_cast<int32_t>(value);
    const int32_t kept = value < lo ? lo : hi;
    SayOfWord(rule, w, word, "is outside %d to %d: taken as %d", lo, hi, kept);
    return kept;
}

// Unlike BlindWhole, this refuses a number outside the range instead of clamping it. `out` is
// written only on success, so the caller's value survives a failure.
bool BlindNumber(MissionRule& rule, uint32_t w, float lo, float hi, float* out)
{
    // "NONE" holds no words, though it is one.
    const char* word = w < rule.GetBlindDataCount() ? rule.GetBlindDataValue(w) : nullptr;
    if (word == nullptr)
        return false;
    char* end = nullptr;
    const float value = std::strtof(word, &end);
    // strtof accepts "inf" and "nan" as whole words, hence the test for a finite value.
    if (end != word && *end == '\0' && std::isfinite(value) && value >= lo && value <= hi) {
        *out = value;
        return true;
    }
    SayOfWord(rule, w, word, "is no number from %g to %g: not taken", static_cast<double>(lo), static_cast<double>(hi));
    return false;
}

// `missing` is returned as given and is not checked against the range, so it may lie outside to
// mark an absent value.
float BlindFloat(MissionRule& rule, uint32_t w, float missing, float lo, float hi)
{
    float value = missing;
    return BlindNumber(rule, w, lo, hi, &value) ? value : missing;
}

// Words come in twos, a name and its points, and the pair at word `w` fills slot w / 2. Four words
// "A 5 B 3" fill slots 0 and 1. A pair with unreadable points leaves its slot at zero, and later
// pairs keep their own slots.
bool ReadNamedPoints(MissionRule& rule, NamedPoints* pairs, uint32_t maxPairs)
{
    std::fill(pairs, pairs + maxPairs, NamedPoints{0, 0});
    const uint32_t words = rule.GetBlindDataCount();
    for (uint32_t w = 0; w < words; w += 2) {
        // A word is read into the rule's one buffer: each is used before the next is read.
        if (w / 2 >= maxPairs) {
            SayOfWord(rule, w, rule.GetBlindDataValue(w), "is past the %u pairs the kind takes: not taken", maxPairs);
            break;
        }
        if (w + 1 == words) {
            SayOfWord(rule, w, rule.GetBlindDataValue(w), "has no points after it: not taken");
            break;
        }
        const uint32_t hash = Hash(rule.GetBlindDataValue(w));
        // Readable points are clamped to 0 or more, so -1 can only mean that they could not be
        // read.
        const int32_t points = BlindWhole(rule, w + 1, 0, kMostItemPoints, -1);
        if (points >= 0)
            pairs[w / 2] = {hash, points};
    }
    // True says that the rule has words, not that a pair was taken.
    return words > 0;
}

// A limit of 0 counts as none. One already set is left alone, whatever its length.
void NeedTimeLimit(const char* kind, uint32_t seconds)
{
    if (RaceHandler::GetTimeLimit() != 0)
        return;
    DebugTTYPrint(tty::kGame, "%s: no time limit, %u s instead\n", kind, seconds);
    RaceHandler::AlterTimeLimit(static_cast<int32_t>(seconds));
}

void PostMissionMessage(Mission& mission, uint32_t type)
{
    // The message lives on this stack frame and is gone once the call returns; it carries no data
    // pointers.
    MissionMessage message{type, nullptr, nullptr, 0.0f};
    mission.bPostMissionMsg(&message);
}

// The first match wins, and empty rule slots are skipped.
MissionRule* RuleOfType(const Mission& mission, uint32_t scoreType)
{
    for (uint32_t i = 0; i < mission.GetNumRules(); ++i)
        if (MissionRule* rule = mission.GetRule(i); rule != nullptr && rule->eScoreType == scoreType)
            return rule;
    return nullptr;
}

Racer* RacerOfId(uint32_t id)
{
    const RaceManager* race = RaceManager::s_pInstance;
    return race != nullptr ? race->GetRacer(id) : nullptr;
}

// The "MISSION_StartFlag" item decides: without it nothing changes and the answer is false. With
// it the mission is marked as a rolling start even if the current racer or its controller is
// absent.
bool BeginRollingStart(Mission& mission)
{
    if (ItemManager::FindItemByTreeNameHash(Hash("MISSION_StartFlag")) == nullptr)
        return false;
    Racer* racer = CurrentRacer(mission);
    if (racer != nullptr && racer->m_pControl != nullptr) {
        // Every racer's controller is a Control.
        StateMachine& machine = static_cast<Control*>(racer->m_pControl)->m_StateMachine;
        machine.ReqGoto(racer->IsControlType_Human() ? STATE_Control_AIRacing_RollingStart_Human_KeepDistance
                                                     : STATE_Control_AIRacing_RollingStart_AI_KeepDistance);
        // The requested state is processed within this call, not left for a later update.
        machine.ProcessStateChanges();
    }
    mission.m_bRollingStart = true;
    return true;
}

Racer* HudStartRacer()
{
    const Mission* mission = Mission::Get();
    return mission != nullptr ? RacerOfId(mission->iMissionRacerID) : nullptr;
}

void ShowOverHeadIcon(Racer& racer, uint32_t hash)
{
    if (racer.m_pRenderComponent != nullptr)
        racer.m_pRenderComponent->ShowOverHeadIcon(hash, false);
}

// The countdown is cleared along with setting the flag, so one already running is not left marked
// as active.
void HoldRespawnUntilActivated(Item& item)
{
    item.m_fCurrentSpawnTime = 0.0f;
    item.Set(Item::kNoRespawnUntilActivate, true);
    item.Set(Item::kInRespawnCountdown, false);
}

void PlaceGadgetBoxes()
{
    constexpr uint32_t kGadgetBoxes = Hash("l_Gadgets");
    // The group's items must be added before the next call can activate them; both calls use the
    // same hash.
    ItemManager::AddAllLocatorItems(kGadgetBoxes, false);
    ItemManager::ActivateAllItemsInLocatorGroup(kGadgetBoxes, true, false, true, true);
}

// The number is appended without padding, so prefix "Group" and 3 hash as "Group3". The hash must
// match the full name, and names over 63 characters are cut.
uint32_t NumberedGroup(const char* prefix, uint32_t n)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s%u", prefix, n);
    return Hash(name);
}

void FocusRandomRacer(Mission& mission)
{
    // The test keeps the modulo from dividing by zero. With no racers the focus stays as it was
    // and no random number is drawn; with 6 racers a draw of 20 picks slot 2.
    if (const uint32_t n = RaceHandler::GetNumRacers(); n > 0)
        mission.lpFocusRacer = RacerOfId(RandGame.getRandMT_uint32_t() % n);
}

// Searches the first racing line only. `out` is cleared before the checks, so on false it holds no
// location from an earlier use.
bool LocateOnRacingLine(const KoVector3& pos, NavRacingLineLocation& out)
{
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    out.Clear();
    if (nav == nullptr || nav->m_uiRacingLines == 0)
        return false;
    out.m_pRacingLine = nav->m_aRacingLines.get();
    out.m_vWorldPos = pos;
    // The line and the world position have to be set first, as this update works on the location's
    // own fields.
    out.UpdatePositionInternal(kAnyHeight, NavRacingLineLocation::kUnboundedSearch, 0, false);
    return true;
}

// Puts the item `distance` along the racing line from the start marker, 2 units up along the
// track's up direction, facing down the line. `offset` is added as given, without being turned to
// the track. With no start marker or racing line the item stays where it is, though its transform
// is still marked dirty.
void PlaceDownRacingLine(Item& item, float distance, const KoVector3& offset)
{
    using Viff::NavData::NavTrackMarker;
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    const NavTrackMarker* start = nav != nullptr ? nav->FindTrackMarker(NavTrackMarker::START_LINE) : nullptr;
    // A location found from the line's first segment: a tracker would need
    // game memory and draw its line from the game's generator.
    NavRacingLineLocation from;
    if (start != nullptr && LocateOnRacingLine(start->m_vPos.Get(), from)) {
        NavRacingLineLocation at;
        const KoVector3 p1 = from.GetPointDownRacingLine(distance, &at, nullptr);
        // A second point 3 units further on serves only to give the heading.
        const KoVector3 p2 = from.GetPointDownRacingLine(distance + 3.0f, nullptr, nullptr);
        KoVector3 up(0.0f, 1.0f, 0.0f);
        at.GetTrackUp(&up);
        item.m_vGroundContactNormal = up;
        item.SetPosition(p1 + up * KoFloatInVec(2.0f) + offset);
        KoVector3 dir = p2 - p1;
        // Two points that coincide have no direction, and normalising a zero vector would divide
        // by zero.
        if (dir.GetLengthSquared().v > 1e-12f)
            dir.Normalise();
        // The angle is measured from +z towards +x: a line running along +z gives 0, one along +x
        // gives a quarter turn.
        item.m_qRotation.CreateRotation(up, std::atan2(dir.x, dir.z));
    }
    item.m_bWorldTransformDirty = true;
}

// 0 also means that there is no racing line, so callers cannot tell that from a point at distance
// 0.
float TrackDistAt(const KoVector3& pos)
{
    NavRacingLineLocation at;
    return LocateOnRacingLine(pos, at) ? at.GetTrackDist() : 0.0f;
}

void SpawnWorldEffectAt(uint32_t type, const KoVector3& at)
{
    WorldEffectParamData_Positioned where;
    where.m_rvPos = at;
    WorldEffectManager::Instance().SpawnEffect(type, &where);
}

uint32_t LocatorIndex(const Item* item)
{
    return item != nullptr && item->m_pLogicLocator != nullptr ? item->m_pLogicLocator->m_uSubDataHash : 0;
}

void BeginEffectEvent(Racer& racer, uint32_t index, bool restart)
{
    // The index is tested before the array is read, so an index out of range or an empty slot does
    // nothing.
    if (index < Racer::kNumEffectEvents && racer.m_effectEvents[index] != nullptr)
        RacerRaceServices::Get().BeginEffectEvent(racer.m_effectEvents[index], restart);
}

} // namespace MissionKind
