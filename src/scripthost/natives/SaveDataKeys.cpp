/*
 * Gives scripts numbered access to the save data: a constant table ties a key to the handlers that
 * read, write and, for some options, preview it. FindSaveDataKey finds a key's row, and
 * SaveDataKeyArgs tells how many arguments of the key's own stand before the value. A handler
 * takes its arguments, its profile and the place for its result from the SaveDataKeyCall. Option
 * handlers work on the current profile's options, whereas profile handlers work on the profile in
 * the call. Most handlers are templates over a field or a member function, so a new plain key
 * needs just a table row.
 */
#include "scripthost/natives/SaveDataKeys.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "framework/RunFailure.h"
#include "progress/AchievementProgress.h"
#include "progress/Licence.h"
#include "progress/ProgressHooks.h"
#include "progress/SaveData.h"
#include "progress/VexaMilesTracker.h"
#include "progress/achievements/AchievementManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace VM {

namespace {

// The current licence is looked up on each call, so options follow a change of profile. The index
// is used unchecked and must be a valid one. The reference leads into the save data itself: a
// write through it changes what is saved.
SaveOptionsData& SdkOptions() { return g_SaveData.m_OptionsData[g_SaveData.m_uCurrentLicence]; }

// A percentage as the level the mixer and the screen take.
float SdkLevel(int32_t percent) { return static_cast<float>(percent) / 100.0f; }

// --- options ------------------------------------------------------------------

// Each option's place in the option set.
constexpr auto kSdkRacers = [](SaveOptionsData& o) -> auto& { return o.m_RuleData.m_iNumRacers; };
// Lambdas without captures can be template arguments, so one getter and one setter template serve
// these options. The deduced return type lets each keep the type of its own field.
constexpr auto kSdkLaps = [](SaveOptionsData& o) -> auto& { return o.m_RuleData.m_iNumLaps; };
constexpr auto kSdkDifficulty = [](SaveOptionsData& o) -> auto& { return o.m_RuleData.m_eDifficulty; };
constexpr auto kSdkItems = [](SaveOptionsData& o) -> auto& { return o.m_RuleData.m_eItemTypes; };
// A switch: it is written through SetSwitch, which needs no range.
constexpr auto kSdkGimmicks = [](SaveOptionsData& o) -> auto& { return o.m_RuleData.m_bGimmicksEnabled; };
constexpr auto kSdkCatchUp = [](SaveOptionsData& o) -> auto& { return o.m_RuleData.m_bCatchUpEnabled; };
// The three volumes are kept as percentages and become levels, by SdkLevel, when they are
// previewed.
constexpr auto kSdkMusic = [](SaveOptionsData& o) -> auto& { return o.m_AudioData.m_iMusicVolume; };
constexpr auto kSdkEffects = [](SaveOptionsData& o) -> auto& { return o.m_AudioData.m_iEffectsVolume; };
constexpr auto kSdkSpeech = [](SaveOptionsData& o) -> auto& { return o.m_AudioData.m_iSpeechVolume; };
constexpr auto kSdkCommentator = [](SaveOptionsData& o) -> auto& { return o.m_AudioData.m_bCommentatorEnabled; };
constexpr auto kSdkPlayList = [](SaveOptionsData& o) -> auto& { return o.m_AudioData.m_iPlayList; };
constexpr auto kSdkBrightness = [](SaveOptionsData& o) -> auto& { return o.m_DisplayData.m_iBrightness; };

// Brings a number, enumeration or switch to one signed type; a switch gives 0 or 1. It needs no
// call, so the table can also hold it as the reader of a previewed option's stored value.
template <auto field>
int32_t StoredOption()
{
    return static_cast<int32_t>(field(SdkOptions()));
}

// Reads the current profile's options; the profile in the call plays no part.
template <auto field>
void GetOption(const SaveDataKeyCall& call)
{
    call.args->result = StoredOption<field>();
}

// A value the key cannot hold is not stored, with a line: the save would
// keep it (racers 1000, a volume of -5) for every later race and load.
bool SdkInRange(const SaveDataKeyCall& call, int64_t value, int64_t lo, int64_t hi)
{
    // Both ends belong to the range. The 64-bit parameters take signed and unsigned 32-bit numbers
    // without changing their sign.
    if (value >= lo && value <= hi)
        return true;
    SayOnStandardError("SaveGame_Set: key %d: %lld is outside %lld to %lld: not stored", Arg<int32_t>(call.args, 0),
                       static_cast<long long>(value), static_cast<long long>(lo), static_cast<long long>(hi));
    // Refusing is left to the caller, which must return without storing.
    return false;
}

// Switches store whether the value is non-zero.
template <auto field>
void SetSwitch(const SaveDataKeyCall& call)
{
    field(SdkOptions()) = call.Flag();
}

// Numbers are stored within their range; one without a range (the play
// list, which nothing reads) as its 32 bits.
template <auto field, const SaveOptionRange* range = nullptr>
bool StoreOption(const SaveDataKeyCall& call)
{
    auto& option = field(SdkOptions());
    using Option = std::remove_reference_t<decltype(option)>;
    // Read as signed, so that 0xFFFFFFFB is compared as -5 and fails a lower bound of 0.
    const auto value = static_cast<int32_t>(call.Value());
    // Decided at compile time: for an option without a range the check is not compiled, so the
    // null pointer is never followed.
    if constexpr (range != nullptr) {
        if (!SdkInRange(call, value, range->lo, range->hi))
            return false;
    }
    // The cast to the field's own type comes after the check, because a narrower type could turn a
    // bad value into one that looks valid.
    option = static_cast<Option>(value);
    // Tells SdkSetBrightness that the value was taken and may be shown.
    return true;
}

// Drops StoreOption's result, since the table's handlers return nothing.
template <auto field, const SaveOptionRange* range = nullptr>
void SetOption(const SaveDataKeyCall& call)
{
    StoreOption<field, range>(call);
}

// For keys that answer with a fixed number. Their rows have no setter, so nothing is kept for
// them.
template <int value>
void Answer(const SaveDataKeyCall& call)
{
    call.args->result = value;
}

// The pad scheme of the controller argument 1 names (0 without one).
void SdkGetControllerConfig(const SaveDataKeyCall& call)
{
    call.args->result = SaveData::GetControllerConfig(OptionalArg<uint32_t>(call.args, 1, 0));
}

// Schemes are not set from here: every controller named, a negative one
// standing for all sixteen, is passed on to a setter that keeps nothing.
void SdkSetControllerConfig(const SaveDataKeyCall& call)
{
    // Argument 2 names the controller when writing, whereas reading takes it from argument 1. Left
    // out, it is controller 0. It is read as signed so that a negative number can be told apart.
    const int32_t controller = OptionalArg<int32_t>(call.args, 2, 0);
    const int value = static_cast<int>(call.Value());
    if (controller >= 0) {
        SaveData::SetControllerConfig(static_cast<uint32_t>(controller), value);
        return;
    }
    for (uint32_t c = 0; c < 16; ++c)
        SaveData::SetControllerConfig(c, value);
}

// The previews pass a value on without writing the option set, so the stored value stays available
// for going back. A percentage of 75 goes out as 0.75.
void PreviewMusic(int32_t percent) { SaveAudioData::SetMusicVolume(SdkLevel(percent)); }
void PreviewEffects(int32_t percent) { SaveAudioData::SetEffectsVolume(SdkLevel(percent)); }
void PreviewSpeech(int32_t percent) { SaveAudioData::SetSpeechVolume(SdkLevel(percent)); }
// Takes a number, like the volume previews, so that it fits the same table column.
void PreviewCommentator(int32_t on) { SaveAudioData::SetCommentatorEnabled(on != 0); }
void PreviewBrightness(int32_t percent)
{
    // The hook is optional: while none is set, the brightness is not passed on.
    if (GetProgressHooks().setBrightness != nullptr)
        GetProgressHooks().setBrightness(SdkLevel(percent));
}

// The brightness is seen as soon as it is stored.
void SdkSetBrightness(const SaveDataKeyCall& call)
{
    // Shows what was stored, read back from the option. A refused value changes neither the save
    // nor the screen.
    if (StoreOption<kSdkBrightness, &SaveDisplayData::kBrightnesses>(call))
        PreviewBrightness(StoredOption<kSdkBrightness>());
}

// --- profile values -----------------------------------------------------------

template <auto get>
void LicenceUint(const SaveDataKeyCall& call)
{
    // The getter is a template argument, so each table row gets a plain function of its own. It
    // runs on the profile in the call, which need not be the current one.
    call.args->result = static_cast<unsigned>((call.licence.*get)());
}

template <auto get>
void LicenceInt(const SaveDataKeyCall& call)
{
    // The signed form, for getters whose answer may be negative or a yes or no.
    call.args->result = static_cast<int>((call.licence.*get)());
}

// Of the hash (or other number) that is the key's argument.
template <auto get>
void LicenceIntOf(const SaveDataKeyCall& call)
{
    // KeyArg(0) is the key's own argument, so a key read this way also needs its argument count in
    // SaveDataKeyArgs.
    call.args->result = static_cast<int>((call.licence.*get)(call.KeyArg(0)));
}

template <auto get>
void LicenceUintOf(const SaveDataKeyCall& call)
{
    call.args->result = static_cast<unsigned>((call.licence.*get)(call.KeyArg(0)));
}

// The difficulty comes from Licence and not from the script's arguments, so the same call can
// answer differently once the difficulty changes.
template <auto get>
void LicenceIntOfDifficulty(const SaveDataKeyCall& call)
{
    call.args->result = static_cast<int>((call.licence.*get)(Licence::GetTournamentDifficultyFromHash()));
}

template <auto set>
void SetLicenceFlag(const SaveDataKeyCall& call)
{
    (call.licence.*set)(call.Flag());
}

// Passes the value on with no range check here; keys that need one have a setter of their own,
// such as SdkSetVexaMilesCash.
template <auto set>
void SetLicenceUint(const SaveDataKeyCall& call)
{
    (call.licence.*set)(call.Value());
}

// Bought in the shop, not given.
template <auto set>
void SetLicenceOwned(const SaveDataKeyCall& call)
{
    (call.licence.*set)(call.KeyArg(0), call.Flag(), false);
}

// The event number is the key's own argument, and the flag follows it as the value.
template <auto set>
void SetLicenceEventPlayed(const SaveDataKeyCall& call)
{
    (call.licence.*set)(static_cast<int32_t>(call.KeyArg(0)), call.Flag());
}

// Asks the achievement manager and not the profile. The number is read straight from argument 1
// and not through KeyArg.
template <auto get>
void AchievementHash(const SaveDataKeyCall& call)
{
    call.args->result = static_cast<unsigned>((g_achievementManager.*get)(Arg<uint32_t>(call.args, 1)));
}

// A new array of `n` elements as the result; false when none could be made.
bool ArrayResult(const SaveDataKeyCall& call, int n)
{
    // The array is made in the result itself, so callers fill it in place. They must return on
    // false, as there is then nothing to fill.
    return VrnScriptVMArrayTypeHandler::CreateArray(&call.args->result, n);
}

// This number also selects the option set that the option keys read and write.
void SdkGetCurrentLicence(const SaveDataKeyCall& call) { call.args->result = static_cast<unsigned>(g_SaveData.m_uCurrentLicence); }
void SdkSetCurrentLicence(const SaveDataKeyCall& call) { g_SaveData.SetCurrentLicence(call.Value()); }

// The save image lies outside the script heap: the script gets its own copy.
void SdkGetLicenceName(const SaveDataKeyCall& call)
{
    call.args->result = VrnScriptVM::CreateRefString(call.licence.GetLicenceName());
}

void SdkSetLicenceName(const SaveDataKeyCall& call)
{
    // Argument 0 is the key and the key's own arguments follow, so the value stands at 1 +
    // keyArgs: argument 1 when the key has none. A null text leaves the name as it was.
    if (const char* name = Arg<const char*>(call.args, static_cast<int>(1 + call.keyArgs)); name != nullptr)
        call.licence.SetLicenceName(name);
}

// Bounds the result array, the local buffer and both loops, so they must change together.
constexpr int kSdkCreateIdBytes = 8;

void SdkGetMiiCreateId(const SaveDataKeyCall& call)
{
    if (!ArrayResult(call, kSdkCreateIdBytes))
        return;
    const uint8_t* id = call.licence.GetLicenceMiiCreateId();
    for (int i = 0; i < kSdkCreateIdBytes; ++i)
        SetElement(call.args->result, static_cast<uint32_t>(i), static_cast<int>(id[i]));
}

// The eight bytes come as a script array of numbers, each 0 to 255; bytes
// past a shorter array are 0.
void SdkSetMiiCreateId(const SaveDataKeyCall& call)
{
    const VrnScriptVM::VMValue array = ArgValue(call.args, 1);
    // A longer array is cut to eight elements, which keeps the loop inside the buffer.
    const int size = std::min(VrnScriptVMArrayTypeHandler::GetSize(array), kSdkCreateIdBytes);
    uint8_t id[kSdkCreateIdBytes] = {};
    for (int i = 0; i < size; ++i) {
        // Kept at full width until it is checked: narrowed first, 256 would pass as 0.
        const int32_t byte = VrnScriptVMArrayTypeHandler::Get(array, i)->get<int32_t>();
        // One bad element refuses the whole id. The bytes gather in a local buffer, so the profile
        // still has its old id.
        if (!SdkInRange(call, byte, 0, UINT8_MAX))
            return;
        id[i] = static_cast<uint8_t>(byte);
    }
    call.licence.SetLicenceMiiCreateId(id);
}

// One check for both byte-sized Mii values. The value is compared as signed, so -1 is refused and
// not stored as 255.
void SetMiiByte(const SaveDataKeyCall& call, void (Licence::*set)(uint8_t))
{
    if (SdkInRange(call, static_cast<int32_t>(call.Value()), 0, UINT8_MAX))
        (call.licence.*set)(static_cast<uint8_t>(call.Value()));
}

// Miles to spend are what the profile earned less what it spent: a script
// spending more than it has would wrap them to four billion.
void SdkSetVexaMilesCash(const SaveDataKeyCall& call)
{
    // The upper bound is what the same profile has earned: with 500 miles, 500 is stored, while
    // 501 and -1 are refused.
    if (SdkInRange(call, static_cast<int32_t>(call.Value()), 0, call.licence.GetLicenceVexaMiles()))
        call.licence.SetLicenceVexaMilesCash(call.Value());
}

// Binds the member setter, so that the table gets a function with the handlers' signature.
void SetMiiDatabaseIndex(const SaveDataKeyCall& call) { SetMiiByte(call, &Licence::SetLicenceMiiDatabaseIndex); }
void SetMiiDatabase(const SaveDataKeyCall& call) { SetMiiByte(call, &Licence::SetLicenceMiiDatabase); }

// Gives [completed, total], counted by the achievement manager and not taken from the profile in
// the call.
void GetChallengesCompleted(const SaveDataKeyCall& call)
{
    AchievementProgress progress;
    g_achievementManager.GetOverallProgress(nullptr, &progress);
    if (!ArrayResult(call, 2))
        return;
    SetElement(call.args->result, 0, static_cast<int>(progress.m_iNumComplete));
    SetElement(call.args->result, 1, static_cast<int>(progress.m_iTotal));
}

// The colour the miles tracker gives the profile's miles; 0 without one.
void SdkGetLicenceColour(const SaveDataKeyCall& call)
{
    const VexaMilesTracker* tracker = VexaMilesTracker::s_pInstance;
    call.args->result =
        static_cast<unsigned>(tracker != nullptr ? tracker->GetLicenceColourForMiles(call.licence.GetLicenceVexaMiles()) : 0);
}

// Of the achievements counted; 0 while none is.
void GetPercentageChallengesCompleted(const SaveDataKeyCall& call)
{
    AchievementProgress progress;
    g_achievementManager.GetOverallProgress(nullptr, &progress);
    // The test also keeps the division from a zero total. Fractions are dropped: 2 of 3 gives 66,
    // and 100 is reached when the whole count is complete.
    call.args->result = static_cast<unsigned>(progress.m_iTotal > 0 ? 100 * progress.m_iNumComplete / progress.m_iTotal : 0);
}

void SdkSetMissionUnlocked(const SaveDataKeyCall& call)
{
    call.licence.SetLicenceMissionUnlocked(call.KeyArg(0), call.Flag());
}

// The rank byte is signed.
void SdkGetMissionRank(const SaveDataKeyCall& call)
{
    // The cast to int8_t must come before the widening: a byte of 0xFF then gives -1 and not 255.
    call.args->result = static_cast<int>(static_cast<int8_t>(call.licence.GetLicenceMissionRank(call.KeyArg(0))));
}

// Gives [unlocked, best position] for the cup whose hash is the key's argument, at the difficulty
// that Licence reports.
void GetGrandPrixInfo(const SaveDataKeyCall& call)
{
    const uint32_t hash = call.KeyArg(0);
    const TournamentInfo& info = call.licence.GetLicenceTournamentInfo(hash, Licence::GetTournamentDifficultyFromHash());
    if (!ArrayResult(call, 2))
        return;
    // The unlocked flag alone is not enough: a hash that IsProperGP rejects is reported as locked.
    SetElement(call.args->result, 0, info.m_bUnlocked && call.licence.IsProperGP(hash) ? 1 : 0);
    SetElement(call.args->result, 1, static_cast<int>(info.m_uBestPosition));
}

void GetGrandPrixPosition(const SaveDataKeyCall& call)
{
    call.args->result = static_cast<int>(
        call.licence.GetLicenceTournamentBestPosition(call.KeyArg(0), Licence::GetTournamentDifficultyFromHash()));
}

// The shape shared by both best-time keys: [time, racer hash, 1 if a user set it or else 0].
// Scripts read it by position, so the order is fixed.
void BestTimeResult(const SaveDataKeyCall& call, const BestTime& entry)
{
    if (!ArrayResult(call, 3))
        return;
    SetElement(call.args->result, 0, static_cast<unsigned>(entry.m_uTime));
    SetElement(call.args->result, 1, static_cast<unsigned>(entry.m_uRacerHash));
    SetElement(call.args->result, 2, entry.m_bUserSet ? 1 : 0);
}

void GetTrackBestLap(const SaveDataKeyCall& call)
{
    // This key takes two arguments of its own, which is why its row in kSaveDataAccesors says 2.
    BestTimeResult(call, call.licence.GetBestLap(call.KeyArg(0), call.KeyArg(1)));
}

// Over the laps of the current profile's options, whichever profile is read.
void GetTrackBestRaceTime(const SaveDataKeyCall& call)
{
    // Changing the lap option therefore changes which record this key answers with.
    const auto laps = static_cast<uint32_t>(SdkOptions().m_RuleData.m_iNumLaps);
    BestTimeResult(call, call.licence.GetBestRaceTime(call.KeyArg(0), laps));
}

// When written, the racer is the value itself; when read, the key takes a hash as its own
// argument. SaveDataKeyArgs makes that difference.
void SdkSetLicenceRacerUsed(const SaveDataKeyCall& call) { call.licence.SetLicenceRacerUsed(call.Value()); }
void SdkSetLicenceTrackUsed(const SaveDataKeyCall& call) { call.licence.SetLicenceTrackUsed(call.Value()); }

void SdkGetFirstTimeFlag(const SaveDataKeyCall& call)
{
    // The argument is narrowed to a byte, so bits above the lowest eight are lost: 0x101 asks for
    // flag 1.
    call.args->result = call.licence.GetFirstTimeFlag(static_cast<uint8_t>(call.KeyArg(0))) ? 1 : 0;
}

// The flags are the key's argument; no value is read.
void SdkSetFirstTimeFlag(const SaveDataKeyCall& call)
{
    call.licence.SetFirstTimeFlag(static_cast<uint8_t>(call.KeyArg(0)));
}

void GetTrophyAwarded(const SaveDataKeyCall& call)
{
    call.args->result = static_cast<int>(call.licence.GetLicenceTrophyAwarded(call.KeyArg(0)));
}

// The columns are the key, its reader, its writer and, for options that can be tried out, the
// preview and the reader of the stored value. A null reader or writer means the key does not work
// in that direction. Scripts pass these numbers, so a key must keep its number. The search takes
// the first match, so a number may appear once; the order of rows is otherwise free.
constexpr SaveDataKey kSaveDataKeys[] = {
    // options of the current profile
    {1, GetOption<kSdkRacers>, SetOption<kSdkRacers, &SaveRuleData::kRacers>},
    {2, GetOption<kSdkLaps>, SetOption<kSdkLaps, &SaveRuleData::kLaps>},
    {3, GetOption<kSdkDifficulty>, SetOption<kSdkDifficulty, &SaveRuleData::kDifficulties>},
    {4, GetOption<kSdkItems>, SetOption<kSdkItems, &SaveRuleData::kItemTypes>},
    {5, GetOption<kSdkGimmicks>, SetSwitch<kSdkGimmicks>},
    {6, GetOption<kSdkCatchUp>, SetSwitch<kSdkCatchUp>},
    {SD_CONTROLS_CONFIG, SdkGetControllerConfig, SdkSetControllerConfig},
    {8, Answer<1>, nullptr}, // rumble: always on
    {9, Answer<0>, nullptr}, // motion controls, their availability, the wheel: none
    {10, Answer<0>, nullptr},
    {11, Answer<0>, nullptr},
    {12, GetOption<kSdkMusic>, SetOption<kSdkMusic, &SaveAudioData::kVolumes>, PreviewMusic, StoredOption<kSdkMusic>},
    {13, GetOption<kSdkEffects>, SetOption<kSdkEffects, &SaveAudioData::kVolumes>, PreviewEffects,
     StoredOption<kSdkEffects>},
    {14, GetOption<kSdkSpeech>, SetOption<kSdkSpeech, &SaveAudioData::kVolumes>, PreviewSpeech, StoredOption<kSdkSpeech>},
    {15, GetOption<kSdkCommentator>, SetSwitch<kSdkCommentator>, PreviewCommentator, StoredOption<kSdkCommentator>},
    {16, GetOption<kSdkPlayList>, SetOption<kSdkPlayList>},
    {17, GetOption<kSdkBrightness>, SdkSetBrightness, PreviewBrightness, StoredOption<kSdkBrightness>},
    // profile values
    {SD_LICENCE_CURRENT_LICENCE, SdkGetCurrentLicence, SdkSetCurrentLicence},
    {21, LicenceInt<&Licence::GetLicenceIsBlank>, SetLicenceFlag<&Licence::SetLicenceIsBlank>},
    {22, LicenceInt<&Licence::GetTutorialPlayed>, SetLicenceFlag<&Licence::SetTutorialPlayed>},
    {23, SdkGetLicenceName, SdkSetLicenceName},
    {24, LicenceUint<&Licence::GetLicenceNationality>, SetLicenceUint<&Licence::SetLicenceNationality>},
    {25, LicenceUint<&Licence::GetLicencePortrait>, SetLicenceUint<&Licence::SetLicencePortrait>},
    {26, LicenceInt<&Licence::GetLicenceMiiDatabaseIndex>, SetMiiDatabaseIndex},
    {27, LicenceInt<&Licence::GetLicenceMiiDatabase>, SetMiiDatabase},
    {28, SdkGetMiiCreateId, SdkSetMiiCreateId},
    {29, SdkGetLicenceColour, nullptr},
    {30, LicenceUint<&Licence::GetLicenceTimePlayed>, nullptr},
    {31, LicenceUint<&Licence::GetLicenceVexaMiles>, nullptr},
    {32, LicenceUint<&Licence::GetLicenceVexaMilesCash>, SdkSetVexaMilesCash},
    {33, LicenceUint<&Licence::GetLicenceRacePoints>, nullptr},
    {34, LicenceUint<&Licence::GetLicencePercentageUnlocked>, nullptr},
    {35, LicenceUint<&Licence::GetLicenceMissionPercentageUnlocked>, nullptr},
    {36, LicenceUint<&Licence::GetLicenceGrandPrixPercentageUnlocked>, nullptr},
    {37, LicenceUint<&Licence::GetLicenceDriversPercentageUnlocked>, nullptr},
    {38, LicenceUint<&Licence::GetLicenceTracksPercentageUnlocked>, nullptr},
    {39, LicenceUint<&Licence::GetLicenceTimeTrialPercentageBeaten>, nullptr},
    {40, GetPercentageChallengesCompleted, nullptr},
    {41, GetChallengesCompleted, nullptr},
    {42, LicenceUint<&Licence::GetLicenceFavouriteRacer>, nullptr},
    {43, LicenceUint<&Licence::GetLicenceFavouriteTrack>, nullptr},
    {44, LicenceUint<&Licence::GetLicenceSoloEvents>, nullptr},
    {45, LicenceUint<&Licence::GetLicenceSoloWins>, nullptr},
    {46, LicenceUint<&Licence::GetLicenceGroupEvents>, nullptr},
    {47, LicenceUint<&Licence::GetLicenceGroupWins>, nullptr},
    {48, LicenceUint<&Licence::GetLicenceRacesPlayed>, nullptr},
    {49, LicenceUint<&Licence::GetLicenceTimeTrialsPlayed>, nullptr},
    {50, LicenceUint<&Licence::GetLicenceMissionsPlayed>, nullptr},
    {51, LicenceUint<&Licence::GetLicenceOtherEventsPlayed>, nullptr},
    {52, LicenceUint<&Licence::GetLicenceDistanceTravelled>, nullptr},
    {53, LicenceUint<&Licence::GetLicenceLongestDrift>, nullptr},
    {54, LicenceUint<&Licence::GetLicenceLongestWheelie>, nullptr},
    {55, LicenceUint<&Licence::GetLicenceLongestJump>, nullptr},
    {56, LicenceUint<&Licence::GetLicenceNumTricksPerformed>, nullptr},
    {57, LicenceIntOf<&Licence::GetLicenceMissionJustUnlocked>, nullptr},
    {58, LicenceInt<&Licence::GetLicenceMissionLastPlayed>, nullptr},
    {59, LicenceInt<&Licence::GetLicenceMissionLastUnplayed>, nullptr},
    {60, LicenceInt<&Licence::GetLicenceMissionFirstUnplayed>, nullptr},
    {61, LicenceIntOfDifficulty<&Licence::GetLicenceTournamentLastUnplayed>, nullptr},
    {62, LicenceIntOfDifficulty<&Licence::GetLicenceTournamentFirstUnplayed>, nullptr},
    {63, LicenceIntOf<&Licence::GetLicenceMissionUnlocked>, SdkSetMissionUnlocked},
    {64, SdkGetMissionRank, nullptr},
    {66, GetGrandPrixInfo, nullptr},
    {SD_LICENCE_GRAND_PRIX_POSITION, GetGrandPrixPosition, nullptr},
    {68, LicenceUint<&Licence::GetLicenceItemsCollectedCount>, nullptr},
    {69, LicenceUint<&Licence::GetLicenceOpponentHits>, nullptr},
    {70, LicenceUint<&Licence::GetLicenceItemsUsed>, nullptr},
    {71, LicenceUint<&Licence::GetLicenceGimmicksDestroyed>, nullptr},
    {72, LicenceIntOf<&Licence::GetLicenceDriverOwned>, SetLicenceOwned<&Licence::SetLicenceDriverOwned>},
    {73, LicenceIntOf<&Licence::GetLicenceStageOwned>, SetLicenceOwned<&Licence::SetLicenceStageOwned>},
    {74, LicenceIntOf<&Licence::GetLicenceMusicOwned>, SetLicenceOwned<&Licence::SetLicenceMusicOwned>},
    {75, LicenceIntOf<&Licence::GetLicencePictureOwned>, SetLicenceOwned<&Licence::SetLicencePictureOwned>},
    {76, LicenceIntOf<&Licence::GetLicenceMovieOwned>, SetLicenceOwned<&Licence::SetLicenceMovieOwned>},
    {77, nullptr, SetLicenceFlag<&Licence::SetLicenceGPCreditsPlayed>},
    {78, nullptr, SetLicenceFlag<&Licence::SetLicenceMissionCreditsPlayed>},
    {79, GetTrackBestLap, nullptr},
    {80, GetTrackBestRaceTime, nullptr},
    {SD_LICENCE_RACER_USED, LicenceUintOf<&Licence::GetLicenceRacerUsed>, SdkSetLicenceRacerUsed},
    {82, nullptr, SdkSetLicenceTrackUsed},
    {83, nullptr, SetLicenceEventPlayed<&Licence::SetLicenceSingleEventPlayed>},
    {84, nullptr, SetLicenceEventPlayed<&Licence::SetLicenceGroupEventPlayed>},
    {85, SdkGetFirstTimeFlag, SdkSetFirstTimeFlag},
    {86, GetTrophyAwarded, nullptr},
    {87, LicenceUint<&Licence::GetLicenceTrophyProgress>, nullptr},
    {SD_LICENCE_TROPHY_NAME_HASH, AchievementHash<&AchievementManager::GetAchievementNameHash>, nullptr},
    {89, AchievementHash<&AchievementManager::GetAchievementIconHash>, nullptr},
    {SD_LICENCE_TROPHY_DESCRIPTION_HASH, AchievementHash<&AchievementManager::GetAchievementDescriptionHash>, nullptr},
    {91, LicenceIntOf<&Licence::GetLicenceTimeTrialBeaten>, nullptr},
};

// The keys that take arguments of their own before the value, and how many.
struct SaveDataAccesor {
    int32_t key;
    // Moves the value along: writing key 72 takes the hash as argument 1 and the flag as argument
    // 2.
    uint32_t keyArgs;
};
// A key that gains or loses a KeyArg in its handler must be changed here too, or the value is read
// from the wrong argument.
constexpr SaveDataAccesor kSaveDataAccesors[] = {
    {63, 1}, {57, 1}, {64, 1}, {65, 1}, {72, 1}, {73, 1}, {74, 1}, {76, 1}, {75, 1},
    {86, 1}, {87, 1}, {79, 2}, {66, 1}, {80, 1}, {83, 1}, {84, 1}, {85, 1}, {91, 1},
};

} // namespace

// Null means the number is no key. The row lies in a constant table, so the pointer stays valid
// for the whole run. A row that is found may still lack the reader or writer that is wanted, so
// that pointer needs its own test.
const SaveDataKey* FindSaveDataKey(int32_t key)
{
    for (const SaveDataKey& row : kSaveDataKeys)
        if (row.key == key)
            return &row;
    return nullptr;
}

// Reading the grand prix position or a racer's use takes the hash first.
uint32_t SaveDataKeyArgs(int32_t key, bool get)
{
    // Tested before the table because the table cannot tell reading from writing: a row there
    // would move the value when these keys are written.
    if (get && (key == SD_LICENCE_GRAND_PRIX_POSITION || key == SD_LICENCE_RACER_USED))
        return 1;
    for (const SaveDataAccesor& row : kSaveDataAccesors)
        if (row.key == key)
            return row.keyArgs;
    // Keys without a row take none, so their value is argument 1. An unknown key gives 0 as well,
    // so this result does not show that a key exists.
    return 0;
}

} // namespace VM
