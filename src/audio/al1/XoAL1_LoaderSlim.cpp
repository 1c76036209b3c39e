/*
 * Builds audio objects while the XML parser reports elements. Opening an element makes its object,
 * attributes fill it in, and closing it hands banks, channel data, channel groups, mixes and
 * presets over. Mix groups go to the manager earlier, at their "name" attribute, because the
 * parent links that follow refer to groups by hash. The member pointers carry the object being
 * built from one callback to the next, so the handlers test them for null before use.
 */
#include "audio/al1/XoAL1_LoaderSlim.h"

#include <cstring>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_ChannelGroup.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al1/XoAL1_Mix.h"
#include "audio/al1/XoAL1_MixPreset.h"

namespace {

// Pairs a "fileformat" text with its enum value.
struct FileFormatName {
    const char* name;
    XoAL1_ChannelSourceFileFormat format;
};

// "fileformat" values, compared without case; anything else is None.
constexpr FileFormatName kFileFormats[] = {
    {"wav", XoAL1_ChannelSourceFileFormat_WAV},   {"xma", XoAL1_ChannelSourceFileFormat_XMA},
    {"xma2", XoAL1_ChannelSourceFileFormat_XMA2}, {"xwm", XoAL1_ChannelSourceFileFormat_XWM},
    {"str", XoAL1_ChannelSourceFileFormat_STR},   {"vag", XoAL1_ChannelSourceFileFormat_VAG},
    {"at3", XoAL1_ChannelSourceFileFormat_AT3},   {"mic", XoAL1_ChannelSourceFileFormat_MIC},
    {"msa", XoAL1_ChannelSourceFileFormat_MSA},   {"mra", XoAL1_ChannelSourceFileFormat_MSA},
    {"dsp", XoAL1_ChannelSourceFileFormat_DSP},   {"was", XoAL1_ChannelSourceFileFormat_WAS},
    {"swav", XoAL1_ChannelSourceFileFormat_SWAV}, {"dss", XoAL1_ChannelSourceFileFormat_DSS},
};

// A linear search that takes the first match: "DSP" and "dsp" both give the DSP format, and "mra"
// gives the same one as "msa".
XoAL1_ChannelSourceFileFormat FileFormat(const char* value)
{
    for (const FileFormatName& entry : kFileFormats)
        if (Xo_stricmp(value, entry.name) == 0)
            return entry.format;
    return XoAL1_ChannelSourceFileFormat_None;
}

// A copy of `text` in pool A, or null without memory.
char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    // One byte more than the length, so that the terminator is copied too.
    char* copy = XoAL0_NewArray<char>(static_cast<uint32_t>(length + 1), XoAllocationPool_A, 1);
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

XoAL1_LoaderSlim::XoAL1_LoaderSlim(XoAL1_AudioManager* manager) : m_AudioManager(manager) {}

// No parent name counts as no match, so a caller needs no null check of its own.
bool XoAL1_LoaderSlim::ParentIs(const char* name) const
{
    const char* parent = GetStackElementName(-1);
    return parent != nullptr && std::strcmp(parent, name) == 0;
}

uint32_t XoAL1_LoaderSlim::OnElementOpen(const char* name)
{
    // The base class goes first, and its nonzero result ends the callback before an object is
    // made.
    if (const uint32_t result = XoAL0_XMLParserSlim::OnElementOpen(name); result != 0)
        return result;
    // A new group has hash 0 until its "name" attribute arrives.
    const auto newGroup = [this](XoAL1_GroupType type) {
        return new (1, XoAllocationPool_A, alignof(XoAL1_Group)) XoAL1_Group(0, m_AudioManager, type);
    };
    if (std::strcmp(name, "output_group") == 0) {
        m_OutputGroup = newGroup(XoAL1_GroupType_Output);
    } else if (std::strcmp(name, "master_group") == 0) {
        m_MasterGroup = newGroup(XoAL1_GroupType_Master);
    } else if (std::strcmp(name, "sub_group") == 0) {
        m_SubGroup = newGroup(XoAL1_GroupType_Sub);
    } else if (std::strcmp(name, "bank_data") == 0) {
        m_AudioBank = XoAL0_NewArray<XoAL1_AudioBank>(1, XoAllocationPool_A, 4);
    } else if (std::strcmp(name, "channel_data") == 0) {
        m_ChannelData = new (1, XoAllocationPool_A, alignof(XoAL1_ChannelData)) XoAL1_ChannelData(0u);
    } else if (std::strcmp(name, "channel_group") == 0) {
        // Only a direct child of the level is ever registered: another one
        // (a level-2 property of the same name) is not made at all, and its
        // attributes must not reach the last registered group.
        m_ChannelGroup = ParentIs("xo_level1") ? new (1, XoAllocationPool_A, alignof(XoAL1_ChannelGroup))
                                                     XoAL1_ChannelGroup(nullptr, m_AudioManager)
                                               : nullptr;
        // Starts the count afresh, so a group without a "channels" attribute doesn't take over the
        // number of the one before.
        m_ChannelGroupChannels = 0;
    } else if (std::strcmp(name, "mix_preset") == 0) {
        // A preset or mix left open by a broken element must not take this
        // preset's children: one mix in two presets would be destroyed twice.
        m_MixPreset = nullptr;
        m_Mix = nullptr;
    }
    return 0;
}

uint32_t XoAL1_LoaderSlim::OnAttributeValue(const char* value)
{
    if (const uint32_t result = XoAL0_XMLParserSlim::OnAttributeValue(value); result != 0)
        return result;
    // Sends the value to the handler of the innermost element. A preset's name is the exception:
    // it sits on an "id" child, as in an "id" element with name="race" inside "mix_preset", so
    // that test also looks at the parent.
    if (CheckElement("output_group") || CheckElement("master_group") || CheckElement("sub_group"))
        OnGroupAttribute(value);
    else if (CheckElement("bank_data"))
        OnAudioBankAttribute(value);
    else if (CheckElement("channel_data"))
        OnChannelDataAttribute(value);
    else if (CheckElement("channel_group"))
        OnChannelGroupAttribute(value);
    else if (CheckElementAttrib("id", "name") && ParentIs("mix_preset"))
        OnMixPresetAttribute(value);
    else if (CheckElement("mix"))
        OnMixAttribute(value);
    return 0;
}

void XoAL1_LoaderSlim::OnGroupAttribute(const char* value)
{
    const uint32_t hash = XoAL0_Hash_String(value);
    XoAL1_AudioManager& manager = *m_AudioManager;
    if (CheckElement("output_group")) {
        if (m_OutputGroup != nullptr && CheckAttrib("name")) {
            m_OutputGroup->SetHash(hash);
            // Output groups are registered through the same call as master groups, which is why a
            // master's link to either kind goes through ConnectMasterToMaster.
            manager.AddMasterGroup(m_OutputGroup);
        }
    } else if (CheckElement("master_group")) {
        if (m_MasterGroup == nullptr)
            return;
        if (CheckAttrib("name")) {
            m_MasterGroup->SetHash(hash);
            manager.AddMasterGroup(m_MasterGroup);
        } else if (CheckAttrib("parentog") || CheckAttrib("parentmg")) {
            // The child's hash goes first, the parent's second. For name="music" parentmg="master"
            // the group already carries the hash of "music" here; with the attributes the other
            // way round it would still be 0.
            manager.ConnectMasterToMaster(m_MasterGroup->GetHash(), hash);
        }
    } else if (m_SubGroup != nullptr) {
        if (CheckAttrib("name")) {
            m_SubGroup->SetHash(hash);
            manager.AddSubGroup(m_SubGroup);
        } else if (CheckAttrib("parentmg")) {
            manager.ConnectSubToMaster(m_SubGroup->GetHash(), hash);
        } else if (CheckAttrib("parentsg")) {
            manager.ConnectSubToSub(m_SubGroup->GetHash(), hash);
        }
    }
}

// The bank is registered when its element closes, so these attributes may come in any order.
void XoAL1_LoaderSlim::OnAudioBankAttribute(const char* value)
{
    if (m_AudioBank == nullptr)
        return;
    if (CheckAttrib("location"))
        m_AudioBank->m_SourceFileName = CopyText(value);
    else if (CheckAttrib("size"))
        m_AudioBank->m_Size = static_cast<uint32_t>(Xo_atoi(value));
}

void XoAL1_LoaderSlim::OnChannelDataAttribute(const char* value)
{
    XoAL1_ChannelData* data = m_ChannelData;
    if (data == nullptr)
        return;
    if (CheckAttrib("name")) {
        data->SetName(value, true);
    } else if (CheckAttrib("type")) {
        // Texts other than "file" and "bank", compared without case, leave the source as not
        // allocated.
        data->m_SourceLoc = Xo_stricmp(value, "file") == 0   ? XoAL1_ChannelDataSourceLoc_File
                            : Xo_stricmp(value, "bank") == 0 ? XoAL1_ChannelDataSourceLoc_Bank
                                                             : XoAL1_ChannelDataSourceLoc_NotAllocated;
    } else if (CheckAttrib("fileformat")) {
        data->m_SourceFileFormat = FileFormat(value);
    } else if (CheckAttrib("location")) {
        data->m_SourceFileName = CopyText(value);
    } else if (CheckAttrib("offset")) {
        data->m_SourceFileDataOffset = static_cast<uint32_t>(Xo_atoi(value));
    } else if (CheckAttrib("streaming")) {
        // Just the first character counts: "0" turns streaming off, "1" or "yes" turns it on.
        data->m_Streaming = value[0] != '0';
    }
}

// The first "id" names the preset; later ones in the same element are ignored.
void XoAL1_LoaderSlim::OnMixPresetAttribute(const char* value)
{
    if (m_MixPreset != nullptr)
        return;
    const uint32_t hash = XoAL0_Hash_String(value);
    // A preset the manager already knows is picked up again, so the mixes that follow add to it or
    // change it. A new one stays unregistered until its element closes.
    m_MixPreset = m_AudioManager->GetMixPreset(hash);
    if (m_MixPreset == nullptr)
        m_MixPreset = new (1, XoAllocationPool_A, alignof(XoAL1_MixPreset)) XoAL1_MixPreset(hash, m_AudioManager);
}

// "name" has to come first: until it has set m_Mix, "value" and "time" are dropped.
void XoAL1_LoaderSlim::OnMixAttribute(const char* value)
{
    if (CheckAttrib("name")) {
        if (m_Mix != nullptr || m_MixPreset == nullptr)
            return;
        const uint32_t hash = XoAL0_Hash_String(value);
        // A mix the preset already holds for this group is reused, and the attributes that follow
        // overwrite its settings in place.
        m_Mix = m_MixPreset->GetMix(hash);
        if (m_Mix == nullptr)
            m_Mix = new (1, XoAllocationPool_A, alignof(XoAL1_Mix)) XoAL1_Mix(hash);
    } else if (m_Mix != nullptr && CheckAttrib("value")) {
        m_Mix->m_nVolume = static_cast<uint16_t>(Xo_atoi(value));
    } else if (m_Mix != nullptr && CheckAttrib("time")) {
        m_Mix->m_tFade = static_cast<uint32_t>(Xo_atoi(value));
    }
}

void XoAL1_LoaderSlim::OnChannelGroupAttribute(const char* value)
{
    if (m_ChannelGroup == nullptr)
        return;
    if (CheckAttrib("name")) {
        m_ChannelGroup->SetHash(XoAL0_Hash_String(value));
    } else if (CheckAttrib("channels")) {
        const int32_t channels = Xo_atoi(value);
        // Negative counts and text without a number become 0, which makes OnElementClose skip
        // CreateSlots.
        m_ChannelGroupChannels = channels > 0 ? static_cast<uint32_t>(channels) : 0;
    }
}

uint32_t XoAL1_LoaderSlim::OnElementClose(const char* name)
{
    if (const uint32_t result = XoAL0_XMLParserSlim::OnElementClose(name); result != 0)
        return result;
    // These checks run after the base class's own close, so they rely on the closing element still
    // being the innermost one at this point.
    if (CheckElement("bank_data")) {
        if (m_AudioBank != nullptr)
            m_AudioManager->AddAudioBank(m_AudioBank);
    } else if (CheckElement("channel_data")) {
        if (m_ChannelData != nullptr)
            m_AudioManager->AddChannelDataItem(m_ChannelData);
    } else if (CheckElement("channel_group")) {
        // Slots are made only once the manager has accepted the group, since they come out of its
        // free channels.
        if (m_ChannelGroup != nullptr && m_AudioManager->AddChannelGroup(m_ChannelGroup) == 0 &&
            m_ChannelGroupChannels != 0)
            m_ChannelGroup->CreateSlots(m_ChannelGroupChannels);
        m_ChannelGroup = nullptr;
    } else if (CheckElement("mix")) {
        // A reused mix is already in the preset's list. Adding it again would list it twice, and
        // CleanUp would then delete it twice.
        if (m_Mix != nullptr && m_MixPreset != nullptr && m_MixPreset->GetMix(m_Mix->GetHash()) != m_Mix)
            m_MixPreset->AddMix(m_Mix);
        m_Mix = nullptr;
    } else if (CheckElement("mix_preset")) {
        // Only a preset directly below the level is registered, and one that was picked up by its
        // hash already is. Its mixes have been added by now, as child elements close before their
        // parent.
        if (m_MixPreset != nullptr && ParentIs("xo_level1") &&
            m_AudioManager->GetMixPreset(m_MixPreset->GetHash()) == nullptr)
            m_AudioManager->AddMixPreset(m_MixPreset);
        // Cleared so that a stray mix after this element finds no preset to join.
        m_MixPreset = nullptr;
        m_Mix = nullptr;
    }
    return 0;
}
