/*
 * Converts a SaveData to and from the save image, a fixed-size big-endian block. Constant tables
 * describe each record: where a field is stored, in what form and how to reach it in memory.
 * WriteRecord and ReadRecord walk these tables and recurse into nested records, so the stored form
 * does not depend on how the compiler lays out the structures. Reading also replaces unacceptable
 * values and can note each replacement by path and byte; writing stores values unchecked. The
 * tables are tested at compile time, so an overlap or a changed element size stops the build.
 */
#include "progress/SaveDataImage.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <type_traits>

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "progress/ProgressOnlineHooks.h"
#include "progress/SaveData.h"

namespace {

// The kind decides both the stored width and the conversion. A new kind needs a case in
// StoredSize, WriteField and ReadField.
enum class Kind : uint8_t {
    U8,
    Bool,   // one byte, 0 or 1
    Text,   // bytes of a zero-terminated text
    Bytes,  // opaque bytes
    U32,    // big-endian
    S32,    // big-endian; enumerations too
    F32,    // big-endian IEEE single
    Record, // a nested record of its own layout
};

// Declared ahead because a Field can point to a Layout, which is itself a list of Fields.
struct Layout;

// What the reader keeps of a stored value: one within [lo, hi] (a float
// also finite), and of those only the ones `keeps` accepts when it is set
// (`kept` says which, in words). Any other value reads as `repair` of it,
// or as `fallback`.
struct Range {
    // False by default: a field given no range keeps whatever was stored.
    bool checked = false;
    // 64 bits hold both unsigned and signed 32-bit values without confusing them: stored FFFFFFFF
    // is 4294967295 for a U32 and -1 for an S32.
    int64_t lo = 0, hi = 0, fallback = 0;
    bool (*keeps)(int64_t value) = nullptr;
    const char* kept = nullptr;
    // Takes precedence over `fallback` and receives the raw value, even one outside the range. Its
    // result is not checked again, so it must itself be acceptable.
    int64_t (*repair)(int64_t value) = nullptr;
};
constexpr Range Within(int64_t lo, int64_t hi, int64_t fallback) { return {true, lo, hi, fallback}; }
// Takes the limits from the options structures, so they are not repeated in the tables.
constexpr Range Within(SaveOptionRange range, int32_t fallback) { return Within(range.lo, range.hi, fallback); }

// Unlock flags: none (a record of no mission), locked, unlocked, or unlocked
// and not yet played. A value with the unlocked bit reads as unlocked.
constexpr Range kUnlockFlags{
    true, 0, MissionData::kUnlocked | MissionData::kJustUnlocked, MissionData::kLocked,
    [](int64_t v) { return v == 0 || v == MissionData::kLocked || v == MissionData::kUnlocked ||
                           v == (MissionData::kUnlocked | MissionData::kJustUnlocked); },
    "0, 1, 2 or 6",
    [](int64_t v) -> int64_t {
        // With the flag values 1, 2 and 4, a stored 3 reads as 2 and a 7 as 6, while 4 and 5 lack
        // the unlocked bit and read as 1. The values 3 to 5 lie inside the limits, so only the
        // list of accepted values catches them.
        return (v & MissionData::kUnlocked) != 0 ? v & (MissionData::kUnlocked | MissionData::kJustUnlocked)
                                                 : MissionData::kLocked;
    }};
// A grand prix's best place, from 0, or never finished.
constexpr Range kBestPosition{true, 0, TournamentInfo::kNeverFinished, TournamentInfo::kNeverFinished,
                              [](int64_t v) { return v < 8 || v == TournamentInfo::kNeverFinished; }, "0 to 7 or 255"};
// A best score is beaten by a greater one: it must be a finite number.
constexpr Range kBestScore = Within(-(1LL << 40), 1LL << 40, 0);
// An achievement's progress byte: 1 awarded, 0 not; any other value is an
// award, as the game reads it.
constexpr Range kAwarded{true, 0, 1, 1, nullptr, nullptr, [](int64_t v) -> int64_t { return v != 0 ? 1 : 0; }};

// One field of a record: where it is stored, how, and how to reach it in
// the host structure (an array field has `count` elements).
struct Field {
    // Used in the notes; for a member of a member it holds the dotted path, such as
    // m_RuleData.m_iNumLaps.
    const char* name;
    // Counted from the start of the record that holds the field, not from the start of the image.
    uint32_t offset; // in the stored record
    Kind kind;
    uint32_t count;
    uint32_t hostSize; // of one element in memory
    // Takes the address of the record that the table describes, as a void*; passing any other type
    // would yield a wrong address with no warning.
    void* (*at)(void* record);
    const Layout* layout = nullptr; // for Kind::Record
    Range range = {};
};

struct Layout {
    const char* name;
    uint32_t size;     // stored bytes
    // Also the distance between neighbouring elements in memory when the record is stored in an
    // array.
    uint32_t hostSize; // sizeof the host structure
    std::span<const Field> fields;
};

// The size of one element: a text or a byte block counts one per byte, so its `count` is its
// length.
constexpr uint32_t StoredSize(const Field& f)
{
    switch (f.kind) {
    case Kind::U8:
    case Kind::Bool:
    case Kind::Text:
    case Kind::Bytes:
        return 1;
    case Kind::U32:
    case Kind::S32:
    case Kind::F32:
        return 4;
    case Kind::Record:
        return f.layout->size;
    }
    // Each kind returns above; this only gives the function an ending.
    return 0;
}

// A plain value takes as many bytes in memory as in the image, which Valid confirms for each
// field. Only records may differ.
constexpr uint32_t HostSize(const Field& f)
{
    return f.kind == Kind::Record ? f.layout->hostSize : StoredSize(f);
}

// The fields lie in order inside the record without overlapping, and each
// element's host size is the one its kind reads and writes.
constexpr bool Valid(const Layout& layout)
{
    // The first stored byte that the fields so far leave free.
    uint32_t end = 0;
    for (const Field& f : layout.fields) {
        // Gaps are allowed, overlaps are not: in MissionData the rank ends at 5 and the score
        // starts at 8. A member whose type changes size in memory fails the second test.
        if (f.offset < end || f.hostSize != HostSize(f) || (f.kind == Kind::Record && !Valid(*f.layout)))
            return false;
        end = f.offset + f.count * StoredSize(f);
    }
    return end <= layout.size;
}

// The element count comes from the member's own type, so resizing an array in memory also changes
// how many elements are stored. Valid then fails if the longer array runs into the next field.
template <typename M>
constexpr uint32_t kCount = std::is_array_v<M> ? static_cast<uint32_t>(std::extent_v<M>) : 1;
template <typename M>
constexpr uint32_t kElementSize = sizeof(std::remove_all_extents_t<M>);

// The optional arguments are the nested layout and then the range, so a plain field with a range
// passes nullptr first. The lambda captures nothing and therefore converts to the plain function
// pointer in Field.
#define SAVE_FIELD(Type, member, offset, kind, ...)                                                       \
    Field                                                                                                 \
    {                                                                                                     \
        #member, offset, Kind::kind, kCount<decltype(Type::member)>, kElementSize<decltype(Type::member)>, \
            [](void* r) -> void* { return &static_cast<Type*>(r)->member; }, __VA_ARGS__                   \
    }

// Bytes 5 to 7 and 14 to 15 belong to no field. They are written as zero and ignored on reading.
constexpr Field kMissionDataFields[] = {
    SAVE_FIELD(MissionData, hMissionNameHash, 0, U32),
    SAVE_FIELD(MissionData, eBestRank, 4, U8, nullptr, Within(0, MissionData::kNoRank, MissionData::kNoRank)),
    SAVE_FIELD(MissionData, fBestScore, 8, F32, nullptr, kBestScore),
    SAVE_FIELD(MissionData, uUnlockFlags, 12, U8, nullptr, kUnlockFlags),
    SAVE_FIELD(MissionData, bStarringMission, 13, Bool),
};
constexpr Layout kMissionData{"MissionData", 16, sizeof(MissionData), kMissionDataFields};

// Shared by the music, movie and picture lists of a profile.
constexpr Field kOwnedFields[] = {
    SAVE_FIELD(BaseOwnedObject, m_uFlags, 0, U32),
    SAVE_FIELD(BaseOwnedObject, m_uHash, 4, U32),
};
constexpr Layout kOwned{"BaseOwnedObject", 8, sizeof(BaseOwnedObject), kOwnedFields};

// Starts like BaseOwnedObject but is 12 bytes long with its use count, so the two layouts cannot
// stand in for each other.
constexpr Field kPlayerInfoFields[] = {
    SAVE_FIELD(PlayerInfo, m_uFlags, 0, U32),
    SAVE_FIELD(PlayerInfo, m_uHash, 4, U32),
    SAVE_FIELD(PlayerInfo, m_uTimesUsed, 8, U32),
};
constexpr Layout kPlayerInfo{"PlayerInfo", 12, sizeof(PlayerInfo), kPlayerInfoFields};

constexpr Field kBestTimeFields[] = {
    SAVE_FIELD(BestTime, m_uRacerHash, 0, U32),
    SAVE_FIELD(BestTime, m_uTime, 4, U32),
    SAVE_FIELD(BestTime, m_bUserSet, 8, Bool),
};
constexpr Layout kBestTime{"BestTime", 12, sizeof(BestTime), kBestTimeFields};

// Lap records have the 60 bytes from 8 to 68 and race records the 108 bytes from 68 to 176, which
// at 12 bytes each is room for 5 and 9.
constexpr Field kTrackInfoFields[] = {
    SAVE_FIELD(TrackInfo, m_uFlags, 0, U32),
    SAVE_FIELD(TrackInfo, m_uHash, 4, U32),
    SAVE_FIELD(TrackInfo, m_BestLap, 8, Record, &kBestTime),
    SAVE_FIELD(TrackInfo, m_BestRaces, 68, Record, &kBestTime),
    SAVE_FIELD(TrackInfo, m_uTimesUsed, 176, U32),
};
constexpr Layout kTrackInfo{"TrackInfo", 180, sizeof(TrackInfo), kTrackInfoFields};

// A stored place of 9 lies within 0 to 255 but is not accepted, so it reads as 255, never
// finished.
constexpr Field kTournamentInfoFields[] = {
    SAVE_FIELD(TournamentInfo, m_uNameHash, 0, U32),
    SAVE_FIELD(TournamentInfo, m_uBestPosition, 4, U8, nullptr, kBestPosition),
    SAVE_FIELD(TournamentInfo, m_bUnlocked, 5, Bool),
    SAVE_FIELD(TournamentInfo, m_uVexaMilesAwarded, 8, U32),
};
constexpr Layout kTournamentInfo{"TournamentInfo", 12, sizeof(TournamentInfo), kTournamentInfoFields};

// The offsets set how far each array can grow. Missions have 1728 - 144 = 1584 bytes, or 99
// records of 16; tracks have 12648 - 1848 = 10800 bytes, or 60 records of 180. One more of either
// would overlap the next field and fail the compile-time test.
constexpr Field kLicenceFields[] = {
    SAVE_FIELD(LicenceStruct, m_LicenceName, 0, Text),
    SAVE_FIELD(LicenceStruct, m_bBlankLicence, 20, Bool),
    SAVE_FIELD(LicenceStruct, m_bTutorialPlayed, 21, Bool),
    SAVE_FIELD(LicenceStruct, m_hNationality, 24, U32),
    SAVE_FIELD(LicenceStruct, m_hPortrait, 28, U32),
    SAVE_FIELD(LicenceStruct, m_iWins, 32, U32),
    SAVE_FIELD(LicenceStruct, m_iLosses, 36, U32),
    SAVE_FIELD(LicenceStruct, m_iDriveTime, 40, U32),
    SAVE_FIELD(LicenceStruct, m_iVexaMiles, 44, U32),
    SAVE_FIELD(LicenceStruct, m_iNetworkKills, 48, U32),
    SAVE_FIELD(LicenceStruct, m_iGamesPlayed, 52, U32),
    SAVE_FIELD(LicenceStruct, m_iItemKills, 56, U32),
    SAVE_FIELD(LicenceStruct, m_iNumCupsRaced, 60, U32),
    SAVE_FIELD(LicenceStruct, m_bMusicPlaylist, 64, Bool),
    SAVE_FIELD(LicenceStruct, m_MissionData, 144, Record, &kMissionData),
    SAVE_FIELD(LicenceStruct, m_uPlayersUsedHashes, 1728, U32),
    SAVE_FIELD(LicenceStruct, m_TrackInfo, 1848, Record, &kTrackInfo),
    SAVE_FIELD(LicenceStruct, m_Tournaments, 12648, Record, &kTournamentInfo),
    SAVE_FIELD(LicenceStruct, m_RacerInfo, 12936, Record, &kPlayerInfo),
    SAVE_FIELD(LicenceStruct, m_MusicInfo, 13296, Record, &kOwned),
    SAVE_FIELD(LicenceStruct, m_MovieInfo, 13936, Record, &kOwned),
    SAVE_FIELD(LicenceStruct, m_PictureInfo, 14096, Record, &kOwned),
    SAVE_FIELD(LicenceStruct, m_iLicenceColour, 14896, U8),
    SAVE_FIELD(LicenceStruct, m_iTimePlayed, 14900, U32),
    SAVE_FIELD(LicenceStruct, m_iVexaMilesCash, 14904, U32),
    SAVE_FIELD(LicenceStruct, m_iRacePoints, 14908, U32),
    SAVE_FIELD(LicenceStruct, m_iSoloEvents, 14912, U32),
    SAVE_FIELD(LicenceStruct, m_iSoloWins, 14916, U32),
    SAVE_FIELD(LicenceStruct, m_iGroupEvents, 14920, U32),
    SAVE_FIELD(LicenceStruct, m_iGroupWins, 14924, U32),
    SAVE_FIELD(LicenceStruct, m_iRacesPlayed, 14928, U32),
    SAVE_FIELD(LicenceStruct, m_iTimeTrialsPlayed, 14932, U32),
    SAVE_FIELD(LicenceStruct, m_iMissionsPlayed, 14936, U32),
    SAVE_FIELD(LicenceStruct, m_iOtherEventsPlayed, 14940, U32),
    SAVE_FIELD(LicenceStruct, m_iDistanceTravelled, 14944, U32),
    SAVE_FIELD(LicenceStruct, m_iLongestDrift, 14948, U32),
    SAVE_FIELD(LicenceStruct, m_iLongestWheelie, 14952, U32),
    SAVE_FIELD(LicenceStruct, m_iLongestJump, 14956, U32),
    SAVE_FIELD(LicenceStruct, m_iNumTricksPerformed, 14960, U32),
    SAVE_FIELD(LicenceStruct, m_iItemsCollectedCount, 14964, U32),
    SAVE_FIELD(LicenceStruct, m_iOpponentHits, 14968, U32),
    SAVE_FIELD(LicenceStruct, m_iItemsUsed, 14972, U32),
    SAVE_FIELD(LicenceStruct, m_iGimmicksDestroyed, 14976, U32),
    SAVE_FIELD(LicenceStruct, m_iHighSpeedStartCounter, 14980, U32),
    SAVE_FIELD(LicenceStruct, m_bGPCreditsPlayed, 14984, Bool),
    SAVE_FIELD(LicenceStruct, m_bMissionCreditsPlayed, 14985, Bool),
    SAVE_FIELD(LicenceStruct, m_uFirstTimeFlags, 14986, U8),
    SAVE_FIELD(LicenceStruct, m_uMissionVexaMilesAwarded, 14987, U8),
    SAVE_FIELD(LicenceStruct, m_iMiiDatabaseIndex, 15086, U8),
    SAVE_FIELD(LicenceStruct, m_iMiiDatabase, 15087, U8),
    SAVE_FIELD(LicenceStruct, m_OnlineId, 15088, Bytes),
    SAVE_FIELD(LicenceStruct, m_iMiiCreateId, 130208, U8),
};
constexpr Layout kLicence{"LicenceStruct", 130216, sizeof(LicenceStruct), kLicenceFields};


// Numbers and enumerations are S32, so a negative stored value is seen as below its range instead
// of as a very large number. m_iPlayList has no range and is kept as stored.
constexpr Field kOptionsFields[] = {
    SAVE_FIELD(SaveOptionsData, m_RuleData.m_iNumRacers, 0, S32, nullptr,
               Within(SaveRuleData::kRacers, SaveRuleData::kMaxRacers)),
    SAVE_FIELD(SaveOptionsData, m_RuleData.m_iNumLaps, 4, S32, nullptr,
               Within(SaveRuleData::kLaps, SaveRuleData::kDefaultLaps)),
    SAVE_FIELD(SaveOptionsData, m_RuleData.m_eDifficulty, 8, S32, nullptr, Within(SaveRuleData::kDifficulties, eDL_Easy)),
    SAVE_FIELD(SaveOptionsData, m_RuleData.m_eItemTypes, 12, S32, nullptr, Within(SaveRuleData::kItemTypes, eIT_ALL)),
    SAVE_FIELD(SaveOptionsData, m_RuleData.m_bGimmicksEnabled, 16, Bool),
    SAVE_FIELD(SaveOptionsData, m_RuleData.m_bCatchUpEnabled, 17, Bool),
    SAVE_FIELD(SaveOptionsData, m_ControlData, 20, Bool),
    SAVE_FIELD(SaveOptionsData, m_AudioData.m_iMusicVolume, 36, S32, nullptr,
               Within(SaveAudioData::kVolumes, SaveAudioData::kDefaultVolume)),
    SAVE_FIELD(SaveOptionsData, m_AudioData.m_iEffectsVolume, 40, S32, nullptr,
               Within(SaveAudioData::kVolumes, SaveAudioData::kDefaultVolume)),
    SAVE_FIELD(SaveOptionsData, m_AudioData.m_iSpeechVolume, 44, S32, nullptr,
               Within(SaveAudioData::kVolumes, SaveAudioData::kDefaultVolume)),
    SAVE_FIELD(SaveOptionsData, m_AudioData.m_bCommentatorEnabled, 48, Bool),
    SAVE_FIELD(SaveOptionsData, m_AudioData.m_iPlayList, 52, S32),
    SAVE_FIELD(SaveOptionsData, m_DisplayData.m_iBrightness, 56, S32, nullptr,
               Within(SaveDisplayData::kBrightnesses, SaveDisplayData::kDefaultBrightness)),
};
constexpr Layout kOptions{"SaveOptionsData", 60, sizeof(SaveOptionsData), kOptionsFields};

// The bytes are read unsigned, so a stored FF is 255, not -1, and becomes 1 like any other
// non-zero value.
constexpr Field kProgressFields[] = {
    SAVE_FIELD(GameProgressSaveData, m_GameProgressSaveData.bAchievementComplete, 0, U8, nullptr, kAwarded),
};
constexpr Layout kProgress{"GameProgressSaveData", 50, sizeof(GameProgressSaveData), kProgressFields};

// The limit keeps the size within the clip buffer: 24576 is accepted, while 24577 reads as 0,
// which means no ghost. The clip's own bytes are copied without inspection.
constexpr Field kGhostFields[] = {
    SAVE_FIELD(GhostSaveDataStruct, m_CompressedGhostClip, 0, Bytes),
    SAVE_FIELD(GhostSaveDataStruct, m_uiCompressedSize, 24576, U32, nullptr,
               Within(0, GhostSaveDataStruct::kClipBytes, 0)),
    SAVE_FIELD(GhostSaveDataStruct, m_uiRacerNameHash, 24580, U32),
};
constexpr Layout kGhost{"GhostSaveDataStruct", 24584, sizeof(GhostSaveDataStruct), kGhostFields};

// Each offset follows from the arrays before it: 4 profiles of 130216 end at 520864, 4 option
// records of 60 at 521104, 4 progress records of 50 at 521304 and 27 ghosts of 24584 at 1185072. A
// stored current profile of 4 or more reads as 0, so it can index the profile arrays.
constexpr Field kSaveDataFields[] = {
    SAVE_FIELD(SaveData, m_Licence, 0, Record, &kLicence),
    SAVE_FIELD(SaveData, m_OptionsData, 520864, Record, &kOptions),
    SAVE_FIELD(SaveData, m_GameProgressSaveData, 521104, Record, &kProgress),
    SAVE_FIELD(SaveData, m_GhostSaveData.m_GhostSaveData, 521304, Record, &kGhost),
    SAVE_FIELD(SaveData, m_uCurrentLicence, 1185072, U32, nullptr, Within(0, SaveData::kLicences - 1, 0)),
};
constexpr Layout kSaveData{"SaveData", kSaveImageSize, sizeof(SaveData), kSaveDataFields};

#undef SAVE_FIELD

// The tables address each Licence as a LicenceStruct. A data member added to Licence itself would
// not be stored, and this stops the build when it changes the size.
static_assert(sizeof(Licence) == sizeof(LicenceStruct), "a profile is its record");
// Valid descends into nested layouts, so this one test covers each table reachable from the whole
// image.
static_assert(Valid(kSaveData));
// Ties the image size to the last field: 1185072 + 4 + 4 = 1185080. The current profile has to
// stay last in its table for this to hold.
static_assert(kSaveData.fields.back().offset + 4 == kSaveImageSize - 4, "4 bytes of tail padding");

// Every element of one field, as it is stored.
void WriteField(const Field& f, const uint8_t* host, uint8_t* stored);
// Where a read notes the fields it had to normalise: the image's start (to
// give stored offsets) and the lines; none when no one asked. Inside a
// record, the field and element of the record that holds it, so that a
// line names the value by its whole path ("m_Licence[2].m_MissionData[5].
// eBestRank").
struct ReadNotes {
    const uint8_t* image = nullptr;
    std::vector<std::string>* lines = nullptr;
    // Points at the notes of the enclosing call, which live on the stack; valid only while that
    // record is being read.
    const ReadNotes* outer = nullptr;
    const Field* field = nullptr; // of the record these notes are inside
    uint32_t element = 0;

    // Sets `outer` and `field` together, which lets Path use `outer` whenever `field` is set.
    ReadNotes Inside(const Field& f, uint32_t i) const { return {image, lines, this, &f, i}; }

    void Note(const Field& f, uint32_t i, const uint8_t* stored, const char* what) const
    {
        // Returns before any path is built, so a read that wants no notes makes no strings here.
        if (lines == nullptr)
            return;
        char line[224];
        // snprintf cuts a line that is too long for the buffer but still ends it. The byte given
        // is counted from the start of the whole image.
        std::snprintf(line, sizeof line, "%s at byte %td: %s", Path(&f, i).c_str(), stored - image, what);
        lines->emplace_back(line);
    }

private:
    // A text is one value; an element of any other array is named by its index.
    static std::string Named(const Field& f, uint32_t i)
    {
        return f.count > 1 && f.kind != Kind::Text ? std::string(f.name) + "[" + std::to_string(i) + "]" : f.name;
    }
    // Recurses outwards first, so the names come out from the outermost record to the value. At
    // the top level `field` is null and the recursion stops.
    std::string Path(const Field* f, uint32_t i) const
    {
        const std::string name = Named(*f, i);
        return field != nullptr ? outer->Path(field, element) + "." + name : name;
    }
};

// Declared ahead because ReadRecord and ReadField call each other for nested records.
void ReadField(const Field& f, uint8_t* host, const uint8_t* stored, const ReadNotes& notes);

void WriteRecord(const Layout& layout, const void* host, uint8_t* stored)
{
    // The accessor takes a non-const pointer, so const is cast away only to find the member;
    // WriteField gets it back as const and just reads.
    for (const Field& f : layout.fields)
        WriteField(f, static_cast<const uint8_t*>(f.at(const_cast<void*>(host))), stored + f.offset);
}

void ReadRecord(const Layout& layout, void* host, const uint8_t* stored, const ReadNotes& notes)
{
    for (const Field& f : layout.fields)
        ReadField(f, static_cast<uint8_t*>(f.at(host)), stored + f.offset, notes);
}

// No range is applied here: an unacceptable value in memory is stored as it is and normalised when
// the image is next read.
void WriteField(const Field& f, const uint8_t* host, uint8_t* stored)
{
    if (f.kind == Kind::Bytes) { // most of the image: the clips and online blocks
        std::memcpy(stored, host, f.count);
        return;
    }
    const uint32_t step = StoredSize(f);
    // Memory and image advance by different steps, since a record may be larger in memory than in
    // the image.
    for (uint32_t i = 0; i < f.count; ++i, host += f.hostSize, stored += step) {
        switch (f.kind) {
        case Kind::U8:
        case Kind::Text:
        case Kind::Bytes:
            *stored = *host;
            break;
        case Kind::Bool:
            *stored = *reinterpret_cast<const bool*>(host) ? 1 : 0;
            break;
        case Kind::U32:
        case Kind::S32:
        case Kind::F32: {
            uint32_t bits;
            // Copying the bits avoids reading a float or an enumeration through a pointer of
            // another type; signed values and floats keep their exact bits.
            std::memcpy(&bits, host, 4);
            StoreBE32(stored, bits);
            break;
        }
        case Kind::Record:
            WriteRecord(*f.layout, host, stored);
            break;
        }
    }
}

// Returns the value to keep and notes a replacement. For the current profile, a stored 7 gives the
// note "7 is outside 0 to 3, read as 0".
int64_t Checked(const Field& f, int64_t value, uint32_t element, const uint8_t* stored, const ReadNotes& notes)
{
    const Range& r = f.range;
    if (!r.checked || (value >= r.lo && value <= r.hi && (r.keeps == nullptr || r.keeps(value))))
        return value;
    // A repair can save part of a value where a fallback would discard it, as with the unlock
    // flags.
    const int64_t read = r.repair != nullptr ? r.repair(value) : r.fallback;
    char what[128];
    if (r.kept != nullptr)
        std::snprintf(what, sizeof what, "%lld is not %s, read as %lld", static_cast<long long>(value), r.kept,
                      static_cast<long long>(read));
    else
        std::snprintf(what, sizeof what, "%lld is outside %lld to %lld, read as %lld", static_cast<long long>(value),
                      static_cast<long long>(r.lo), static_cast<long long>(r.hi), static_cast<long long>(read));
    notes.Note(f, element, stored, what);
    return read;
}

// Uses only the limits and the fallback; `keeps` and `repair` work on integers and are not
// consulted, so setting them on an F32 field has no effect.
float CheckedFloat(const Field& f, float value, uint32_t element, const uint8_t* stored, const ReadNotes& notes)
{
    const Range& r = f.range;
    // Not-a-number and the infinities fail the first test and become the fallback. The score
    // limits are powers of two, so they convert to float exactly.
    if (!r.checked ||
        (std::isfinite(value) && value >= static_cast<float>(r.lo) && value <= static_cast<float>(r.hi)))
        return value;
    char what[128];
    std::snprintf(what, sizeof what, "%g is outside %lld to %lld, read as %lld", static_cast<double>(value),
                  static_cast<long long>(r.lo), static_cast<long long>(r.hi), static_cast<long long>(r.fallback));
    notes.Note(f, element, stored, what);
    return static_cast<float>(r.fallback);
}

void ReadField(const Field& f, uint8_t* host, const uint8_t* stored, const ReadNotes& notes)
{
    if (f.kind == Kind::Bytes) {
        std::memcpy(host, stored, f.count);
        return;
    }
    // Looked for in the stored bytes before the copy, because the cut below overwrites the last
    // byte and would hide that the end was absent.
    if (f.kind == Kind::Text && std::memchr(stored, 0, f.count) == nullptr)
        notes.Note(f, 0, stored, "a text without its end, cut at its last byte");
    const uint32_t step = StoredSize(f);
    // The loop leaves `host` just past the last element, and the cut after it relies on this to
    // reach the last byte with host[-1].
    for (uint32_t i = 0; i < f.count; ++i, host += f.hostSize, stored += step) {
        switch (f.kind) {
        case Kind::U8:
            *host = static_cast<uint8_t>(Checked(f, *stored, i, stored, notes));
            break;
        case Kind::Text:
        case Kind::Bytes:
            *host = *stored;
            break;
        case Kind::Bool:
            // The byte is compared and not copied, since a bool in memory that holds anything but
            // 0 or 1 has no defined behaviour.
            if (*stored > 1)
                notes.Note(f, i, stored, "a bool stored as neither 0 nor 1, read as 1");
            *reinterpret_cast<bool*>(host) = *stored != 0;
            break;
        case Kind::U32: {
            // Widened without a sign, so large stored numbers stay positive and fail an upper
            // limit instead of a lower one.
            const uint32_t value = static_cast<uint32_t>(Checked(f, LoadBE32(stored), i, stored, notes));
            std::memcpy(host, &value, 4);
            break;
        }
        case Kind::S32: {
            // Made signed before it is widened, so that a stored FFFFFFFF is checked as -1.
            const int32_t value =
                static_cast<int32_t>(Checked(f, static_cast<int32_t>(LoadBE32(stored)), i, stored, notes));
            std::memcpy(host, &value, 4);
            break;
        }
        case Kind::F32: {
            const uint32_t bits = LoadBE32(stored);
            float value;
            std::memcpy(&value, &bits, 4);
            value = CheckedFloat(f, value, i, stored, notes);
            std::memcpy(host, &value, 4);
            break;
        }
        case Kind::Record:
            // The temporary notes last until this call returns, long enough for the nested fields
            // that point back to them.
            ReadRecord(*f.layout, host, stored, notes.Inside(f, i));
            break;
        }
    }
    // A text is cut at its last byte, so it always ends inside its field.
    if (f.kind == Kind::Text)
        host[-1] = '\0';
}

} // namespace

// `image` must have room for kSaveImageSize bytes; there is no size argument to check it by.
void WriteSaveImage(const SaveData& data, uint8_t* image)
{
    // Clears the gaps between fields, which the tables never write, so equal data gives equal
    // images.
    std::memset(image, 0, kSaveImageSize);
    WriteRecord(kSaveData, &data, image);
}

bool ReadSaveImage(const uint8_t* image, uint32_t size, SaveData& data, std::vector<std::string>* normalised)
{
    // Tested before anything is read, so a refused image leaves `data` unchanged.
    if (size != kSaveImageSize) {
        DebugTTYPrint(tty::kGame, "SaveData: a save image of %u bytes refused: it must be %u bytes\n", size,
                      kSaveImageSize);
        return false;
    }
    // Fills `data` in place; a member that no table lists keeps the value it had. `normalised` may
    // be null when no notes are wanted.
    ReadRecord(kSaveData, &data, image, ReadNotes{image, normalised});
    // The online layer follows the profile the game now holds.
    if (&data == &g_SaveData)
        ProgressOnlineCurrentProfileChanged();
    // True says that the size was right, not that each value was accepted; replaced values show
    // only in `normalised`.
    return true;
}
