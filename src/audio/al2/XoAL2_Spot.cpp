/*
 * Places sounds at spots in the world, each spot playing its own instance of an event. Spots are
 * added to the manager, FixUpSpots then gives each one its noise, and StartAll and StopAll work on
 * the whole list. Until InstanceNoise succeeds a spot has no noise, and its Start and Stop return
 * 1. The spot keeps the settings and Apply copies them to the noise.
 */
#include "audio/al2/XoAL2_Spot.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al0/XoAL0_Heap.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"

XoAL2_Spot::XoAL2_Spot(const char* name) : XoAL1_Item(name) { m_ItemTypeHash = Hash_XoAL2_Spot; }

uint32_t XoAL2_Spot::Update(uint32_t elapsedMs)
{
    if (m_Noise != nullptr)
        m_Noise->Update(elapsedMs);
    return 0;
}

// Needs a noise; both callers check for it. Start applies the settings again, so changes made to
// the spot since it was instanced are heard from the next start.
void XoAL2_Spot::Apply()
{
    m_Noise->SetVolume(m_Volume);
    m_Noise->SetFrequencyOffset(m_FrequencyOffset);
    m_Noise->SetType(m_Type);
    m_Noise->SetPosition(m_Position, {});
    m_Noise->SetMinMaxDistance(m_MinDistance, m_MaxDistance);
}

uint32_t XoAL2_Spot::InstanceNoise(XoAL1_AudioManager* manager)
{
    if (manager == nullptr)
        return 1;
    // Looks up twice: the event hash finds the event to copy, and the instance's hash finds the
    // copy. Spots sharing an event thus have separate positions and levels.
    const XoAL2_Noise* event = XoAudioInterface::GetNoiseFromEventID(m_nEventHash);
    if (event == nullptr)
        return 1;
    const uint32_t instance = manager->InstanceEvent(event->GetHash());
    if (instance == 0)
        return 1;
    m_Noise = XoAudioInterface::GetNoiseFromEventID(instance);
    if (m_Noise == nullptr)
        return 1;
    Apply();
    m_Noise->DopplerEnable(true);
    return 0;
}

uint32_t XoAL2_Spot::Start()
{
    if (m_Noise == nullptr)
        return 1;
    if (IsPlaying())
        return 0;
    Apply();
    // Set on each start because Stop turns location control off.
    m_Noise->EnableLocationControl(m_DistanceCull);
    XoOutput("XoA: Spot 0x%08X started\n", static_cast<unsigned>(GetHash()));
    return m_Noise->Start();
}

uint32_t XoAL2_Spot::Stop()
{
    if (m_Noise == nullptr)
        return 1;
    // Asked before location control is turned off, since IsPlaying also counts a spot that waits
    // for the listener.
    if (IsPlaying())
        XoOutput("XoA: Spot 0x%08X stopped\n", static_cast<unsigned>(GetHash()));
    // A sound waiting for the listener would start as it came within reach.
    m_Noise->EnableLocationControl(false);
    return m_Noise->Stop();
}

// A sounder beyond the listener's reach gives its channel back while its
// location control keeps it wanted: the spot still plays, waiting for the
// listener, and is not started again.
bool XoAL2_Spot::IsPlaying() const
{
    return m_Noise != nullptr &&
           (m_Noise->IsPlaying() || (m_Noise->IsLocationControlEnabled() && m_Noise->IsLocationControlWanted()));
}

XoAL2_SpotManager::XoAL2_SpotManager(XoAL1_AudioManager* manager, uint32_t capacity) : m_AudioManager(manager)
{
    m_SpotList.Create(static_cast<int32_t>(capacity));
}

// Takes over the spot in either case: when the list refuses it, it is deleted here and the
// caller's pointer must not be used again.
uint32_t XoAL2_SpotManager::AddSpot(XoAL2_Spot* spot)
{
    if (spot == nullptr)
        return 1;
    if (m_SpotList.add_bottom(spot) == 0)
        return 0;
    XoOutput("SpotManager failed to AddSpot!");
    delete spot;
    return 1;
}

void XoAL2_SpotManager::FixUpSpots()
{
    // Results are ignored; a spot that got no noise stays listed and StartAll passes over it.
    for (int32_t i = 0; i < m_SpotList.GetNumItems(); ++i)
        m_SpotList.get(i)->InstanceNoise(m_AudioManager);
}

void XoAL2_SpotManager::StartAll()
{
    for (int32_t i = 0; i < m_SpotList.GetNumItems(); ++i)
        if (XoAL2_Spot* spot = m_SpotList.get(i); spot->GetNoise() != nullptr && !spot->IsPlaying())
            spot->Start();
}

void XoAL2_SpotManager::StopAll()
{
    for (int32_t i = 0; i < m_SpotList.GetNumItems(); ++i)
        m_SpotList.get(i)->Stop();
}

void XoAL2_SpotManager::Cleanup() { m_SpotList.clear(); }

XoAL2_Spot* XoAL2_SpotManager::FindSpot(uint32_t nameHash) const
{
    for (int32_t i = 0; i < m_SpotList.GetNumItems(); ++i)
        if (XoAL2_Spot* spot = m_SpotList.get(i); spot->GetHash() == nameHash)
            return spot;
    return nullptr;
}

void XoAL2_SpotManager::ForgetHeap(const XoAL0_Heap& heap)
{
    // The empty callback takes spots off the list without deleting them, as their memory belongs
    // to the heap. This comes first so that the loop below reads only spots outside it.
    m_SpotList.remove_if([&heap](const XoAL2_Spot* spot) { return heap.Contains(spot); }, [](XoAL2_Spot*) {});
    // A remaining spot may still point to a noise inside the heap and has to let go of it.
    for (int32_t i = 0; i < m_SpotList.GetNumItems(); ++i)
        if (XoAL2_Spot* spot = m_SpotList.get(i); heap.Contains(spot->GetNoise()))
            spot->ForgetNoise();
}

// Only draws the debug markers; it does not update the spots or their noises.
uint32_t XoAL2_SpotManager::Update(uint32_t /*elapsedMs*/)
{
    if (!m_DebugDraw)
        return 0;
    for (int32_t i = 0; i < m_SpotList.GetNumItems(); ++i) {
        const XoAL2_Spot* spot = m_SpotList.get(i);
        const XoVector3& p = spot->GetPosition();
        XoOutput3DSphere(p.x, p.y, p.z, 5.0f, 4.0f, 5.0f, false, 0x88FFFF88u);
        XoOutput3DText(p.x, p.y, p.z, spot->GetName());
    }
    return 0;
}
