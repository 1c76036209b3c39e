/*
 * Turns one row of the achievement table into an Achievement object. CreateAchievementOfKind
 * hashes the row's "Type" text, walks kKinds for the entry with the same hash, gathers the row's
 * variables into a Params and hands that to the entry's create function. Simple kinds are built by
 * a lambda in the table, while those that must first translate a word, such as a cup or take-out
 * type, go through a named function and SubType. A creator that fails returns null before anything
 * is allocated, so a caller gets either a complete object that it owns or nothing. No state is
 * kept between calls.
 */
#include "progress/achievements/AchievementKinds.h"

#include <iterator>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "progress/achievements/career/AchievementAllAchievements.h"
#include "progress/achievements/driving/AchievementAvoidHazard.h"
#include "progress/achievements/driving/AchievementBackwardsWinner.h"
#include "progress/achievements/driving/AchievementBoost.h"
#include "progress/achievements/driving/AchievementCatchUpAndWin.h"
#include "progress/achievements/career/AchievementCupWinner.h"
#include "progress/achievements/driving/AchievementDontFallOut.h"
#include "progress/achievements/driving/AchievementDrift.h"
#include "progress/achievements/driving/AchievementHighSpeedEndLap.h"
#include "progress/achievements/driving/AchievementHighSpeedStart.h"
#include "progress/achievements/combat/AchievementHitEnemyWithValtor.h"
#include "progress/achievements/combat/AchievementHitObject.h"
#include "progress/achievements/combat/AchievementHitObjectAndSave.h"
#include "progress/achievements/combat/AchievementHitObjectAndWin.h"
#include "progress/achievements/driving/AchievementHoldOn.h"
#include "progress/achievements/driving/AchievementMiles.h"
#include "progress/achievements/career/AchievementMusic.h"
#include "progress/achievements/online/AchievementNetworkFriend.h"
#include "progress/achievements/online/AchievementNetworkLap.h"
#include "progress/achievements/online/AchievementNetworkWin.h"
#include "progress/achievements/driving/AchievementNoCollide.h"
#include "progress/achievements/driving/AchievementPersonalBest.h"
#include "progress/achievements/career/AchievementPlayedGames.h"
#include "progress/achievements/career/AchievementRacers.h"
#include "progress/achievements/combat/AchievementSecondaryInputTakeOut.h"
#include "progress/achievements/career/AchievementShopping.h"
#include "progress/achievements/driving/AchievementSlipstream.h"
#include "progress/achievements/career/AchievementStaffGhost.h"
#include "progress/achievements/career/AchievementStarRanking.h"
#include "progress/achievements/combat/AchievementTakeOut.h"
#include "progress/achievements/career/AchievementTracks.h"
#include "progress/achievements/driving/AchievementTrick.h"
#include "progress/achievements/AchievementTutorial.h"
#include "progress/achievements/combat/AchievementValtor.h"
#include "progress/achievements/combat/AchievementValtorSpecial.h"
#include "progress/achievements/driving/AchievementWheely.h"
#include "progress/achievements/career/AchievementZentrixWinner.h"
#include "resources/formats/ExcelData.h"

namespace {

// A row's parameters; a variable the row lacks reads as 0 or "".
struct Params {
    // Reads the full set of variables whatever the kind, so a creator picks what it needs and
    // ignores the rest. The strings are held as pointers, not copies, so a Params should be used
    // only while the row's text is alive; here it is a temporary that lasts for one create call.
    explicit Params(const Column& row)
        : iv1(row.GetInt("IntVariable1", 0)),
          fv1(row.GetFloat("FloatVariable1", 0.0f)),
          sv{row.GetString("StringVariable1", ""), row.GetString("StringVariable2", ""),
             row.GetString("StringVariable3", ""), row.GetString("StringVariable4", ""),
             row.GetString("StringVariable5", "")}
    {
    }
    // The whole-number variable as an unsigned count. A negative cell is not rejected: -1 becomes
    // 4294967295, a count out of practical reach.
    uint32_t Required() const { return static_cast<uint32_t>(iv1); }
    // The name hash of string variable n (1 to 5).
    uint32_t HashOf(int n) const { return Hash(sv[n - 1]); }
    // Compares hashes, not text, as the keyword lookup does, so both follow the same matching
    // rules of Hash.
    bool Is(int n, const char* word) const { return HashOf(n) == Hash(word); }

    // Kept signed because some kinds take it as it stands; those that want a count go through
    // Required.
    int32_t iv1;
    float fv1;
    // Zero-based, while HashOf, Is and SubType take n from 1: StringVariable1 is sv[0] and
    // StringVariable5 is sv[4]. An n outside 1 to 5 would read beyond the array.
    const char* sv[5];
};

// A sub-type word and its value.
struct Word {
    const char* text;
    // Holds enumerators of several enums as a plain number; the creator that chose the word list
    // casts it back to the matching enum.
    uint32_t value;
};

// The value of string variable n among `words`; false when it names none.
template <size_t N> bool SubType(const Params& p, int n, const Word (&words)[N], uint32_t& value)
{
    // The array's size is deduced from the argument, so a word added to a list is searched without
    // further change. With "WinEveryCup" in the variable and kCupTypes as the list, the third
    // entry matches and value becomes eWinEveryCup.
    for (const Word& word : words)
        if (p.Is(n, word.text)) {
            value = word.value;
            return true;
        }
    // On failure value is left as the caller set it, so the return must be tested before it is
    // used. The message prints the raw cell text, which helps to find the misspelt row.
    DebugTTYPrint(tty::kGame,
                  "Achievement with an unknown sub-type \"%s\" in "
                  "<Resource\\AchievementsList>\n",
                  p.sv[n - 1]);
    return false;
}

// The texts in these lists must match the words typed in the sheet; renaming one here makes the
// rows that use the old word fail in SubType.
const Word kCupTypes[] = {
    {"WinFirst", AchievementCupWinner::eWinFirstCup},
    {"WinEveryRaceInACup", AchievementCupWinner::eWinEveryRaceInCup},
    {"WinEveryCup", AchievementCupWinner::eWinEveryCup},
    {"CompleteCups", AchievementCupWinner::eCompleteCups},
};
const Word kMissionTypes[] = {
    {"Any", kMissionType_Any}, {"AllStarring", kMissionType_AllStarring}, {"AllStandard", kMissionType_AllStandard},
    {"All", kMissionType_All}, {"Specific", kMissionType_Specific},
};
// Ranks run from 0 for "AAA" to 6 for "E". StarRanking searches this list itself instead of
// calling SubType, because an unlisted rank is accepted there.
const Word kRanks[] = {{"AAA", 0}, {"AA", 1}, {"A", 2}, {"B", 3}, {"C", 4}, {"D", 5}, {"E", 6}};
const Word kTakeOutTypes[] = {
    {"Rival", AchievementTakeOut::kTO_Rival},     {"Online", AchievementTakeOut::kTO_Network},
    {"Triple", AchievementTakeOut::kTO_Triple},   {"Ram", AchievementTakeOut::kTO_Ram},
    {"Zentrix", AchievementTakeOut::kTO_Zentrix},
};

// StringVariable1 chooses the cup goal and IntVariable1 gives the count, which is passed on for
// each of the four types.
Achievement* CupWinner(const Params& p)
{
    uint32_t type = 0;
    if (!SubType(p, 1, kCupTypes, type))
        return nullptr;
    return new AchievementCupWinner(static_cast<AchievementCupWinner::eAchievementCupTypes>(type), p.Required());
}

// Any rank word not listed asks for E.
Achievement* StarRanking(const Params& p)
{
    // The variables are not read in order: StringVariable2 holds the mission type, StringVariable3
    // the rank and StringVariable1 the mission's name. Only an unknown mission type makes the row
    // fail.
    uint32_t type = 0;
    if (!SubType(p, 2, kMissionTypes, type))
        return nullptr;
    // Starts at E so that a missing or unlisted word still yields a usable rank: "B" gives 3,
    // while "F" matches nothing and leaves 6.
    uint32_t rank = 6;
    for (const Word& word : kRanks)
        if (p.Is(3, word.text))
            rank = word.value;
    // StringVariable1 counts only for "Specific"; for the other mission types its text is ignored
    // and 0 is passed.
    const uint32_t mission = type == kMissionType_Specific ? p.HashOf(1) : 0;
    return new AchievementStarRanking(rank, static_cast<MissionTypeRequired>(type), mission);
}

Achievement* TakeOut(const Params& p)
{
    uint32_t type = 0;
    // Nothing has been allocated at this point, so returning null leaks nothing.
    if (!SubType(p, 1, kTakeOutTypes, type))
        return nullptr;
    return new AchievementTakeOut(static_cast<AchievementTakeOut::TakeOutType>(type), p.Required());
}

Achievement* SecondaryInputTakeOut(const Params&)
{
    DebugTTYPrint(tty::kGame, "Creating a 'Secondary Input Takeout' Achievement\n");
    return new AchievementSecondaryInputTakeOut();
}

// Racer SV1, tracks SV2, SV4 and SV5, object SV3.
template <class Kind> Achievement* OnThreeTracks(const Params& p)
{
    // The object's name sits in StringVariable3, between the tracks, hence the jump from 2 to 4.
    // The array ends with this function, so a Kind must take what it needs from it in its
    // constructor.
    const uint32_t tracks[3] = {p.HashOf(2), p.HashOf(4), p.HashOf(5)};
    return new Kind(p.HashOf(1), tracks, p.HashOf(3), p.Required());
}

// Serves kinds whose constructors take three name hashes and a count. It reads StringVariable1 to
// StringVariable3 in order and leaves the last two alone.
template <class Kind> Achievement* OnOneTrack(const Params& p)
{
    return new Kind(p.HashOf(1), p.HashOf(2), p.HashOf(3), p.Required());
}

struct Kind {
    // Must equal the text in the sheet's "Type" column. If two entries shared a keyword, the first
    // in kKinds would win and the second would never be made.
    const char* keyword;
    // A plain function pointer, so a lambda in the table may not capture anything; what it needs
    // has to come through Params.
    Achievement* (*create)(const Params&);
};

// clang-format off
const Kind kKinds[] = {
    {"MilesAndLicense", [](const Params& p) -> Achievement* { return new AchievementMiles(p.Required()); }},
    {"CupWinner", CupWinner},
    {"PersonalBest", [](const Params& p) -> Achievement* { return new AchievementPersonalBest(p.Is(1, "All")); }},
    {"Drift", [](const Params& p) -> Achievement* { return new AchievementDrift(p.fv1); }},
    {"Slipstream", [](const Params& p) -> Achievement* { return new AchievementSlipstream(p.fv1); }},
    {"Wheelie", [](const Params& p) -> Achievement* { return new AchievementWheely(p.iv1); }},
    {"Trick", [](const Params& p) -> Achievement* { return new AchievementTrick(p.Required(), p.HashOf(1), p.HashOf(2)); }},
    {"HighSpeedStart", [](const Params& p) -> Achievement* { return new AchievementHighSpeedStart(p.Required()); }},
    {"HighSpeedEndLap", [](const Params& p) -> Achievement* { return new AchievementHighSpeedEndLap(p.Required()); }},
    {"CatchUpAndWin", [](const Params& p) -> Achievement* { return new AchievementCatchUpAndWin(p.iv1); }},
    {"HoldOn", [](const Params& p) -> Achievement* { return new AchievementHoldOn(p.iv1); }},
    {"StarRanking", StarRanking},
    {"NetworkLap", [](const Params&) -> Achievement* { return new AchievementNetworkLap(); }},
    {"NetworkWin", [](const Params&) -> Achievement* { return new AchievementNetworkWin(); }},
    {"SecondaryInputTakeOut", SecondaryInputTakeOut},
    {"TakeOut", TakeOut},
    {"Shopping", [](const Params& p) -> Achievement* { return new AchievementShopping(!p.Is(1, "All")); }},
    {"AllRacers", [](const Params&) -> Achievement* { return new AchievementRacers(); }},
    {"AllTracks", [](const Params&) -> Achievement* { return new AchievementTracks(); }},
    {"StaffGhost", [](const Params& p) -> Achievement* { return new AchievementStaffGhost(p.Is(1, "All")); }},
    {"BackwardsWinner", [](const Params&) -> Achievement* { return new AchievementBackwardsWinner(); }},
    {"ZentrixWinner", [](const Params&) -> Achievement* { return new AchievementZentrixWinner(); }},
    {"NoCollide", [](const Params&) -> Achievement* { return new AchievementNoCollide(); }},
    {"PlayedGames", [](const Params& p) -> Achievement* { return new AchievementPlayedGames(p.Required()); }},
    {"ValtorSpecial", [](const Params& p) -> Achievement* {
         return new AchievementValtorSpecial(p.HashOf(1), p.HashOf(2), p.Required()); }},
    {"HitObject", OnOneTrack<AchievementHitObject>},
    {"HitObjectAndWin", OnOneTrack<AchievementHitObjectAndWin>},
    {"HitObjectAndSave", OnThreeTracks<AchievementHitObjectAndSave>},
    {"EnemyValtor", OnThreeTracks<AchievementHitEnemyWithValtor>},
    {"DontFallOut", [](const Params& p) -> Achievement* { return new AchievementDontFallOut(p.HashOf(1), p.HashOf(2)); }},
    {"AvoidHazard", [](const Params& p) -> Achievement* { return new AchievementAvoidHazard(p.HashOf(1), p.HashOf(2)); }},
    {"FriendPlay", [](const Params&) -> Achievement* { return new AchievementNetworkFriend(); }},
    {"Limbo", [](const Params&) { return new Achievement(); }},
    {"AllTrophies", [](const Params&) -> Achievement* { return new AchievementAllAchievements(); }},
    {"Valtor", [](const Params& p) -> Achievement* {
         // Any word but "All" selects the rival form, without a message, since this choice does
         // not pass through SubType. The two names are then taken from StringVariable2 and
         // StringVariable3.
         return new AchievementValtor(p.Is(1, "All") ? AchievementValtor::eVAT_All : AchievementValtor::eVAT_Rival,
                                      p.HashOf(2), p.HashOf(3)); }},
    {"AllMusic", [](const Params&) -> Achievement* { return new AchievementMusic(); }},
    {"Boost", [](const Params& p) -> Achievement* { return new AchievementBoost(p.iv1); }},
    {"Tutorial", [](const Params&) -> Achievement* { return new AchievementTutorial(); }},
};
// clang-format on
static_assert(std::size(kKinds) == 38, "37 kinds and the plain one");

} // namespace

// The result comes from new and belongs to the caller. AchievementManager::Setup gives it to
// AddAchievement, and Clear deletes it later.
Achievement* CreateAchievementOfKind(const Column& row)
{
    // The row's keyword is hashed once, outside the loop, while the table's keywords are hashed as
    // they are compared. Params is built only after a match, so a row with an unknown keyword has
    // no variables read.
    const uint32_t type = Hash(row.GetString("Type", ""));
    for (const Kind& kind : kKinds)
        if (Hash(kind.keyword) == type)
            return kind.create(Params(row));
    // Reached when the whole table has been tried. Setup skips such a row and goes on with the
    // next, so one bad keyword does not stop the rest.
    DebugTTYPrint(tty::kGame, "Unknown type of Achievement in <Resource\\AchievementsList>\n");
    return nullptr;
}
