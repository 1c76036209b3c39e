#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_3DLocalTransforms.h"
#include "audio/al0/XoAL0_SimpleList.h"
#include "audio/al1/XoAL1_PlaybackItem.h"

class XoAL1_AudioManager;
class XoAL2_Part_Base;

// A sound source built from parts that sit at offsets on one moving object
// (a vehicle's engine, exhaust, gearbox ...). The component places its parts
// each update and shares a table of float parameters with them; a part reads
// and writes the table through its parent. Results: 0 done, 1 not done.
class XoAL2_Component_Base : public XoAL0_3DLocalTransforms {
public:
    static constexpr uint32_t kNameLength = 40; // with the terminator
    // What GetFParam answers for a parameter that does not exist.
    static constexpr float kNoParameter = -6.66f;

    // A null name leaves the name empty and the hash 0.
    XoAL2_Component_Base(const char* name, XoAL1_AudioManager* manager);
    ~XoAL2_Component_Base() override = default;

    using XoAL0_3DLocalTransforms::Update;
    virtual uint32_t Reset_Hard();
    virtual uint32_t Reset_Soft() { return 0; }
    virtual uint32_t Init();
    virtual uint32_t Destroy() { return 0; }
    // Moves and turns the object, then updates every part, in the order
    // added, at its own place (the object's when it has none).
    virtual uint32_t Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity,
                            const XoVector3& top, const XoVector3& front);
    // Appends the part with a sound point named by its hash at (x, y, z) in
    // the object's frame (x right, y up, z forward).
    virtual uint32_t AddPart(XoAL2_Part_Base* part, float x, float y, float z);
    virtual uint32_t RemovePartByName(const char* name);
    // Unlinks the first part of that hash; its sound point stays.
    virtual uint32_t RemovePartByHash(uint32_t hash);
    virtual XoAL2_Part_Base* GetPartByName(const char* name);
    virtual XoAL2_Part_Base* GetPartByHash(uint32_t hash);

    // Stores the value when the table has that index; always 0.
    uint32_t SetFParam(uint32_t index, float value);
    float GetFParam(uint32_t index) const;
    uint32_t Start();
    uint32_t Stop();
    uint32_t SetVolume(uint16_t level);
    uint32_t SetPan(float pan);
    // Every part takes the type at its next update (playing noises restart).
    uint32_t SetChannelType(XoAL1_ChannelType type);
    uint32_t DisablePartByHash(bool disable, uint32_t hash);

    uint32_t GetHash() const { return m_HashValue; }
    const char* GetName() const { return m_Name; }
    bool IsStarted() const { return m_ComponentStarted; }
    XoAL1_ChannelType GetChannelType() const { return m_ChannelType; }
    int32_t GetPartCount() const { return m_PartList.GetSize(); }

protected:
    XoAL2_Part_Base* FindPart(uint32_t hash) const;
    template <typename Operation>
    void ForEachPart(Operation operation)
    {
        for (XoAL2_Part_Base* part : m_PartList)
            operation(*part);
    }

    uint32_t m_HashValue = 0;
    char m_Name[kNameLength] = {};
    XoAL1_AudioManager* m_AudioManager;
    XoAL0_SimpleList<XoAL2_Part_Base> m_PartList;
    bool m_ComponentStarted = false;
    bool m_ComponentPaused = false;
    bool m_ComponentMuted = false;
    float* m_pFParamList = nullptr;
    uint32_t m_MaxItemsFParams = 0;
    XoAL1_ChannelType m_ChannelType = XoAL1_ChannelType_3D;
};
