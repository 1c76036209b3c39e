#pragma once

#include <cstdint>

#include "progress/missions/Mission.h"
#include "race/MissionMessageType.h"

class HUDController;
class Item;
class XoAL2_Noise;
class MissionRule;
class NavRacingLineLocation;
class KoVector3;
class Racer;
class RacerInfo;

// What several rule kinds and plugins look up the same way.
namespace MissionKind {

// The race record and the racer of the racer a rule call is for (the
// mission's iMissionRacerID); null when the race has no such racer.
RacerInfo* CurrentInfo(const Mission& mission);
Racer* CurrentRacer(const Mission& mission);
// The rule's grade threshold `rank` (0 = AAA .. 6 = E) as a score.
float Threshold(const MissionRule& rule, uint32_t rank);
// Grades by place: with n racers the leader's n - 1 (7 at most) is AAA and
// each grade asks one less, none below 0 (eight racers: 7 .. 1; four: 3, 2,
// 1, 0, 0, 0, 0).
void SetThresholdsFromRacerCount(MissionRule& rule, uint32_t racers);
// The race manager's number of active and of human racers.
uint32_t NumActiveRacers();
uint32_t NumHumanRacers();
// The name hash of the item's set-up; 0 without a set-up.
uint32_t ItemSetupHash(const Item* item);
// Whether the racer's special move is under way (cut-scene, playing or
// ending); false without a special-move manager.
bool IsInSpecialMove(const Racer& racer);
// The race's HUD controller; null without a race or HUD.
HUDController* Hud();
// Triggers a commentary line shown on the HUD, relevant for a second.
void HudComment(uint32_t comment);
// Counts the racers of the race whose control has gone to the mission's
// eliminated state.
uint32_t CountEliminatedRacers();
// Starts the racer's special move (a racer without a move does nothing).
void StartSpecialMove(Racer& racer);
// Keeps a racer's special move under way from running out: its active
// phase lasts 100 seconds from each call.
void HoldSpecialMove(Racer& racer);
// The race clock in seconds.
float ElapsedRaceSeconds();
// Plays one of the mission's sounds when the audio has it.
void StartSound(XoAL2_Noise* noise);
// The racer a message datum names when the rule call is for that racer;
// null otherwise. A rule runs once per racer each step, so a kind that
// scores whichever racer a message names takes each message in the call
// for that racer only, and so once.
Racer* MessageRacerOfCall(const Mission& mission, void* datum);
// Whether a collision message concerns the racer of the rule call: its
// first racer, or either racer of a racer-to-racer collision.
bool CollisionOfCall(const Mission& mission, const MissionMessage& message);
// Calls visit(racer, item) for each item collected this step by the racer
// of the rule call (CollectUniversal messages with both data).
template <class Visit>
void ForEachCollectOfCall(Mission& mission, Visit visit);
// A name from the blind data with its number.
struct NamedPoints {
    uint32_t hash; // name hash of the word
    int32_t points;
};
// The most items a rule's blind data may have a mission lay on the track
// (every one is a live item with its collision body).
inline constexpr int32_t kMaxBlindItems = 64;
// The most points one item or hit may earn: the boss's own award.
inline constexpr int32_t kMostItemPoints = 1000;
// A mission row's value the game refuses or mends is said once a mission,
// on standard error, naming the mission (its set-up's name), the row and
// the value: "kart: mission_hit_contest: BlindData1 word 1 "1e10" is no
// whole number: not taken".
void SayOfMissionValue(const char* row, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Blind word `w` as a whole number (an optional sign and digits, nothing
// else) from `lo` to `hi`: one outside is brought to the nearer end, with a
// line; `missing` without the word, and for text that is no whole number,
// with a line.
int32_t BlindWhole(MissionRule& rule, uint32_t w, int32_t lo, int32_t hi, int32_t missing);
// Blind word `w` as a finite number from `lo` to `hi` (the range its use
// needs); `missing` without the word, and for text that is no such number
// ("nan", "inf", "1e39", "-1.5" for a rate), with a line.
float BlindFloat(MissionRule& rule, uint32_t w, float missing, float lo, float hi);
// The same without a fallback: false without the word or a number in range.
bool BlindNumber(MissionRule& rule, uint32_t w, float lo, float hi, float* out);
// A blind word's line is printed once a mission, however often the word is
// read (some are read each step): the mission's set-up forgets them.
void ForgetBlindReports();
// Fills `pairs` (cleared first, `maxPairs` long) from the rule's blind
// data read as pairs of words, a name then its points (a whole number from
// 0 to kMostItemPoints, BlindWhole); a name without its points is not
// taken, with a line. False, leaving them empty, when the rule has no blind
// data.
bool ReadNamedPoints(MissionRule& rule, NamedPoints* pairs, uint32_t maxPairs);
// For a kind that ends at the race's time limit or counts from it: a race
// without a limit gets one of `seconds`, with a line naming `kind`.
void NeedTimeLimit(const char* kind, uint32_t seconds);
// Posts a message without data (MissionFailed, MissionOver) to the mission.
void PostMissionMessage(Mission& mission, uint32_t type);
// The mission's rule of score type `scoreType`; null when none is installed.
MissionRule* RuleOfType(const Mission& mission, uint32_t scoreType);
// The race's racer `id`; null without a race or such a racer.
Racer* RacerOfId(uint32_t id);
// Calls visit(racer) for each active racer of the race.
template <class Visit>
void ForEachActiveRacer(Visit visit);
// Sends the current racer to its rolling start (people and computer
// racers keep their distance) and marks the mission's start rolling. The
// rolling start runs from the track's start flag: without one the racers
// keep their grid start (the rolling states would hand back at once,
// leaving a racer without control) and the answer is false.
bool BeginRollingStart(Mission& mission);
// The racer the mission is starting the HUD for: the mission calls a
// plugin's HUD start once for each racer. Null without a mission or racer.
Racer* HudStartRacer();
// Shows the over-head icon of `hash` above the racer (0: none).
void ShowOverHeadIcon(Racer& racer, uint32_t hash);
// Keeps a pickup from respawning by itself: it stays as it is until it is
// activated again.
void HoldRespawnUntilActivated(Item& item);
// Places the track's item boxes (locator group "l_Gadgets") and shows
// them: the arena kinds hide every item as they reset, and those whose
// boxes draw from a gadget sheet of their own bring the boxes back.
void PlaceGadgetBoxes();
// The name hash of "<prefix><n>", a locator group of a numbered set
// ("MISSION1_KOTHZone", 2: "MISSION1_KOTHZone2").
uint32_t NumberedGroup(const char* prefix, uint32_t n);
// The mission's focus racer becomes a racer of the race drawn from the
// game's generator; nothing without racers.
void FocusRandomRacer(Mission& mission);
// Places `out` at `pos` on racing line 0 of the current navigation; false,
// `out` left without a line, when there is no navigation or racing line.
bool LocateOnRacingLine(const KoVector3& pos, NavRacingLineLocation& out);
// Puts the item `distance` metres down racing line 0 from the start line,
// 2 m over the road plus `offset`, facing along it, its ground normal the
// road's, its world transform to be made again; without navigation or a
// start line it stays where it is.
void PlaceDownRacingLine(Item& item, float distance, const KoVector3& offset);
// The track distance of `pos` along racing line 0; 0 without navigation.
float TrackDistAt(const KoVector3& pos);
// Plays world effect `type` once at `at`, upright.
void SpawnWorldEffectAt(uint32_t type, const KoVector3& at);
// The item's locator index (its locator's sub-data); 0 without a locator.
uint32_t LocatorIndex(const Item* item);
// Begins the racer's effect event `index` when the racer has it.
void BeginEffectEvent(Racer& racer, uint32_t index, bool restart);

} // namespace MissionKind

template <class Visit>
void MissionKind::ForEachActiveRacer(Visit visit)
{
    const uint32_t active = NumActiveRacers();
    for (uint32_t id = 0; id < active; ++id)
        if (Racer* racer = RacerOfId(id))
            visit(*racer);
}

template <class Visit>
void MissionKind::ForEachCollectOfCall(Mission& mission, Visit visit)
{
    for (uint32_t m = 0; m < mission.GetNumMessages(); ++m) {
        const MissionMessage& message = mission.GetMessage(m);
        if (message.eMessageType != CollectUniversal || message.lpdataB == nullptr)
            continue;
        if (Racer* racer = MessageRacerOfCall(mission, message.lpdataA))
            visit(*racer, *static_cast<Item*>(message.lpdataB));
    }
}

