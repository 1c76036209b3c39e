/*
 * Picks and plays the music of a race from the name of its track set-up. SetupLevelMusic turns
 * that name into a code, builds three event names from it and keeps the noises they hash to in
 * file-level pointers. The play and stop calls work on those pointers, so set-up has to run first;
 * a null pointer makes them skip that piece. The ending goes through the audio interface's cue
 * list instead of being started directly.
 */
#include "race/LevelMusic.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/TempAudio.h"
#include "audio/interface/XoAudioInterface.h"
#include "foundation/random/MTRandom.h"
#include "platform/os/OSReport.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"

namespace {

// One row: the track set-up's name and its music code (two set letters,
// then E easy, M medium, H hard or A arena). Stored as the fixed text rows
// the audio data was named from.
struct TrackMusicRow {
    char track[255];
    char code[255];
};

constexpr TrackMusicRow kTrackMusic[] = {
    {"pemberly_medium", "PBM"},   {"dunecove_hard", "DCH"},     {"dunecove_easy", "DCE"},
    {"dunecove_medium", "DCM"},   {"pemberly_hard", "PBH"},     {"pemberly_easy", "PBE"},
    {"sprayline_medium", "SPM"},  {"sprayline_hard", "SPH"},    {"sprayline_easy", "SPE"},
    {"gravemoor_medium", "GMM"},  {"gravemoor_hard", "GMH"},    {"gravemoor_easy", "GME"},
    {"cumbio_medium", "CBM"},     {"cumbio_hard", "CBH"},       {"cumbio_easy", "CBE"},
    {"ironspire_medium", "ISM"},  {"ironspire_hard", "ISH"},    {"ironspire_easy", "ISE"},
    {"dicegarden_medium", "DGM"}, {"dicegarden_hard", "DGH"},   {"dicegarden_easy", "DGE"},
    {"obt_medium", "OBM"},        {"obt_hard", "OBH"},          {"obt_easy", "OBE"},
    {"DuneCove_Arena", "DCA"},    {"GRVM_Arena", "GMA"},        {"Orbitop_Arena", "OBA"},
};
// A row is two 255-byte arrays without padding, hence 510; adding a track means raising the 27.
static_assert(std::size(kTrackMusic) == 27 && sizeof(TrackMusicRow) == 510);

// Appended to the ending cue after the outro.
constexpr uint32_t kEndCueTailEvent = 0xADB2342Fu;
constexpr int kMainPieces = 5;

XoAL2_Noise* s_pLevelIntroMusic = nullptr;
XoAL2_Noise* s_pLevelMainMusic = nullptr;
XoAL2_Noise* s_pLevelOutroMusic = nullptr;
// Indexed by piece: 0 intro, 1 main, 2 ending.
char s_eventNames[3][32] = {};

bool MusicEnabled() { return !RaceManager::g_bAudioDisableMusic; }

// Only the first two letters of the code are used, so "PBM", "PBH" and "PBE" all give
// "MUSIC_PB_INTRO". `name` must have room for 32 bytes, because the copy takes that many. The
// event name is recorded whether or not a noise is found.
XoAL2_Noise* NoiseOf(char* name, int piece, const char* setCode, const char* ending)
{
    std::snprintf(name, sizeof(s_eventNames[0]), "MUSIC_%.2s_%s", setCode, ending);
    std::memcpy(s_eventNames[piece], name, sizeof(s_eventNames[0]));
    return TempAudio_GetNoiseFromEventID(XoAL0_Hash_String(name));
}

} // namespace

const char* Audio_GetShortTrackName(const char* trackName)
{
    if (trackName == nullptr)
        return nullptr;
    // The pointer returned is into the constant table, so it stays valid and must not be freed.
    for (const TrackMusicRow& row : kTrackMusic)
        if (Xo_stricmp(trackName, row.track) == 0)
            return row.code;
    return nullptr;
}

const char* Audio_GetShortTrackName()
{
    // Null also stands for music switched off, which makes SetupLevelMusic leave all three pieces
    // empty.
    if (!MusicEnabled() || RaceManager::s_pInstance == nullptr)
        return nullptr;
    const Circuit* circuit = RaceManager::s_pInstance->GetCircuit();
    const TrackSetup* setup = circuit != nullptr ? circuit->GetTrackSetup() : nullptr;
    return setup != nullptr ? Audio_GetShortTrackName(setup->m_sTrackName) : nullptr;
}

void SetupLevelMusic()
{
    // Cleared before the early return so that a track without a code can't keep the last track's
    // pieces. The stop calls reach only these pointers, so stop a playing piece before setting up
    // again.
    s_pLevelIntroMusic = s_pLevelMainMusic = s_pLevelOutroMusic = nullptr;
    std::memset(s_eventNames, 0, sizeof(s_eventNames));
    const char* code = Audio_GetShortTrackName();
    if (code == nullptr)
        return;
    char name[32];
    s_pLevelIntroMusic = NoiseOf(name, 0, code, "INTRO");
    OSReport("XoA: Music - %s", name);
    s_pLevelOutroMusic = NoiseOf(name, 2, code, "ENDING");
    OSReport(" - %s", name);
    // Negative remainders are drawn again, so each piece is equally likely.
    int32_t r = -1;
    while (r < 0)
        r = static_cast<int32_t>(RandDraw.getRandMT_uint32_t()) % kMainPieces;
    // Builds the letter from the draw: r = 2 gives "MAIN_C", and with code "PBM" the event
    // "MUSIC_PB_MAIN_C".
    const char ending[] = {'M', 'A', 'I', 'N', '_', static_cast<char>('A' + r), '\0'};
    s_pLevelMainMusic = NoiseOf(name, 1, code, ending);
    OSReport(" - %s\n", name);
}

void PlayLevelIntroMusic()
{
    if (MusicEnabled() && s_pLevelIntroMusic != nullptr) {
        s_pLevelIntroMusic->SetVolume(0);
        s_pLevelIntroMusic->Start();
    }
}

void StopLevelIntroMusic()
{
    // The music switch is not consulted, so an intro can still be stopped after music is turned
    // off.
    if (s_pLevelIntroMusic != nullptr)
        s_pLevelIntroMusic->Stop();
}

void PlayLevelMusic()
{
    if (MusicEnabled() && s_pLevelMainMusic != nullptr) {
        s_pLevelMainMusic->SetVolume(0);
        // A repeated call sets the volume again but does not restart a piece that is already
        // playing.
        if (!s_pLevelMainMusic->IsPlaying())
            s_pLevelMainMusic->Start();
    }
}

void StopLevelMusic()
{
    if (s_pLevelMainMusic != nullptr && s_pLevelMainMusic->IsPlaying())
        s_pLevelMainMusic->Stop();
}

void PlayLevelEndMusic()
{
    if (!MusicEnabled())
        return;
    // Comes before the outro test, so the main piece stops even when the track has no ending.
    StopLevelMusic();
    if (s_pLevelOutroMusic == nullptr)
        return;
    XoAudioInterface::SetMusicState(XoAudioInterface_Command_Stop, true);
    XoAudioInterface::SetMusicState(XoAudioInterface_Command_Start, false);
    const RaceManager* manager = RaceManager::s_pInstance;
    // A mission with exactly one human racer gets no ending cues, though the main piece has
    // already been stopped by now.
    if (RaceHandler::GetGameType() == kGameType_Mission && manager != nullptr && manager->GetNumHumanRacers() == 1) {
        OSReport("We're on a mission!\n");
        return;
    }
    // The outro must be added before the tail for the tail to follow it. A tail that isn't found
    // is left out.
    XoAudioInterface::AddMusicCue(s_pLevelOutroMusic);
    if (XoAL2_Noise* tail = TempAudio_GetNoiseFromEventID(kEndCueTailEvent); tail != nullptr)
        XoAudioInterface::AddMusicCue(tail);
}

void StopLevelEndMusic() { XoAudioInterface::SetMusicState(XoAudioInterface_Command_Stop, true); }

XoAL2_Noise* GetLevelMainMusic() { return s_pLevelMainMusic; }

// An index outside 0 to 2 gives "" and not null. The text returned is overwritten by the next
// SetupLevelMusic.
const char* GetLevelMusicEventName(int piece) { return piece >= 0 && piece < 3 ? s_eventNames[piece] : ""; }
