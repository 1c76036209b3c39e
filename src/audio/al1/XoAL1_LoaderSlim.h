#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_XMLParserSlim.h"

class XoAL1_AudioManager;
class XoAL1_ChannelData;
class XoAL1_ChannelGroup;
class XoAL1_Group;
class XoAL1_Mix;
class XoAL1_MixPreset;
struct XoAL1_AudioBank;

// The reader of the mix's description (level 1): output, master and sub
// groups with their parent links, audio banks, channel data and channel
// groups, built as their elements and attributes arrive and registered with
// the manager. Objects come from pool A of the current audio heap.
//
//   <xo_level1>
//     <master_group name="music" parentmg="master"/>
//     <channel_data name="hit" type="file" fileformat="dsp" location="sfx/hit.dsp"/>
//     <channel_group name="weapons" channels="4"/>
//   </xo_level1>
//
// Attributes are handled in document order: a group's "name" registers it,
// so it must come before its parent link. A channel group takes its
// "channels" from the manager's free channels when it is registered. A mix
// preset is named by its "id" child and filled by its "mix" children (a
// group's level and fade time); a preset of a registered name adds to it.
class XoAL1_LoaderSlim : public XoAL0_XMLParserSlim {
public:
    explicit XoAL1_LoaderSlim(XoAL1_AudioManager* manager);

    uint32_t OnElementOpen(const char* name) override;
    uint32_t OnAttributeValue(const char* value) override;
    uint32_t OnElementClose(const char* name) override;

protected:
    // The parent of the innermost open element is `name`.
    bool ParentIs(const char* name) const;

    XoAL1_AudioManager* m_AudioManager;
    XoAL1_Group* m_OutputGroup = nullptr;
    XoAL1_Group* m_MasterGroup = nullptr;
    XoAL1_Group* m_SubGroup = nullptr;
    XoAL1_AudioBank* m_AudioBank = nullptr;
    XoAL1_ChannelData* m_ChannelData = nullptr;
    XoAL1_ChannelGroup* m_ChannelGroup = nullptr;
    uint32_t m_ChannelGroupChannels = 0;
    XoAL1_MixPreset* m_MixPreset = nullptr;
    XoAL1_Mix* m_Mix = nullptr;

private:
    void OnGroupAttribute(const char* value);
    void OnAudioBankAttribute(const char* value);
    void OnChannelDataAttribute(const char* value);
    void OnChannelGroupAttribute(const char* value);
    void OnMixPresetAttribute(const char* value);
    void OnMixAttribute(const char* value);
};
