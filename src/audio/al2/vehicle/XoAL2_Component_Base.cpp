/*
 * Carries a list of parts along with one moving object and passes playback settings on to them. A
 * part and its sound point are tied by the part's hash: AddPart stores the point under it, and
 * Update looks up the transformed place by it. Velocity and orientation are the object's own for
 * every part.
 */
#include "audio/al2/vehicle/XoAL2_Component_Base.h"

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al2/vehicle/XoAL2_Part_Base.h"

XoAL2_Component_Base::XoAL2_Component_Base(const char* name, XoAL1_AudioManager* manager) : m_AudioManager(manager)
{
    if (name != nullptr) {
        Xo_strcpy(m_Name, name);
        m_HashValue = XoAL0_Hash_String(name);
    }
}

// A derived class that overrides only Reset_Soft has it run for a hard reset and for Init too.
uint32_t XoAL2_Component_Base::Reset_Hard() { return Reset_Soft(); }

uint32_t XoAL2_Component_Base::Init()
{
    Reset_Hard();
    return 0;
}

uint32_t XoAL2_Component_Base::Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity,
                                      const XoVector3& top, const XoVector3& front)
{
    // Place and orientation go in before the transforms run, and the parts come last because their
    // places are read from the result.
    SetPosition(position, velocity);
    SetOrientation(top, front);
    XoAL0_3DLocalTransforms::Update(elapsedMs);
    for (XoAL2_Part_Base* part : m_PartList) {
        const XoVector3* where = GetNewPosition(part->GetHash());
        part->Update(elapsedMs, where != nullptr ? *where : m_Position, m_Velocity, m_TopOrientation,
                     m_FrontOrientation);
    }
    return 0;
}

uint32_t XoAL2_Component_Base::AddPart(XoAL2_Part_Base* part, float x, float y, float z)
{
    // A refused part gets neither a parent nor a sound point.
    if (part == nullptr || !m_PartList.Add(part))
        return 1;
    part->m_Parent = this;
    AddPosition(part->GetHash(), {x, y, z});
    return 0;
}

uint32_t XoAL2_Component_Base::RemovePartByName(const char* name)
{
    return RemovePartByHash(name != nullptr ? XoAL0_Hash_String(name) : 0);
}

// The first match in list order wins, without a message; the public lookups add that.
XoAL2_Part_Base* XoAL2_Component_Base::FindPart(uint32_t hash) const
{
    for (XoAL2_Part_Base* part : m_PartList)
        if (part->GetHash() == hash)
            return part;
    return nullptr;
}

uint32_t XoAL2_Component_Base::RemovePartByHash(uint32_t hash)
{
    if (XoAL2_Part_Base* part = FindPart(hash); part != nullptr && m_PartList.Remove(part))
        return 0;
    XoOutput("-XoInfo: No matching part could be found for removal \n");
    return 1;
}

XoAL2_Part_Base* XoAL2_Component_Base::GetPartByName(const char* name)
{
    XoAL2_Part_Base* part = FindPart(name != nullptr ? XoAL0_Hash_String(name) : 0);
    if (part == nullptr)
        XoOutput("-XoInfo: No matching part could be found for retrieval by name \n");
    return part;
}

XoAL2_Part_Base* XoAL2_Component_Base::GetPartByHash(uint32_t hash)
{
    XoAL2_Part_Base* part = FindPart(hash);
    if (part == nullptr)
        XoOutput("-XoInfo: No matching part could be found for retrieval by hash \n");
    return part;
}

uint32_t XoAL2_Component_Base::SetFParam(uint32_t index, float value)
{
    // The table is null and its size 0 until a derived class sets them; till then writes are
    // dropped and reads give kNoParameter.
    if (m_pFParamList != nullptr && index < m_MaxItemsFParams)
        m_pFParamList[index] = value;
    return 0;
}

float XoAL2_Component_Base::GetFParam(uint32_t index) const
{
    return m_pFParamList != nullptr && index < m_MaxItemsFParams ? m_pFParamList[index] : kNoParameter;
}

uint32_t XoAL2_Component_Base::Start()
{
    // AddPart does not start a part, so one added after this needs its own start.
    ForEachPart([](XoAL2_Part_Base& part) { part.Start(); });
    m_ComponentStarted = true;
    return 0;
}

uint32_t XoAL2_Component_Base::Stop()
{
    ForEachPart([](XoAL2_Part_Base& part) { part.Stop(); });
    m_ComponentStarted = false;
    return 0;
}

uint32_t XoAL2_Component_Base::SetVolume(uint16_t level)
{
    // The level is not kept here, so a part added later does not get it.
    ForEachPart([level](XoAL2_Part_Base& part) { part.SetVolume(level); });
    return 0;
}

uint32_t XoAL2_Component_Base::SetPan(float pan)
{
    ForEachPart([pan](XoAL2_Part_Base& part) { part.SetPan(pan); });
    return 0;
}

uint32_t XoAL2_Component_Base::SetChannelType(XoAL1_ChannelType type)
{
    m_ChannelType = type;
    // Set on the parts present now; AddPart does not hand the kept type to later ones.
    ForEachPart([type](XoAL2_Part_Base& part) { part.m_ChannelType = type; });
    return 0;
}

uint32_t XoAL2_Component_Base::DisablePartByHash(bool disable, uint32_t hash)
{
    // Reaches every part of that hash, where FindPart stops at the first.
    ForEachPart([disable, hash](XoAL2_Part_Base& part) {
        if (part.GetHash() == hash)
            part.Disable(disable);
    });
    return 0;
}
