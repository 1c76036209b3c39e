/*
 * Drives a set of noises as one unit placed around a moving object. The setters only store a value
 * and raise a flag; Update turns the raised flags into calls on the attached noises and then
 * clears them, so several changes between two updates cost one pass. Each position record is
 * allocated and deleted here and holds the noises attached to it. A position has to be added
 * before a noise can be attached to its name.
 */
#include "audio/al2/XoAL2_AudioGroup.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al2/XoAL2_Noise.h"

XoAL2_AudioGroup::XoAL2_AudioGroup(const char* name, XoAL1_AudioManager* manager) : XoAL1_PlaybackItem(name, manager)
{
    m_ItemTypeHash = Hash_XoAL2_AudioGroup;
}

XoAL2_AudioGroup::XoAL2_AudioGroup(uint32_t hash, XoAL1_AudioManager* manager) : XoAL1_PlaybackItem(hash, manager)
{
    m_ItemTypeHash = Hash_XoAL2_AudioGroup;
}

XoAL2_AudioGroup::~XoAL2_AudioGroup()
{
    for (sPosition* position : m_Positions)
        delete position;
}

void XoAL2_AudioGroup::AddPosition(uint32_t name, const XoVector3& offset)
{
    auto* position = new (1, XoAllocationPool_A, alignof(sPosition)) sPosition;
    if (position == nullptr)
        return;
    position->name = name;
    position->offset = offset;
    // A record the list did not take has no other owner, so it is deleted here.
    if (!m_Positions.Add(position))
        delete position;
}

XoAL2_AudioGroup::sPosition* XoAL2_AudioGroup::Find(uint32_t name) const
{
    for (sPosition* position : m_Positions)
        if (position->name == name)
            return position;
    return nullptr;
}

uint32_t XoAL2_AudioGroup::SetPosition(uint32_t name, const XoVector3& offset)
{
    sPosition* position = Find(name);
    if (position == nullptr)
        return 1;
    position->offset = offset;
    return 0;
}

uint32_t XoAL2_AudioGroup::AddNoise(XoAL2_Noise* noise, uint32_t name)
{
    sPosition* position = Find(name);
    if (position == nullptr || !position->noises.Add(noise))
        return 1;
    // Makes the next update place the new noise even when the group itself has not moved.
    m_PositionChanged = true;
    return 0;
}

uint32_t XoAL2_AudioGroup::SetPosition(const XoVector3& position, const XoVector3& velocity)
{
    m_Position = position;
    m_Velocity = velocity;
    m_PositionChanged = true;
    return 0;
}

uint32_t XoAL2_AudioGroup::SetOrientation(const XoVector3& top, const XoVector3& front)
{
    m_TopOrientation = top;
    m_FrontOrientation = front;
    m_PositionChanged = true;
    return 0;
}

uint32_t XoAL2_AudioGroup::SetVolume(uint16_t level)
{
    m_Volume = level;
    m_VolumeChanged = true;
    return 0;
}

uint32_t XoAL2_AudioGroup::SetFrequencyOffset(float factor)
{
    m_FrequencyOffset = factor;
    m_FrequencyChanged = true;
    return 0;
}

uint32_t XoAL2_AudioGroup::Update(uint32_t /*elapsedMs*/)
{
    if (!m_PositionChanged && !m_VolumeChanged && !m_FrequencyChanged)
        return 0;
    // The right axis is derived, not stored: with the default axes, up (0,1,0) cross forward
    // (0,0,1) gives (1,0,0).
    const XoVector3 right = Cross(m_TopOrientation, m_FrontOrientation);
    for (const sPosition* position : m_Positions) {
        // Worked out once for each position and shared by its noises.
        const XoVector3 world =
            XoLocalToWorld(m_Position, right, m_TopOrientation, m_FrontOrientation, position->offset);
        for (XoAL2_Noise* noise : position->noises) {
            if (m_VolumeChanged)
                noise->SetVolume(m_Volume);
            if (m_FrequencyChanged)
                noise->SetFrequencyOffset(m_FrequencyOffset);
            if (m_PositionChanged)
                noise->SetPosition(world, m_Velocity);
        }
    }
    // Cleared only after the whole pass, so that each noise sees the same flags. They start out
    // true, which makes the first update send everything even if no setter was called.
    m_PositionChanged = m_VolumeChanged = m_FrequencyChanged = false;
    return 0;
}

template <typename Operation>
void XoAL2_AudioGroup::ForEachNoise(Operation operation)
{
    for (const sPosition* position : m_Positions)
        for (XoAL2_Noise* noise : position->noises)
            operation(*noise);
}

uint32_t XoAL2_AudioGroup::Start()
{
    // What each noise returns is dropped, here and in the three methods below: one noise that
    // fails does not keep the others from their call.
    ForEachNoise([](XoAL2_Noise& noise) { noise.Start(); });
    return 0;
}

uint32_t XoAL2_AudioGroup::Stop()
{
    ForEachNoise([](XoAL2_Noise& noise) { noise.Stop(); });
    return 0;
}

uint32_t XoAL2_AudioGroup::Pause()
{
    ForEachNoise([](XoAL2_Noise& noise) { noise.Pause(); });
    return 0;
}

uint32_t XoAL2_AudioGroup::Resume()
{
    ForEachNoise([](XoAL2_Noise& noise) { noise.Resume(); });
    return 0;
}
