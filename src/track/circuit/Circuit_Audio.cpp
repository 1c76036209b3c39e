// The track's own sounds: the ambience zones and their cross-fade, the
// crowd and the spot sounds, bound at set-up, run each step and released at
// clean-up.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/commentary/XoAL2_CrowdManager.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/al2/XoAL2_Spot.h"
#include "audio/interface/XoAudioInterface.h"
#include "engine/camera/KoCameraHooks.h"
#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "platform/ConsoleArithmetic.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "track/circuit/CircuitAudio.h"
#include "track/circuit/RaceSwitches.h"
#include "track/circuit/TrackGameServices.h"

static_assert(static_cast<int32_t>(CrowdReaction::Cheer) + 2 == XoAL2_CrowdManager::kGroupCount,
              "the reactions are the crowd's groups but its murmur");

const TrackToEventName kTrackToEventName[] = {
    {"harbour_easy", "HARBOUR"},
};
const uint32_t kNumTrackToEventNames = sizeof kTrackToEventName / sizeof kTrackToEventName[0];

namespace {

// Mix groups by the hash of their events.
constexpr uint32_t kPrimaryAmbienceGroup = 0xd6866f6b;
constexpr uint32_t kSecondaryAmbienceGroup = 0xcda5dfcc;
constexpr uint32_t kSpeechGroup = 0x0dcb6852;
constexpr uint32_t kMusicGroup = 0x6a6a861c;
constexpr uint32_t kEffectsGroup = 0x4afbbb6e;
// Group levels: 0 full, 10000 silent; 10001 starts a fade where it stands.
constexpr uint16_t kLevelFull = 0;
constexpr uint16_t kLevelSilent = 10000;
constexpr uint16_t kLevelCurrent = 10001;
constexpr uint32_t kAmbienceFadeTime = 500;
// How long a crowd reaction may wait behind another before it is dropped:
// the start's and the end's a while, a pass's hardly at all.
constexpr uint32_t kRaceReactionRelevanceMs = 3000;
constexpr uint32_t kPassReactionRelevanceMs = 800;
// How far the commentary ducks the effects when the speech group is missing.
constexpr uint16_t kFallbackDuckLevel = 450;
constexpr uint8_t kDuckSteps = 5;

void Start(XoAL2_Noise* noise)
{
    if (noise != nullptr)
        noise->Start();
}

void Stop(XoAL2_Noise* noise)
{
    if (noise != nullptr)
        noise->Stop();
}

// Room for an event's or a file's name made from a track's prefix.
using TrackSoundName = char[TrackToEventName::kTextSize + 16];

// The name `format` makes with the prefix (and zone), upper-cased when it
// names an event; false when it does not fit.
bool FormatTrackSoundName(TrackSoundName& name, bool upper, const char* format, const char* prefix, int zone = 0)
{
    const int n = std::snprintf(name, sizeof name, format, prefix, zone);
    if (n < 0 || static_cast<size_t>(n) >= sizeof name)
        return false;
    for (char* c = name; upper && *c != '\0'; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return true;
}

// An instance of the event named by `format` with the prefix (and zone);
// null when the event does not exist or the name does not fit.
XoAL2_Noise* InstanceAmbience(const char* format, const char* prefix, int zone)
{
    TrackSoundName name;
    if (!FormatTrackSoundName(name, true, format, prefix, zone))
        return nullptr;
    return XoAudioInterface::GetNoiseFromEventID(XoAudioInterface::InstanceEvent(XoAL0_Hash_String(name)));
}

// The track's sounds live in the level's sound memory, which every race's
// end clears, while the track's set-up stays loaded for the next race of a
// cup: a race that finds the ambience gone loads the description again, as
// the set-up's first load did, before binding to it.
void LoadTrackSounds(const char* prefix)
{
    TrackSoundName event;
    TrackSoundName path;
    if (FormatTrackSoundName(event, true, "%s_AMB", prefix) &&
        XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String(event)) == nullptr &&
        FormatTrackSoundName(path, false, "tracks/%s.xml", prefix))
        XoAudioInterface::LoadAudioXML(path, 1, nullptr, nullptr);
}

// The track's stands: its spot "<prefix>_STANDS", or null.
XoAL2_Spot* FindStands(const char* prefix)
{
    TrackSoundName name;
    if (XoAudioInterface::m_SpotManager == nullptr || !FormatTrackSoundName(name, true, "%s_STANDS", prefix))
        return nullptr;
    return XoAudioInterface::m_SpotManager->FindSpot(XoAL0_Hash_String(name));
}

void BindAmbience(AmbienceInfo& info, const char* prefix)
{
    LoadTrackSounds(prefix);
    info.m_pAmbience[0] = InstanceAmbience("%s_AMB", prefix, 0);
    for (int zone = 1; zone < AmbienceInfo::kNumZones; ++zone)
        info.m_pAmbience[zone] = InstanceAmbience("%s_AMB%d", prefix, zone);
    info.m_pPrimaryMixGroup = XoAudioInterface::GetMixGroupFromEventID(kPrimaryAmbienceGroup);
    info.m_pSecondaryMixGroup = XoAudioInterface::GetMixGroupFromEventID(kSecondaryAmbienceGroup);
}

// The switch to the next zone: the playing zone's group fades down and the
// switch runs at the fade's end, or at once without a group. While the
// group fades (down to a switch, or up after the last) it waits: the step
// begins it again once that fade has ended, so that a zone asked for while
// the last switch's fade-up ran is not lost.
void BeginAmbienceSwitch(AmbienceInfo& info)
{
    XoAL1_Group* group = info.GroupOf(info.m_iActive);
    if (group == nullptr)
        FadeCallback_AmbienceSwitching(&info, 0);
    else if (!group->IsFading())
        group->SetFadeDown(kAmbienceFadeTime, FadeCallback_AmbienceSwitching, &info, kLevelSilent, kLevelCurrent);
}

} // namespace

uint32_t GetTrackEventPrefixes(const char* trackName, const char** prefixes, uint32_t room)
{
    if (trackName == nullptr || strnlen(trackName, TrackToEventName::kTextSize) >= TrackToEventName::kTextSize)
        return 0;
    const char* current = trackName;
    uint32_t found = 0;
    for (const TrackToEventName& row : kTrackToEventName) {
        if (strcasecmp(current, row.m_sTrackName) != 0)
            continue;
        current = row.m_sEventPrefix;
        if (found < room)
            prefixes[found++] = current;
    }
    return found;
}

void FadeCallback_AmbienceSwitching(void* context, unsigned int)
{
    if (context == nullptr)
        return;
    AmbienceInfo& info = *static_cast<AmbienceInfo*>(context);
    DebugTTYPrint(tty::kAudio, "Ambience: zone %d to zone %d\n", info.m_iActive, info.m_iNext);
    Stop(info.m_pAmbience[info.m_iActive]);
    Start(info.m_pAmbience[info.m_iNext]);
    if (XoAL1_Group* group = info.GroupOf(info.m_iNext); group != nullptr)
        group->SetFadeUp(kAmbienceFadeTime, nullptr, nullptr, kLevelFull, kLevelCurrent);
    info.m_iActive = info.m_iNext;
}

// Binds nothing while the audio library is not running.
void Circuit::FixupAudio_Circuit()
{
    XoAL1_AudioManager* manager = XoAudioInterface::m_AudioManager;
    if (manager == nullptr)
        return;
    const TrackSetup* setup = GetTrackSetup();
    const char* prefixes[kNumTrackToEventNames];
    const uint32_t count = GetTrackEventPrefixes(setup != nullptr ? setup->m_sTrackName : nullptr, prefixes,
                                                 kNumTrackToEventNames);
    for (uint32_t i = 0; i < count; ++i)
        BindAmbience(m_AmbienceInfo, prefixes[i]);

    XoAL0_HeapManager::UnlockCurrentHeaps();
    m_CrowdManager = new XoAL2_CrowdManager();
    XoAL0_HeapManager::LockCurrentHeaps();
    if (XoAudioInterface::m_SpotManager != nullptr) {
        XoAL0_HeapManager::UnlockCurrentHeaps();
        XoAudioInterface::m_SpotManager->FixUpSpots();
        XoAL0_HeapManager::LockCurrentHeaps();
    }
    for (uint32_t i = 0; i < count && m_pCrowdStands == nullptr; ++i)
        m_pCrowdStands = FindStands(prefixes[i]);
    for (uint32_t i = 0; i < count; ++i)
        m_AudioGroups.Bind(prefixes[i]);
    manager->DumpLists();
    XoAL0_HeapManager::OutputReportAllHeaps();

    XoAL1_Group* speech = XoAudioInterface::GetMixGroupFromEventID(kSpeechGroup);
    const XoAL1_Group* music = XoAudioInterface::GetMixGroupFromEventID(kMusicGroup);
    const XoAL1_Group* effects = XoAudioInterface::GetMixGroupFromEventID(kEffectsGroup);
    if (speech != nullptr && music != nullptr && effects != nullptr)
        DebugTTYPrint(tty::kAudio, "User Group Volumes: Speech:%i  Music:%i  SFX:%i\n",
                      static_cast<int>(speech->GetVolume()), static_cast<int>(music->GetVolume()),
                      static_cast<int>(effects->GetVolume()));
    uint16_t duck = kFallbackDuckLevel;
    if (speech != nullptr) {
        duck = 0;
        DebugTTYPrint(tty::kAudio, "Set Commentary Ducking to %imB\n", static_cast<int>(duck));
    }
    if (XoAudioInterface::m_SpeechCue != nullptr)
        XoAudioInterface::m_SpeechCue->SetDuckParameters(kEffectsGroup, duck, kDuckSteps);
}

void Circuit::Audio_UseAmbience(int zone)
{
    AmbienceInfo& info = m_AmbienceInfo;
    if (zone < 0 || zone >= AmbienceInfo::kNumZones || info.m_pAmbience[zone] == nullptr)
        zone = 0;
    if (zone == info.m_iActive || zone == info.m_iNext)
        return;
    info.m_iNext = zone;
    BeginAmbienceSwitch(info);
}

void Circuit::Audio_CrowdReaction(CrowdReaction reaction, const KoVector3* where)
{
    if (m_CrowdManager == nullptr)
        return;
    const XoVector3* stands = m_pCrowdStands != nullptr ? &m_pCrowdStands->GetPosition() : nullptr;
    if (where != nullptr) {
        if (stands == nullptr)
            return;
        const float dx = where->x - stands->x, dy = where->y - stands->y, dz = where->z - stands->z;
        const float reach = m_pCrowdStands->GetMaxDistance();
        if (dx * dx + dy * dy + dz * dz > reach * reach)
            return;
    }
    const auto index = static_cast<int32_t>(reaction);
    if (m_CrowdManager->React(index, stands, where != nullptr ? kPassReactionRelevanceMs : kRaceReactionRelevanceMs))
        DebugTTYPrint(tty::kAudio, "Crowd: %s\n", XoAL2_CrowdManager::s_groupTexts[index]);
}

XoAL2_Noise* Circuit::GetActiveAmbience() const
{
    return m_AmbienceInfo.m_pAmbience[m_AmbienceInfo.m_iActive];
}

void Circuit::UpdateAudio()
{
    TrackGameServices& services = TrackGameServices::Get();
    if (m_AmbienceInfo.m_iNext != m_AmbienceInfo.m_iActive)
        BeginAmbienceSwitch(m_AmbienceInfo);
    if (RaceSwitches::g_bAudioDisableMusic)
        services.StopLevelMusic();
    if (RaceSwitches::g_bAudioDisableCrowds)
        services.StopCrowdNoise();
    if (XoAL2_Noise* ambience = GetActiveAmbience(); ambience != nullptr) {
        const bool wanted = m_bCircuitAudioOn && !RaceSwitches::g_bAudioDisableAmbiance;
        if (wanted && !ambience->IsPlaying())
            ambience->Start();
        else if (!wanted && ambience->IsPlaying())
            ambience->Stop();
    }
    // The spots and the moving parts' sounds play with one view only.
    const bool placed = m_bCircuitAudioOn && !RaceSwitches::g_bAudioDisableSpotSounds && AppFunctions::GetNumViews() == 1;
    if (XoAL2_SpotManager* spots = XoAudioInterface::m_SpotManager; spots != nullptr) {
        if (placed)
            spots->StartAll();
        else
            spots->StopAll();
        spots->SetDebugDraw(RaceSwitches::g_bAudioDebug_DrawSpots);
    }
    m_AudioGroups.Update(placed, GameTime::ms_fLogicTime.GetAsFloat());
    if (m_CrowdManager != nullptr)
        m_CrowdManager->Update(FloatToU32(1000.0f * GameTime::ms_fLogicTime.v));
}

// A second release finds nothing left to stop or free. The ambience groups
// go back to full level for the next track, and a zone switch under way
// ends here: its callback would find the ambience gone.
void Circuit::ReleaseAudio()
{
    XoAL2_Noise* active = GetActiveAmbience();
    if (active != nullptr && active->IsPlaying())
        active->Stop();
    for (XoAL1_Group* group : {m_AmbienceInfo.m_pPrimaryMixGroup, m_AmbienceInfo.m_pSecondaryMixGroup})
        if (group != nullptr)
            group->StopFade(kLevelFull);
    m_AmbienceInfo = AmbienceInfo();
    m_pCrowdStands = nullptr;
    m_AudioGroups.Release();
    if (m_CrowdManager == nullptr)
        return;
    if (XoAudioInterface::m_SpotManager != nullptr)
        XoAudioInterface::m_SpotManager->Cleanup();
    delete m_CrowdManager;
    m_CrowdManager = nullptr;
}
