/*
 * Fills a tournament's record from script arguments and answers the game set-up's questions out of
 * it. SetParam stores a number, a text or a list under its key; a list arrives as one
 * space-separated text and is split into an array of names or of name hashes. GetOverrideParam
 * goes the other way: it turns a key and an optional index into a script value, and tells through
 * `overridden` whether that value replaces the set-up's own.
 */
#include "race/handler/TournamentData.h"

#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "race/handler/RaceProgressServices.h"
#include "race/handler/TournamentHandler.h"
#include "resources/setup/SetupListTokens.h"

namespace {

// The parameter keys, name hashes of their names; the stored scripts name
// them by these values.
enum class TournamentKey : uint32_t {
    OverrideNumRacers = Hash("OverrideNumRacers"),
    OverrideLapCount = Hash("OverrideLapCount"),
    OverrideTimerCount = Hash("OverrideTimerCount"),
    NumRacers = Hash("NumRacers"),
    TournamentHash = Hash("TournamentHash"),
    UnlockHash = Hash("UnlockHash"),
    Unlocked = Hash("bUnlocked"),
    GameStyle = Hash("GameStyle"),
    DisplayName = Hash("TournamentDisplayName"),
    MissionNameArray = Hash("MissionNameArray"),
    OverrideTracks = Hash("OverrideTracks"),
    OverrideGrid = Hash("OverrideGrid"),
    OverrideRacerLimit = Hash("OverrideRacerLimit"),
    // The game set-up's keys that a tournament answers.
    MaxSpecialRacers = Hash("MaxSpecialRacers"),
    LapLimit = Hash("LapLimit"),
    TimeLimit = Hash("TimeLimit"),
    LimitUserRacerTypes = Hash("LimitUserRacerTypes"),
    SpecialExtraRacers = Hash("SpecialExtraRacers"),
    TrackSelectList = Hash("TrackSelectList"),
};
// The values are fixed by the stored scripts, so a misspelt key or a changed Hash has to fail here
// at compile time instead of silently matching nothing.
static_assert(TournamentKey::OverrideNumRacers == TournamentKey{0x9F520B71u} &&
              TournamentKey::Unlocked == TournamentKey{0xFAA9466Bu} &&
              TournamentKey::OverrideRacerLimit == TournamentKey{0x93E32D23u});
static_assert(TournamentKey::MaxSpecialRacers == TournamentKey{0x55D6CF8Eu} &&
              TournamentKey::TrackSelectList == TournamentKey{0xA51691C8u});

constexpr const char* kTournamentListSeparators = " ";

using VMValue = VrnScriptVM::VMValue;

VMValue TournamentInt(int32_t v)
{
    VMValue out;
    out = static_cast<int>(v);
    return out;
}

VMValue TournamentUInt(uint32_t v)
{
    VMValue out;
    out = static_cast<unsigned int>(v);
    return out;
}

// A counted copy: a script may keep it after the record changes.
VMValue TournamentText(const char* text)
{
    VMValue out;
    if (text != nullptr)
        out = VrnScriptVM::CreateRefString(text);
    return out;
}

// The old text is freed before the new one is read, so `text` must not be null or point into
// `*field`. The copy takes length + 1 bytes to bring the terminator along.
void ReplaceTournamentText(char** field, const char* text)
{
    delete[] *field;
    const size_t length = std::strlen(text);
    *field = new char[length + 1];
    std::memcpy(*field, text, length + 1);
}

// Leaves null and 0 behind once the names and their array are freed. SetNames relies on that zero,
// since it uses the count as its write position.
void FreeTournamentNames(char**& names, int32_t& count)
{
    for (int32_t i = 0; i < count; ++i)
        delete[] names[i];
    delete[] names;
    names = nullptr;
    count = 0;
}

// `list` in a work buffer of the designed size; a longer list is cut there.
struct TournamentListCopy {
    char text[TournamentData::kListBufferSize];

    explicit TournamentListCopy(const char* list)
    {
        const size_t length = std::strlen(list);
        if (length >= sizeof(text))
            DebugTTYPrint(TournamentHandler::kTTY, "Tournament list \"%.40s...\" is longer than %u characters: cut\n",
                          list, static_cast<unsigned>(sizeof(text) - 1));
        // Example: a list of 1500 characters keeps its first 1023, and the terminator takes the
        // last byte. The cut ignores word borders, so the last word may be kept in part, as an
        // entry of its own.
        const size_t kept = length < sizeof(text) ? length : sizeof(text) - 1;
        std::memcpy(text, list, kept);
        text[kept] = '\0';
    }
};

bool IsNoneName(const char* name) { return std::strcmp(name, "NONE") == 0; }

} // namespace

TournamentData::~TournamentData()
{
    FreeTournamentNames(m_pMissionNameArray, m_uMissionNameArrayCount);
    FreeTournamentNames(m_pOverrideTracks, m_uOverrideTrackCount);
    delete[] m_pOverrideGrid;
    delete[] m_pOverrideRacerLimit;
    delete[] m_szDisplayName;
    delete[] m_szGameStyle;
}

void TournamentData::SetNames(const char* list, char*** names, int32_t* count)
{
    // Counting and splitting both work on this cut copy with the same separators; counting the
    // uncut `list` could give a size that differs from the number of words written.
    const TournamentListCopy copy(list);
    FreeTournamentNames(*names, *count);
    const uint32_t words = setup_lists::CountTokens(copy.text, kTournamentListSeparators);
    *names = new char*[words]();
    setup_lists::ForEachToken(copy.text, kTournamentListSeparators, [&](const char* word, size_t length) {
        char* name = new char[length + 1];
        std::memcpy(name, word, length);
        name[length] = '\0';
        (*names)[(*count)++] = name;
    });
}

void TournamentData::SetHashes(const char* list, uint32_t** hashes, int32_t* count)
{
    const TournamentListCopy copy(list);
    // Hashes are plain numbers, so one delete[] frees the old list. The count must return to 0
    // because the lambda below writes at it and then raises it.
    delete[] *hashes;
    *count = 0;
    *hashes = new uint32_t[setup_lists::CountTokens(copy.text, kTournamentListSeparators)]();
    setup_lists::ForEachToken(copy.text, kTournamentListSeparators, [&](const char* word, size_t length) {
        (*hashes)[(*count)++] = setup_lists::TokenHash(word, length);
    });
}

void TournamentData::SetParam(uint32_t index, const setup_args::Args* args)
{
    using namespace setup_args;
    // The same argument is read both as a number and as a text, and the key decides which one
    // counts. For the text and list keys a null `text` means that the old value stays.
    const uint32_t value = Word(args, index + 1);
    const char* text = Text(args, index + 1);
    switch (static_cast<TournamentKey>(Word(args, index))) {
    case TournamentKey::OverrideNumRacers: m_iOverrideNumRacers = static_cast<int32_t>(value); break;
    case TournamentKey::OverrideLapCount: m_iOverrideLapCount = static_cast<int32_t>(value); break;
    case TournamentKey::OverrideTimerCount: m_iOverrideTimerCount = static_cast<int32_t>(value); break;
    case TournamentKey::NumRacers: m_iNumRacers = static_cast<int32_t>(value); break;
    case TournamentKey::TournamentHash: m_iTournamentHash = value; break;
    case TournamentKey::UnlockHash: m_iUnlockTournamentHash = value; break;
    case TournamentKey::Unlocked: {
        // The value lands in the flag of the difficulty in force when SetParam runs; the flags of
        // the other difficulties keep their state. A difficulty outside 0 to 2 stores nothing.
        const int32_t difficulty = RaceProgressServices::Get().GetTournamentDifficulty();
        if (difficulty >= 0 && difficulty < static_cast<int32_t>(kNumDifficulties))
            m_bUnlocked[difficulty] = value != 0;
        break;
    }
    case TournamentKey::GameStyle:
        if (text != nullptr)
            ReplaceTournamentText(&m_szGameStyle, text);
        break;
    case TournamentKey::DisplayName:
        if (text != nullptr)
            ReplaceTournamentText(&m_szDisplayName, text);
        break;
    case TournamentKey::MissionNameArray:
        if (text != nullptr)
            SetNames(text, &m_pMissionNameArray, &m_uMissionNameArrayCount);
        break;
    case TournamentKey::OverrideTracks:
        if (text != nullptr)
            SetNames(text, &m_pOverrideTracks, &m_uOverrideTrackCount);
        break;
    case TournamentKey::OverrideGrid:
        if (text != nullptr)
            SetHashes(text, &m_pOverrideGrid, &m_uOverrideGridCount);
        break;
    case TournamentKey::OverrideRacerLimit:
        if (text != nullptr)
            SetHashes(text, &m_pOverrideRacerLimit, &m_pOverrideRacerCount);
        break;
    default:
        break;
    }
}

VrnScriptVM::VMValue TournamentData::GetOverrideParam(const setup_args::Args* args, bool& overridden) const
{
    using namespace setup_args;
    const auto key = static_cast<TournamentKey>(Word(args, 1));
    switch (key) {
    case TournamentKey::MaxSpecialRacers:
        // The value is returned even when it was never set, so the caller must look at
        // `overridden` before using it: a count of 3 gives 3 and true, an unset one gives -1 and
        // false.
        overridden = m_iOverrideNumRacers != kNotOverridden;
        return TournamentInt(m_iOverrideNumRacers);
    case TournamentKey::LapLimit:
        overridden = m_iOverrideLapCount != kNotOverridden;
        return TournamentInt(m_iOverrideLapCount);
    case TournamentKey::TimeLimit:
        overridden = m_iOverrideTimerCount != kNotOverridden;
        return TournamentInt(m_iOverrideTimerCount);
    // This key and GameStyle leave `overridden` as the caller set it.
    case TournamentKey::TournamentHash: return TournamentUInt(m_iTournamentHash);
    case TournamentKey::GameStyle: return TournamentText(m_szGameStyle);
    default: break;
    }
    // The lists: their count with two arguments, an entry with three.
    if (args->noArgs != 2 && args->noArgs != 3)
        return VMValue();
    const bool indexed = args->noArgs == 3;
    const int32_t i = static_cast<int32_t>(Word(args, 2));
    // Answers for the two hash lists. With three hashes, no index gives the count 3, index 2 gives
    // the last hash, and index 3 or -1 gives 0 with `overridden` false, so the array is not read
    // outside its bounds.
    const auto hashEntry = [&](const uint32_t* hashes, int32_t count) {
        overridden = !indexed || (i >= 0 && i < count);
        if (!indexed)
            return TournamentInt(count);
        return overridden ? TournamentUInt(hashes[i]) : TournamentInt(0);
    };
    switch (key) {
    case TournamentKey::MissionNameArray:
        if (!indexed) {
            overridden = true;
            return TournamentInt(m_uMissionNameArrayCount);
        }
        if (i < 0 || i >= m_uMissionNameArrayCount) {
            overridden = false;
            return TournamentInt(0);
        }
        // A "NONE" entry keeps its stage's place in the list but lets the set-up's own mission
        // stand: the text is still returned, with `overridden` false.
        overridden = !IsNoneName(m_pMissionNameArray[i]);
        return TournamentText(m_pMissionNameArray[i]);
    case TournamentKey::LimitUserRacerTypes: return hashEntry(m_pOverrideRacerLimit, m_pOverrideRacerCount);
    case TournamentKey::SpecialExtraRacers: return hashEntry(m_pOverrideGrid, m_uOverrideGridCount);
    case TournamentKey::TrackSelectList: {
        if (!indexed) {
            overridden = true;
            return TournamentInt(1);
        }
        // Whatever index the script asks for, the current stage's track.
        const int32_t stage = TournamentHandler::iGetCurrentRoundNumber();
        // The round number is a uint8_t, so it can't be negative and the upper bound is the one
        // test needed. The stage belongs to the tournament being played, so the answer fits this
        // record only while it is the current one.
        if (stage >= m_uOverrideTrackCount) {
            overridden = false;
            return TournamentInt(0);
        }
        overridden = !IsNoneName(m_pOverrideTracks[stage]);
        return TournamentText(m_pOverrideTracks[stage]);
    }
    default: return VMValue();
    }
}
