/*
 * Stores the rules of a game mode as script-set parameters and gives them back to scripts.
 * SetParam and both GetParam methods pick a parameter by the hash of its name; text becomes an
 * owned copy, a number or a hash, and space-separated lists become arrays with a count beside
 * them. While a tournament is in progress, the hooks in s_tournament can answer some reads in
 * place of the stored values and can replace the special racers. Those racers sit in two parallel
 * arrays, type hash and availability, which the sort and the shuffle must keep in step. FreeOwned
 * releases the owned memory for both Initialise and the destructor.
 */
#include "resources/setup/GameSetup.h"

#include <cstring>
#include <new>
#include <utility>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "resources/setup/SetupListTokens.h"

namespace {

// Parameter keys: the name hashes of the parameter names.
constexpr uint32_t kGameType_Main = Hash("GameType_Main");
constexpr uint32_t kGameType_Sub = Hash("GameType_Sub");
constexpr uint32_t kScoreType = Hash("ScoreType");
constexpr uint32_t kScoreType_Data = Hash("ScoreType_Data");
constexpr uint32_t kRankScores = Hash("RankScores");
constexpr uint32_t kHasTraffic = Hash("HasTraffic");
constexpr uint32_t kGameStyle = Hash("GameStyle");
constexpr uint32_t kAITargetLapTime = Hash("AITargetLapTime");
constexpr uint32_t kLapLimit = Hash("LapLimit");
constexpr uint32_t kTimeLimit = Hash("TimeLimit");
constexpr uint32_t kUseCheckpoints = Hash("UseCheckpoints");
constexpr uint32_t kFillEmptySlotsWithAI = Hash("FillEmptySlotsWithAI");
constexpr uint32_t kMaxUserRacers = Hash("MaxUserRacers");
constexpr uint32_t kMaxSpecialRacers = Hash("MaxSpecialRacers");
constexpr uint32_t kMissionName = Hash("MissionName");
constexpr uint32_t kMissionMusicName = Hash("MissionMusicName");
constexpr uint32_t kFrontEndMissionName = Hash("FrontEndMissionName");
constexpr uint32_t kFrontEndMissionDescription = Hash("FrontEndMissionDescription");
constexpr uint32_t kMissionInstructions = Hash("MissionInstructions");
constexpr uint32_t kBlindData1 = Hash("BlindData1");
constexpr uint32_t kBlindData2 = Hash("BlindData2");
constexpr uint32_t kBlindData3 = Hash("BlindData3");
constexpr uint32_t kBlindData4 = Hash("BlindData4");
constexpr uint32_t kNeedHealth = Hash("NeedHealth");
constexpr uint32_t kAllowRespawn = Hash("AllowRespawn");
constexpr uint32_t kSpawnItemPickups = Hash("SpawnItemPickups");
constexpr uint32_t kLimitUserRacerTypes = Hash("LimitUserRacerTypes");
constexpr uint32_t kSpecialExtraRacers = Hash("SpecialExtraRacers");
constexpr uint32_t kTrackSelectList = Hash("TrackSelectList");
constexpr uint32_t kGhostFlag = Hash("GhostFlag");
constexpr uint32_t kGhostCharacter = Hash("GhostCharacter");
constexpr uint32_t kGridSort = Hash("GridSort");
constexpr uint32_t kMissionAIType = Hash("MissionAIType");
constexpr uint32_t kMissionGadgets = Hash("MissionGadgets");
constexpr uint32_t kItemsFileName = Hash("ItemsFileName");
constexpr uint32_t kItemExtraSetupLoads = Hash("ItemExtraSetupLoads");
constexpr uint32_t kIsRealMission = Hash("IsRealMission");
constexpr uint32_t kUnlocked = Hash("Unlocked");

// The stored scripts name the keys by these values.
static_assert(kGameType_Main == 0xAA4AA75Du && kGameStyle == 0x244EC398u && kRankScores == 0x1350A55Cu);
static_assert(kBlindData1 == 0xB8CBD86Fu && kBlindData4 == 0x20118980u && kTrackSelectList == 0xA51691C8u);
static_assert(kItemExtraSetupLoads == 0x7FF14281u && kUnlocked == 0xA35D16A4u);

// This has to equal the hash of the "viff" row in the type table of BaseSetup.cpp, since
// LoadRecord finds the load operation by it.
constexpr uint32_t kViff = Hash("viff");

// Pairs the text a script may give for the main game type with the number that is stored. Reading
// the parameter gives the number, not the text.
struct GameTypeName {
    const char* name;
    uint32_t type;
};
constexpr GameTypeName kGameTypes[] = {
    {"kGameType_Race", 1},      {"kGameType_TimeTrial", 2},   {"kGameType_Mission", 3},
    {"kGameType_CarViewer", 4}, {"kGameType_NetworkRace", 5}, {"kGameType_TsoViewer", 6},
};

using VMValue = VrnScriptVM::VMValue;

VMValue UintValue(uint32_t v)
{
    VMValue out;
    // uint32_t need not be unsigned int on every platform, so the cast fixes the type that is
    // assigned.
    out = static_cast<unsigned int>(v);
    return out;
}

VMValue IntValue(int v)
{
    VMValue out;
    out = v;
    return out;
}

VMValue FloatValue(float v)
{
    VMValue out;
    out = v;
    return out;
}

// A counted copy of a string the setup owns: a script may keep the value
// after the setup has replaced or freed its own text. Null for none.
VMValue TextValue(const char* text)
{
    VMValue out;
    if (text != nullptr)
        out = VrnScriptVM::CreateRefString(text);
    return out;
}

// Null keeps the old text, so a parameter given without a string changes nothing. The old buffer
// is freed before `text` is read, so `text` must not point into it.
void ReplaceText(char** field, const char* text)
{
    if (text == nullptr)
        return;
    delete[] *field;
    const size_t length = std::strlen(text);
    *field = new char[length + 1];
    std::memcpy(*field, text, length + 1);
}

using setup_lists::CountTokens;
using setup_lists::ForEachToken;
using setup_lists::TokenHash;

// A list longer than the designed work buffer is refused, not cut.
bool ListFits(const char* list)
{
    // The length is that of the whole text, separators included, and a list of exactly
    // kMaxListLength characters still fits. The callers leave the earlier list untouched when this
    // returns false.
    if (std::strlen(list) <= GameSetup::kMaxListLength)
        return true;
    DebugTTYPrint(tty::kGame, "GameSetup: list \"%.40s...\" is longer than %u characters; refused\n", list,
                  GameSetup::kMaxListLength);
    return false;
}

} // namespace

GameSetup::GameSetup(uint32_t nameHash)
{
    // The base constructor has set 0x01, so an object of this class carries 0x21 and IsA answers
    // for both levels.
    m_uClassNameFlag |= kClass_GameSetup;
    m_uUniqueObjectNameHash = nameHash;
    // Initialise begins by freeing, so the owned pointers and the track count must already hold
    // valid values when the constructor body starts.
    GameSetup::Initialise();
}

GameSetup::~GameSetup() { FreeOwned(); }

// Leaves pointers null and list counts 0, so it can run any number of times: delete[] on null does
// nothing, and a loop over a count of 0 does not touch its array.
void GameSetup::FreeOwned()
{
    for (char** text : {&m_szMissionMusicName, &m_szMissionName, &m_BlindData1, &m_BlindData2, &m_BlindData3,
                        &m_BlindData4, &m_szGameStyle}) {
        delete[] *text;
        *text = nullptr;
    }
    delete[] m_pRankScoreArray;
    delete[] m_pLimitUserRacerTypeHashArray;
    delete[] m_pSpecialExtraRacerTypeHashArray;
    delete[] m_SpecialRacerAvailableArray;
    delete[] m_pMissionGadgetsHashArray;
    // The names go before the array that holds them, and the count is cleared only at the end
    // because this loop depends on it.
    for (uint32_t i = 0; i < m_uTrackSelectCount; ++i)
        delete[] m_pTrackSelectNameArray[i];
    delete[] m_pTrackSelectNameArray;
    m_pRankScoreArray = m_pLimitUserRacerTypeHashArray = m_pSpecialExtraRacerTypeHashArray = nullptr;
    m_pMissionGadgetsHashArray = nullptr;
    m_SpecialRacerAvailableArray = nullptr;
    m_pTrackSelectNameArray = nullptr;
    m_uLimitUserRacerTypeCount = m_uSpecialExtraRacerTypeCount = m_uTrackSelectCount = m_uMissionGadgetsCount = 0;
}

// The rule arrays and the mission text ids are not reset.
void GameSetup::Initialise()
{
    // This comes before the defaults because it also empties the lists and texts that the lines
    // below do not mention. The inherited lists of resource files and setup requests are not
    // emptied.
    FreeOwned();
    m_iNumRules = 0;
    m_uGameTypeMain = 1;
    m_uGameTypeSub = 0;
    m_eScoreType = 0;
    m_fScoreTypeData = 0.0f;
    m_bDoesHealthApply = false;
    m_bAllowRespawn = true;
    m_iSpawnItemPickups = 0;
    m_bFillEmptySlotsWithAI = true;
    m_uLapLimitCount = 0;
    m_uTimeLimitCount = 0;
    m_bUseCheckpoints = false;
    m_uMaxUserRacers = 8;
    m_uMaxSpecialRacers = 0;
    m_uGhostFlag = 0;
    m_uGhostCharacter = 0;
    m_eGridSort = 1;
    m_uMissionAITypeHash = 0;
    m_uHasTraffic = 0;
    m_fAITargetLapTime = 60.0f;
}

// Replaces a hash array and its count from a space-separated list. The text is walked twice, first
// to count and then to fill, and both walks must use the same separators or `i` could run past the
// new array. "a b c" gives a count of 3 and three hashes in that order. A list with no tokens
// gives count 0 and an array that is empty but not null.
void GameSetup::SetHashList(const char* list, uint32_t* count, uint32_t** hashes)
{
    if (!ListFits(list))
        return;
    delete[] *hashes;
    *count = CountTokens(list, " ");
    *hashes = new uint32_t[*count]();
    uint32_t i = 0;
    ForEachToken(list, " ", [&](const char* token, size_t length) { (*hashes)[i++] = TokenHash(token, length); });
}

void GameSetup::SetSpecialExtraRacers(const char* list)
{
    // SetHashList makes the same test, but it has no way to report a refusal. Without the return
    // here, a refused list would keep the old racers and yet mark them all available again, losing
    // what RemoveSpecialAsDuplicate had recorded.
    if (!ListFits(list))
        return;
    SetHashList(list, &m_uSpecialExtraRacerTypeCount, &m_pSpecialExtraRacerTypeHashArray);
    // The availability array is indexed like the hash array, so it is made again for the new
    // count. new bool[] leaves its elements unset; ResetRacerAvailability gives them their first
    // value.
    delete[] m_SpecialRacerAvailableArray;
    m_SpecialRacerAvailableArray = new bool[m_uSpecialExtraRacerTypeCount];
    ResetRacerAvailability();
}

// Unlike the other lists this one keeps the names themselves, since a script reads them back as
// text.
void GameSetup::SetTrackSelectList(const char* list)
{
    if (!ListFits(list))
        return;
    // The old names are freed while m_uTrackSelectCount still holds the old count; the new count
    // is stored only afterwards.
    for (uint32_t i = 0; i < m_uTrackSelectCount; ++i)
        delete[] m_pTrackSelectNameArray[i];
    delete[] m_pTrackSelectNameArray;
    m_uTrackSelectCount = CountTokens(list, " ");
    m_pTrackSelectNameArray = new char*[m_uTrackSelectCount]();
    uint32_t i = 0;
    ForEachToken(list, " ", [&](const char* token, size_t length) {
        // A token is a pointer and a length inside the list, with no terminator of its own, so the
        // copy gets one.
        char* name = new char[length + 1];
        std::memcpy(name, token, length);
        name[length] = '\0';
        m_pTrackSelectNameArray[i++] = name;
    });
}

// Each named setup is requested with the item class bit: such a request
// finds the item setup of that name, never a body, racer or track setup.
void GameSetup::AddExtraSetupLoads(const char* list)
{
    // Requests are added to those already there, so setting this parameter twice keeps both sets;
    // the list parameters replace theirs.
    if (!ListFits(list))
        return;
    ForEachToken(list, " ,\t\n", [this](const char* token, size_t length) {
        // A request that cannot be allocated is left out, and the walk goes on with the next name.
        if (SetupLoadRequestInfo* request = AddSetupLoadRequestInfoToList()) {
            request->m_uSetupNameHash = TokenHash(token, length);
            request->m_uClassTypeFlag = kClass_ItemSetup;
            // 0 means the request goes through whatever m_uExtraInfoFlag holds when
            // ProcessSetupLoadRequestList runs.
            request->m_uLoadFlag = 0;
        }
    });
}

// Argument `index` is the parameter's name hash and its values follow it. Parameters that need
// text test `text` for null and keep their old value without it, while numeric ones take the word
// or float as it comes. An unknown key has no effect.
void GameSetup::SetParam(uint32_t index, const setup_args::Args* args)
{
    using namespace setup_args;
    auto value = [args, index] { return Word(args, index + 1); }; // read only where an integer is meant
    const char* text = Text(args, index + 1);
    switch (Word(args, index)) {
    case kGameType_Main:
        if (text != nullptr) {
            // Set before the search so that an unknown name ends as 0 and not as the earlier type.
            // "kGameType_Mission" gives 3; an integer argument is stored as it is, without a range
            // check.
            m_uGameTypeMain = 0;
            for (const GameTypeName& type : kGameTypes)
                if (std::strcmp(text, type.name) == 0)
                    m_uGameTypeMain = type.type;
        } else {
            m_uGameTypeMain = value();
        }
        break;
    case kGameType_Sub: m_uGameTypeSub = value(); break;
    case kScoreType: m_eScoreType = value(); break;
    case kScoreType_Data: m_fScoreTypeData = Float(args, index + 1); break;
    case kRankScores: {
        // The array is made once, filled with zeros, and reused. A later call overwrites only the
        // leading scores: 10 8 6 followed by a call with 5 leaves 5 8 6.
        if (m_pRankScoreArray == nullptr)
            m_pRankScoreArray = new uint32_t[kNumRankScores]();
        for (uint32_t i = 0; Has(args, index + 1 + i); ++i) {
            // The test comes after Has, so exactly kNumRankScores values pass without a message;
            // it takes one more to print it and stop before writing past the array.
            if (i == kNumRankScores) {
                DebugTTYPrint(tty::kGame, "GameSetup: more than %u rank scores; the rest ignored\n", kNumRankScores);
                break;
            }
            m_pRankScoreArray[i] = Word(args, index + 1 + i);
        }
        break;
    }
    case kHasTraffic: m_uHasTraffic = value(); break;
    case kGameStyle: ReplaceText(&m_szGameStyle, text); break;
    case kAITargetLapTime: m_fAITargetLapTime = Float(args, index + 1); break;
    case kLapLimit: m_uLapLimitCount = value(); break;
    case kTimeLimit: m_uTimeLimitCount = value(); break;
    case kUseCheckpoints: m_bUseCheckpoints = true; break; // whatever the value, as designed
    case kFillEmptySlotsWithAI: m_bFillEmptySlotsWithAI = value() != 0; break;
    case kMaxUserRacers: m_uMaxUserRacers = value(); break;
    case kMaxSpecialRacers: m_uMaxSpecialRacers = value(); break;
    case kMissionName: ReplaceText(&m_szMissionName, text); break;
    case kMissionMusicName: ReplaceText(&m_szMissionMusicName, text); break;
    case kFrontEndMissionName: m_uFrontEndMissionName = value(); break;
    case kFrontEndMissionDescription: m_uFrontEndMissionDescription = value(); break;
    case kMissionInstructions:
        // Only the hash of the text is kept, so reading this parameter back gives a number. The
        // two front-end texts above are stored directly from an integer argument.
        if (text != nullptr)
            m_uMissionInstructionHash = Hash(text);
        break;
    case kBlindData1: ReplaceText(&m_BlindData1, text); break;
    case kBlindData2: ReplaceText(&m_BlindData2, text); break;
    case kBlindData3: ReplaceText(&m_BlindData3, text); break;
    case kBlindData4: ReplaceText(&m_BlindData4, text); break;
    case kNeedHealth: m_bDoesHealthApply = value() != 0; break;
    case kAllowRespawn: m_bAllowRespawn = value() != 0; break;
    case kSpawnItemPickups: m_iSpawnItemPickups = value(); break;
    case kLimitUserRacerTypes:
        if (text != nullptr)
            SetHashList(text, &m_uLimitUserRacerTypeCount, &m_pLimitUserRacerTypeHashArray);
        break;
    case kSpecialExtraRacers:
        if (text != nullptr)
            SetSpecialExtraRacers(text);
        break;
    case kTrackSelectList:
        if (text != nullptr)
            SetTrackSelectList(text);
        break;
    case kGhostFlag: m_uGhostFlag = value(); break;
    case kGhostCharacter: m_uGhostCharacter = value(); break;
    // Only the low byte is kept: 0x101 would be stored as 1.
    case kGridSort: m_eGridSort = static_cast<uint8_t>(value()); break;
    case kMissionAIType:
        if (text != nullptr)
            m_uMissionAITypeHash = Hash(text);
        break;
    case kMissionGadgets:
        if (text != nullptr)
            SetHashList(text, &m_uMissionGadgetsCount, &m_pMissionGadgetsHashArray);
        break;
    case kItemsFileName:
        // The file joins the setup's resource list as a shared "viff" load with load flag 0, so
        // StartLoadResources takes it on every call. Setting the parameter again adds another
        // record and does not replace the first.
        if (text != nullptr)
            if (ResourceLoadInfo* record = AddResourceLoadInfoToList())
                record->FillInResourceLoadInfo(text, 0, kViff, false, false);
        break;
    case kItemExtraSetupLoads:
        if (text != nullptr)
            AddExtraSetupLoads(text);
        break;
    // IsRealMission and Unlocked end here as well: they can be read but not set.
    default:
        break;
    }
}

// Answers the parameters that both GetParam methods share. True means the key was recognised, not
// that there is a value: BlindData1 with no text gives true and leaves a null value, which stops
// the caller from searching further. On false, `out` is untouched.
bool GameSetup::GetCommon(uint32_t key, VMValue* out) const
{
    switch (key) {
    case kGameType_Main: *out = UintValue(m_uGameTypeMain); return true;
    case kGameType_Sub: *out = UintValue(m_uGameTypeSub); return true;
    case kScoreType: *out = UintValue(m_eScoreType); return true;
    case kScoreType_Data: *out = FloatValue(m_fScoreTypeData); return true;
    case kUseCheckpoints: *out = IntValue(m_bUseCheckpoints ? 1 : 0); return true;
    case kMaxUserRacers: *out = UintValue(m_uMaxUserRacers); return true;
    case kMissionMusicName: *out = TextValue(m_szMissionMusicName); return true;
    case kBlindData1: *out = TextValue(m_BlindData1); return true;
    case kBlindData2: *out = TextValue(m_BlindData2); return true;
    case kBlindData3: *out = TextValue(m_BlindData3); return true;
    case kBlindData4: *out = TextValue(m_BlindData4); return true;
    case kSpawnItemPickups: *out = UintValue(m_iSpawnItemPickups); return true;
    case kGhostFlag: *out = UintValue(m_uGhostFlag); return true;
    case kGhostCharacter: *out = UintValue(m_uGhostCharacter); return true;
    default: return false;
    }
}

// The short form, which takes a bare key and so cannot index a list or ask a tournament for an
// override. MissionName and NeedHealth are answered here and not in the form that takes arguments;
// keys outside this set give a default-constructed value.
VMValue GameSetup::GetParam(uint32_t key) const
{
    VMValue out;
    if (GetCommon(key, &out))
        return out;
    switch (key) {
    case kMissionName: return TextValue(m_szMissionName);
    case kNeedHealth: return IntValue(m_bDoesHealthApply ? 1 : 0);
    default: return out;
    }
}

// The result is borrowed and may be null. The setup's own text lasts only until GameStyle is set
// again or the setup is reset or destroyed, which is why GetParam hands scripts a counted copy.
const char* GameSetup::GetGameStyleName() const
{
    if (TournamentInProgress() && s_tournament.gameStyle != nullptr)
        return s_tournament.gameStyle();
    return m_szGameStyle;
}

// Overwrites the special racers with the tournament's, as far as the existing arrays allow.
void GameSetup::SynchSpecialRacerDataToTournament()
{
    if (!TournamentInProgress() || s_tournament.numSpecialExtraRacers == nullptr)
        return;
    // Only the low byte counts, so 0x103 is taken as 3 racers.
    const uint32_t wanted = s_tournament.numSpecialExtraRacers() & 0xFFu;
    // The availability flags keep their size too, so the count never grows
    // past the racers the arrays were made for.
    const uint32_t held = m_pSpecialExtraRacerTypeHashArray != nullptr ? m_uSpecialExtraRacerTypeCount : 0;
    if (wanted > held)
        DebugTTYPrint(tty::kGame, "GameSetup: the tournament has %u special racers, the set-up room for %u\n", wanted,
                      held);
    // With 4 held and 6 wanted, a message is printed and 4 are copied; with 4 held and 2 wanted,
    // the count drops to 2. The count never rises here, so a later call is bound by 2 even though
    // the arrays are larger. The availability flags are left as they were.
    m_uSpecialExtraRacerTypeCount = wanted < held ? wanted : held;
    for (uint32_t i = 0; i < m_uSpecialExtraRacerTypeCount; ++i)
        m_pSpecialExtraRacerTypeHashArray[i] = s_tournament.specialExtraRacer(static_cast<int32_t>(i));
}

// Argument 1 is the key and argument 2, if present, the element of a list. The lookup goes in
// three steps: the shared parameters, then the tournament's override for the keys it may set, then
// the stored value. The shared ones therefore never reach the override hook.
VMValue GameSetup::GetParam(const setup_args::Args* args) const
{
    using namespace setup_args;
    const uint32_t key = Word(args, 1);
    VMValue out;
    if (GetCommon(key, &out))
        return out;
    // The parameters a tournament may set answer from it first.
    switch (key) {
    case kGameStyle:
    case kLapLimit:
    case kTimeLimit:
    case kMaxSpecialRacers:
    case kLimitUserRacerTypes:
    case kSpecialExtraRacers:
    case kTrackSelectList:
        if (TournamentInProgress() && s_tournament.getOverrideParam != nullptr) {
            // Starts as false, so an answer is used only if the hook says it has one; otherwise
            // the stored value below is given.
            bool overridden = false;
            VMValue answer = s_tournament.getOverrideParam(args, overridden);
            if (overridden)
                return answer;
        }
        break;
    default:
        break;
    }
    // A list read with a third argument gives that element, or the integer
    // 0 past the end; without one, its count.
    const bool indexed = Has(args, 2);
    const uint32_t i = Word(args, 2);
    // With a count of 3, no index gives 3, index 1 gives hashes[1], and index 3 gives the integer
    // 0. Testing `i` against the count also keeps a null array from being read, since its count is
    // 0.
    auto hashList = [&](uint32_t count, const uint32_t* hashes) {
        if (!indexed)
            return UintValue(count);
        return i < count ? UintValue(hashes[i]) : IntValue(0);
    };
    switch (key) {
    case kRankScores:
        // Rank scores have a fixed size, so no count is offered, and an index past the end gives
        // the default value where the other lists give 0.
        if (m_pRankScoreArray != nullptr && i < kNumRankScores)
            return UintValue(m_pRankScoreArray[i]);
        return out;
    case kHasTraffic: return UintValue(m_uHasTraffic);
    // The style can still come from the tournament at this point, through its gameStyle hook, when
    // the override hook gave no answer.
    case kGameStyle: return TextValue(GetGameStyleName());
    case kAITargetLapTime: return FloatValue(m_fAITargetLapTime);
    case kLapLimit: return UintValue(m_uLapLimitCount);
    case kTimeLimit: return UintValue(m_uTimeLimitCount);
    case kFillEmptySlotsWithAI: return IntValue(m_bFillEmptySlotsWithAI ? 1 : 0);
    case kMaxSpecialRacers: return UintValue(m_uMaxSpecialRacers);
    case kFrontEndMissionName: return UintValue(m_uFrontEndMissionName);
    case kFrontEndMissionDescription: return UintValue(m_uFrontEndMissionDescription);
    case kMissionInstructions: return UintValue(m_uMissionInstructionHash);
    case kLimitUserRacerTypes: return hashList(m_uLimitUserRacerTypeCount, m_pLimitUserRacerTypeHashArray);
    case kSpecialExtraRacers: return hashList(m_uSpecialExtraRacerTypeCount, m_pSpecialExtraRacerTypeHashArray);
    case kTrackSelectList:
        if (!indexed)
            return UintValue(m_uTrackSelectCount);
        return i < m_uTrackSelectCount ? TextValue(m_pTrackSelectNameArray[i]) : IntValue(0);
    case kMissionAIType: return UintValue(m_uMissionAITypeHash);
    case kMissionGadgets: return hashList(m_uMissionGadgetsCount, m_pMissionGadgetsHashArray);
    // These two have no stored field; the answer is fixed.
    case kIsRealMission:
    case kUnlocked: return IntValue(0);
    default: return out;
    }
}

void GameSetup::AddRuleParam(uint32_t ruleType)
{
    // Checked before the write below, which uses the count as its index and then raises it; the
    // arrays have kMaxRules entries.
    if (m_iNumRules >= kMaxRules) {
        DebugTTYPrint(tty::kGame, "GameSetup: more than %u rules; rule ignored\n", kMaxRules);
        return;
    }
    m_pRuleTypeArray[m_iNumRules++] = ruleType;
}

void GameSetup::AddBlindDataMappingParam(uint32_t mapping)
{
    // A mapping belongs to the rule added last, so AddRuleParam has to run first. With no rule,
    // the index m_iNumRules - 1 would lie outside the array. A second mapping for the same rule
    // replaces the first.
    if (m_iNumRules == 0) {
        DebugTTYPrint(tty::kGame, "GameSetup: blind-data mapping before any rule; ignored\n");
        return;
    }
    m_pBlindDataMappingArray[m_iNumRules - 1] = mapping;
}

uint32_t GameSetup::GetBlindDataMappingParam(uint32_t rule) const
{
    // The bound is the array size and not the number of rules added, so a slot past the last rule
    // gives whatever it still holds.
    return rule < kMaxRules ? m_pBlindDataMappingArray[rule] : 0;
}

// Orders the racers by falling hash and, where hashes are equal, available ones first, moving hash
// and flag together. 5 9 7 becomes 9 5 7 after the first outer step and 9 7 5 after the second.
// Because ties are settled too, the same set of pairs ends in the same order wherever it started.
void GameSetup::SortSpecialRacers()
{
    uint32_t* hashes = m_pSpecialExtraRacerTypeHashArray;
    bool* available = m_SpecialRacerAvailableArray;
    const auto before = [&](uint32_t a, uint32_t b) {
        return hashes[a] > hashes[b] || (hashes[a] == hashes[b] && available[a] && !available[b]);
    };
    for (uint32_t i = 0; i < m_uSpecialExtraRacerTypeCount; ++i)
        for (uint32_t j = i + 1; j < m_uSpecialExtraRacerTypeCount; ++j)
            if (before(j, i)) {
                std::swap(hashes[i], hashes[j]);
                std::swap(available[i], available[j]);
            }
}

void GameSetup::ShuffleSpecialRacers()
{
    if (m_pSpecialExtraRacerTypeHashArray == nullptr)
        return;
    uint32_t seed = 0;
    // For a network race the list is sorted before the generator is seeded, so the shuffle depends
    // only on the seed and the set of racers, not on the order they were in. Without a seed the
    // generator goes on from its current state and the present order is the start.
    if (s_networkRaceSeed != nullptr && s_networkRaceSeed(&seed)) {
        SortSpecialRacers();
        RandGame.initRandMT(seed);
    }
    const uint32_t count = m_uSpecialExtraRacerTypeCount;
    for (uint32_t i = 0; i < count; ++i) {
        // Picks from the entries not yet placed: with 3 racers, `j` is 0 to 2, then 1 to 2, then
        // 2. The last step still draws a number, so a shuffle uses as many draws as there are
        // racers. The divisor is at least 1 because `i` stays below `count`.
        const uint32_t j = i + RandGame.getRandMT_uint32_t() % (count - i);
        std::swap(m_pSpecialExtraRacerTypeHashArray[i], m_pSpecialExtraRacerTypeHashArray[j]);
        std::swap(m_SpecialRacerAvailableArray[i], m_SpecialRacerAvailableArray[j]);
    }
}

// Marks a racer as taken without removing it, so counts and indexes stay as they are. Only the
// first entry with that hash is changed; an unknown racer changes nothing.
void GameSetup::RemoveSpecialAsDuplicate(uint32_t index, const setup_args::Args* args)
{
    const uint32_t racer = setup_args::Word(args, index);
    for (uint32_t i = 0; i < m_uSpecialExtraRacerTypeCount; ++i) {
        if (m_pSpecialExtraRacerTypeHashArray[i] == racer) {
            m_SpecialRacerAvailableArray[i] = false;
            return;
        }
    }
}

void GameSetup::ResetRacerAvailability()
{
    for (uint32_t i = 0; i < m_uSpecialExtraRacerTypeCount; ++i)
        m_SpecialRacerAvailableArray[i] = true;
}

// Reports the flag of the first entry with this hash, and false for a racer that is not in the
// list.
bool GameSetup::bGetSpecialRacerAvailability(uint32_t racerHash) const
{
    for (uint32_t i = 0; i < m_uSpecialExtraRacerTypeCount; ++i)
        if (m_pSpecialExtraRacerTypeHashArray[i] == racerHash)
            return m_SpecialRacerAvailableArray[i];
    return false;
}

// Sets the flag on all entries with this hash, where RemoveSpecialAsDuplicate stops at the first.
void GameSetup::SetSpecialRacerAvailability(uint32_t racerHash, bool available)
{
    for (uint32_t i = 0; i < m_uSpecialExtraRacerTypeCount; ++i)
        if (m_pSpecialExtraRacerTypeHashArray[i] == racerHash)
            m_SpecialRacerAvailableArray[i] = available;
}

// 0 stands for no gadgets, and the early return also keeps the remainder below from dividing by 0.
// Although the method is const, it draws from the shared RandGame, so a call shifts the numbers
// that a later ShuffleSpecialRacers without a seed will get.
uint32_t GameSetup::GetRandomMissionGadget() const
{
    if (m_uMissionGadgetsCount == 0)
        return 0;
    return m_pMissionGadgetsHashArray[RandGame.getRandMT_uint32_t() % m_uMissionGadgetsCount];
}
