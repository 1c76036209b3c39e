#include "vehicle/services/VehicleSoundHooks.h"

#include <cstdio>
#include <iterator>

#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"

namespace {

VehicleSoundHooks g_librarySoundHooks;
VehicleSoundHooks* g_pSoundHooks = nullptr;

// The air-time loop's mix group fades to this level, from wherever its fade
// stands (kFromCurrent), while these groups are ducked.
constexpr uint16_t kAirtimeGroupLevel = 4800;
constexpr uint16_t kFromCurrent = 10001;
constexpr uint32_t kAirtimeFadeUpMs = 1500;
constexpr uint32_t kAirtimeFadeDownMs = 1000;
constexpr XoAL1_GroupDuckInfo kAirtimeDucks[] = {{0x6A6A861Cu, 600}, {0x708B8E52u, 600}, {0xCA2FE70Bu, 600}};

} // namespace

VehicleSoundHooks& VehicleSoundHooks::Get() { return g_pSoundHooks != nullptr ? *g_pSoundHooks : g_librarySoundHooks; }

void VehicleSoundHooks::Set(VehicleSoundHooks* hooks) { g_pSoundHooks = hooks; }

XoAL2_Noise* VehicleSoundHooks::FindSound(uint32_t hash, bool instance)
{
    const uint32_t id = instance ? XoAudioInterface::InstanceEvent(hash) : hash;
    return id != 0 ? XoAudioInterface::GetNoiseFromEventID(id) : nullptr;
}

void VehicleSoundHooks::SetBuildingSounds(bool building)
{
    XoAL1_AudioManager* manager = XoAudioInterface::m_AudioManager;
    if (manager == nullptr)
        return;
    if (building)
        manager->UnlockCurrentHeap();
    else
        manager->LockCurrentHeap();
}

const XoAL2_EngineSim::Config* VehicleSoundHooks::FindEngineConfig(uint32_t hash)
{
    return XoAudioInterface::m_EngineSimConfig != nullptr ? XoAudioInterface::m_EngineSimConfig->Find(hash) : nullptr;
}

void VehicleSoundHooks::AddSpeechCue(XoAL2_Noise* noise, uint32_t lifetimeMs)
{
    XoAudioInterface::AddSpeechCue(noise, lifetimeMs, 0, true);
}

// Each driver's names bank is a description of its own, loaded with the
// driver's first kart of a race and gone when the race's end clears the
// level's sound memory. The load waits here, stepping the library itself as
// the start-up's loads do, so a race takes no more frames to load.
void VehicleSoundHooks::LoadAnnouncerLines(const char* voice, uint32_t leadComment)
{
    XoAL1_AudioManager* manager = XoAudioInterface::m_AudioManager;
    if (manager == nullptr || manager->GetSoundInfo(leadComment) != nullptr)
        return;
    char file[64];
    const int length = std::snprintf(file, sizeof file, "chvo/%s_VO.xml", voice);
    if (length > 0 && length < static_cast<int>(sizeof file))
        XoAudioInterface::LoadAudioXML(file, 0, nullptr, nullptr);
}

KoVector3 VehicleSoundHooks::GetListenerPosition()
{
    const XoAL1_AudioManager* manager = XoAudioInterface::m_AudioManager;
    if (manager == nullptr)
        return KoVector3(0.0f, 0.0f, 0.0f);
    const XoVector3& p = manager->GetListenerPosition();
    return KoVector3(p.x, p.y, p.z);
}

void VehicleSoundHooks::SetMasterReverbVolume(float volume) { XoAudioInterface::SetMasterReverbVolume(0, true, volume); }

void VehicleSoundHooks::FadeMixGroup(uint32_t hash, bool up)
{
    XoAL1_Group* group = XoAudioInterface::GetMixGroupFromEventID(hash);
    if (group == nullptr)
        return;
    if (up)
        group->SetFadeUp(kAirtimeFadeUpMs, nullptr, nullptr, kAirtimeGroupLevel, kFromCurrent);
    else
        group->SetFadeDown(kAirtimeFadeDownMs, nullptr, nullptr, kAirtimeGroupLevel, kFromCurrent);
}

bool VehicleSoundHooks::IsMixGroupFading(uint32_t hash)
{
    const XoAL1_Group* group = XoAudioInterface::GetMixGroupFromEventID(hash);
    return group != nullptr && group->IsFading();
}

void VehicleSoundHooks::DuckAirtimeGroups(uint16_t steps, bool restore)
{
    if (XoAudioInterface::m_AudioManager != nullptr)
        XoAudioInterface::m_AudioManager->DuckGroups(kAirtimeDucks, std::size(kAirtimeDucks), steps, restore);
}
