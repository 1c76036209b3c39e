/*
 * Turns track data given through setters, such as a script's native calls, into the fields of a
 * TrackSetup. The constructor puts the presets, initial-preset hashes and shadow sets at their
 * defaults, and later setter calls overwrite them one field at a time. Names pass through one
 * bounded copy and preset indices through one range check, so a rejected value leaves the old one
 * standing. Setting the track name also derives the family name and, where the name shows it, the
 * difficulty.
 */
#include "resources/setup/TrackSetup.h"

#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"

namespace {

constexpr uint32_t kUseMultiplayerLevel = Hash("use_multiplayer_level");
// Stops the build if Hash or the spelling above changes, since the lookup in g_GameSettings would
// then use a different key.
static_assert(kUseMultiplayerLevel == 0xDD222C4Cu);

constexpr uint32_t kViff = Hash("viff");

struct DifficultySuffix {
    const char* suffix;
    uint32_t difficulty;
};
// The numbers double as indices into kDifficultyNames, so both tables must keep the same order.
constexpr DifficultySuffix kSuffixes[] = {{"_easy", 0}, {"_medium", 1}, {"_hard", 2}};

constexpr uint32_t kArenaDifficulty = 3;
struct Arena {
    const char* name;
    const char* family;
};
constexpr Arena kArenas[] = {
    {"dunecove_arena", "dunecove"},
    {"grvm_arena", "gravemoor"},
    {"orbitop_arena", "obt"},
};

constexpr const char* kDifficultyNames[] = {"Easy", "Medium", "Hard", "Arenas"};

// Copies `name` into a buffer of `size` bytes; false, with a message and the
// buffer unchanged, when it does not fit.
bool CopyName(char* out, size_t size, const char* name, const char* what)
{
    if (name == nullptr)
        return false;
    const size_t length = std::strlen(name);
    // The terminator needs a byte too: with a 128-byte buffer, 127 characters fit and 128 are
    // refused.
    if (length >= size) {
        DebugTTYPrint(tty::kGame, "TrackSetup: %s \"%.40s...\" is longer than %zu characters; refused\n", what, name,
                      size - 1);
        return false;
    }
    std::memcpy(out, name, length + 1);
    return true;
}

// The index is unsigned, so a script's -1 arrives as 4294967295 and fails the same single test.
bool PresetIndexValid(uint32_t n, const char* what)
{
    if (n < TrackSetup::kNumPresets)
        return true;
    DebugTTYPrint(tty::kGame, "TrackSetup: %s preset %u out of range; ignored\n", what, n);
    return false;
}

template <typename Preset>
void SetPresetName(Preset* presets, uint32_t n, const char* name, const char* what)
{
    // The index is tested first, so a bad one is reported even when the name would be skipped
    // anyway.
    if (!PresetIndexValid(n, what) || name == nullptr || std::strcmp(name, "<unknown>") == 0)
        return;
    CopyName(presets[n].m_sName, sizeof presets[n].m_sName, name, "preset name");
}

} // namespace

TrackSetup::TrackSetup(uint32_t nameHash) : CollidableBodySetup(nameHash)
{
    m_uClassNameFlag |= kClass_TrackSetup;
    m_bEnableSnow = false;
    // Qualified because a virtual call made during construction would not reach a derived override
    // in any case.
    TrackSetup::Initialise();
}

void TrackSetup::Initialise()
{
    // Assigning fresh presets clears names and times as well as parameters, so calling this again
    // discards everything the preset setters stored.
    for (uint32_t n = 0; n < kNumPresets; ++n) {
        m_bloomSetups[n] = BloomSetup();
        m_fogSetups[n] = FogSetup();
        m_exposureSetups[n] = ExposureSetup();
    }
    m_uInitialFog = Hash("Default");
    m_uInitialBloom = Hash("Default");
    m_uInitialExposure = Hash("Default");
    for (uint32_t& set : m_uShadowSets)
        set = 0;
}

void TrackSetup::SetTrackName(const char* name)
{
    // Has the size of both name fields, so the whole-buffer copies below stay in bounds. Checking
    // here first means a refused name changes none of the three derived fields.
    char family[kNameSize];
    if (!CopyName(family, sizeof family, name, "track name"))
        return;
    std::memcpy(m_sTrackName, family, sizeof family);
    const size_t length = std::strlen(family);
    for (const DifficultySuffix& s : kSuffixes) {
        const size_t suffix = std::strlen(s.suffix);
        // The length test keeps the pointer from falling before the buffer for short names. For
        // "gravemoor_hard", 14 characters less 5 gives index 9; cutting there leaves "gravemoor"
        // with difficulty 2.
        if (length >= suffix && std::strcmp(family + length - suffix, s.suffix) == 0) {
            family[length - suffix] = '\0';
            std::memcpy(m_sTrackFamilyName, family, sizeof family);
            m_uTrackDifficulty = s.difficulty;
            return;
        }
    }
    // Reached only without a difficulty suffix, and the whole name must match: "orbitop_arena"
    // gives family "obt" and difficulty 3.
    for (const Arena& arena : kArenas) {
        if (std::strcmp(family, arena.name) == 0) {
            std::strcpy(m_sTrackFamilyName, arena.family);
            m_uTrackDifficulty = kArenaDifficulty;
            return;
        }
    }
    // A plain name is its own family, and the difficulty keeps its earlier value.
    std::memcpy(m_sTrackFamilyName, family, sizeof family);
}

void TrackSetup::SetDisplayName(const char* name) { CopyName(m_sDisplayName, sizeof m_sDisplayName, name, "display name"); }

// Four characters at most, zero-padded; a four-letter name fills the field
// without a terminator, as the audio code reads it.
void TrackSetup::SetAudioName(const char* name)
{
    if (name == nullptr)
        return;
    // Longer names are cut, not refused: "abcdef" stores "abcd", while "ab" is followed by two
    // zero bytes.
    const size_t length = strnlen(name, sizeof m_sAudioName);
    std::memset(m_sAudioName, 0, sizeof m_sAudioName);
    std::memcpy(m_sAudioName, name, length);
}

void TrackSetup::OverrideResourceFilename(const char* filename)
{
    if (filename == nullptr)
        return;
    for (ResourceLoadInfo* r = m_ResourceLoadInfoList.GetFirst(); r != nullptr; r = m_ResourceLoadInfoList.GetNext(r)) {
        if (r->m_uTypeHash == kViff) {
            r->SetFilename(filename);
            return;
        }
    }
}

const char* TrackSetup::GetTrackDifficultyName() const
{
    return m_uTrackDifficulty < sizeof kDifficultyNames / sizeof kDifficultyNames[0] ? kDifficultyNames[m_uTrackDifficulty]
                                                                                      : nullptr;
}

bool TrackSetup::WillUseMultiplayerTrack() const
{
    if (!m_bHasSeperateMultiplayerTrack)
        return false;
    // The hook can only turn the answer to yes; when it is unset or says no, the setting still
    // decides.
    if (s_multiplayerRace != nullptr && s_multiplayerRace())
        return true;
    return g_GameSettings.Get(kUseMultiplayerLevel).get<int>() > 0;
}

void TrackSetup::SetBloom_Name(uint32_t n, const char* name) { SetPresetName(m_bloomSetups, n, name, "bloom"); }

void TrackSetup::SetBloom_InterpolationTime(uint32_t n, float seconds)
{
    if (PresetIndexValid(n, "bloom"))
        m_bloomSetups[n].m_fInterpolationTime = seconds;
}

void TrackSetup::SetBloom_IsFake(uint32_t n, bool fake)
{
    if (PresetIndexValid(n, "bloom"))
        m_bloomSetups[n].params.m_bFakeBloom = fake;
}

// One member pointer serves all the float fields; the bool m_bFakeBloom doesn't fit that type and
// has its own setter.
void TrackSetup::SetBloomParam(uint32_t n, float BloomParameters::*field, float value)
{
    if (PresetIndexValid(n, "bloom"))
        m_bloomSetups[n].params.*field = value;
}

void TrackSetup::SetBloomColour(uint32_t n, KoVector4 BloomParameters::*colour, uint32_t component, float value)
{
    static constexpr float KoVector4::*kComponents[] = {&KoVector4::x, &KoVector4::y, &KoVector4::z};
    // A bad preset index is reported, but a component above 2 is dropped silently, so the fourth
    // lane can't be set here.
    if (PresetIndexValid(n, "bloom") && component < 3)
        (m_bloomSetups[n].params.*colour).*kComponents[component] = value;
}

void TrackSetup::SetFog_Name(uint32_t n, const char* name) { SetPresetName(m_fogSetups, n, name, "fog"); }

void TrackSetup::SetFog_InterpolationTime(uint32_t n, float seconds)
{
    if (PresetIndexValid(n, "fog"))
        m_fogSetups[n].m_fInterpolationTime = seconds;
}

void TrackSetup::SetFogParam(uint32_t n, float FogParameters::*field, float value)
{
    if (PresetIndexValid(n, "fog"))
        m_fogSetups[n].params.*field = value;
}

void TrackSetup::SetFakeExposure_Name(uint32_t n, const char* name)
{
    SetPresetName(m_exposureSetups, n, name, "exposure");
}

void TrackSetup::SetFakeExposure_InterpolationTime(uint32_t n, float seconds)
{
    if (PresetIndexValid(n, "exposure"))
        m_exposureSetups[n].m_fInterpolationTime = seconds;
}

void TrackSetup::SetExposureParam(uint32_t n, float ExposureParameters::*field, float value)
{
    if (PresetIndexValid(n, "exposure"))
        m_exposureSetups[n].params.*field = value;
}

void TrackSetup::SetBloom_InitialBloom(const char* name)
{
    // Only the hash is kept, and it is not checked against the preset names, so the presets may be
    // named before or after this call.
    if (name != nullptr)
        m_uInitialBloom = Hash(name);
}

void TrackSetup::SetFog_InitialFog(const char* name)
{
    if (name != nullptr)
        m_uInitialFog = Hash(name);
}

void TrackSetup::SetFakeExposure_InitialExposure(const char* name)
{
    if (name != nullptr)
        m_uInitialExposure = Hash(name);
}

void TrackSetup::SetCascadedShadowSet(uint32_t set, uint32_t value)
{
    if (set < kNumShadowSets) {
        m_uShadowSets[set] = value;
        return;
    }
    DebugTTYPrint(tty::kGame, "TrackSetup: shadow set %u out of range; ignored\n", set);
}
