/*
 * Feeds short XML documents to the level loader and checks what then stands in the audio manager:
 * groups, channel data, channel groups, mix presets and the bank being loaded. Every document goes
 * through Read, which builds a new loader over the fixture's manager, so whatever one Read leaves
 * for the next lives in the manager, where the tests find it again by the hash of its name.
 * Registration counts come from the text that DumpLists sends to the hooks, so Take is called
 * first to drop earlier output.
 */
#include "audio/al1/XoAL1_LoaderSlim.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AudioManagerFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al1/XoAL1_Mix.h"
#include "audio/al1/XoAL1_MixPreset.h"

namespace {

class XoAL1_LoaderSlimTest : public AudioManagerFixture {
protected:
    // The heaps are set up here, ahead of each test body, so a test can call Read as its first
    // step.
    XoAL1_LoaderSlimTest() { InitHeaps(); }

    // Reads `body` inside an xo_level1 element.
    void Read(const std::string& body, const char* root = "xo_level1")
    {
        // `body` is pasted in unescaped, so a test can also pass markup that is badly nested.
        const std::string xml =
            std::string("<?xml version=\"1.0\"?><") + root + ">" + body + "</" + root + ">";
        XoAL1_LoaderSlim reader(&m_manager);
        // A failed ASSERT returns from Read only, not from the test that called it; the checks
        // after the call still run.
        ASSERT_EQ(reader.ParseData(xml.data(), static_cast<uint32_t>(xml.size())), 0u);
    }
    XoAL1_Group* Group(const char* name) { return m_manager.GetGroup(XoAL0_Hash_String(name)); }
    XoAL1_ChannelData* Data(const char* name) { return m_manager.GetChannelDataItem(XoAL0_Hash_String(name)); }
    // The number of channels the manager still has free.
    int FreeChannels() const
    {
        // Counts only the channels held in m_channels, so a channel given to the manager any other
        // way would be missed.
        int free = 0;
        for (const auto& channel : m_channels)
            free += channel->GetStatus() == XoAL1_ChannelStatus_Free ? 1 : 0;
        return free;
    }

    // The test owns the channels and the manager gets plain pointers to them. Each sits behind a
    // unique_ptr, so its address stays the same when the vector grows.
    std::vector<std::unique_ptr<TestChannel>> m_channels;
};

TEST_F(XoAL1_LoaderSlimTest, GroupsRegisterByNameAndLinkToParentsNamedBefore)
{
    // Elements and their attributes are taken in the order they stand. The working chain is out,
    // master, sfx, hud, each parent above its child. The other three must end without a parent:
    // early gives parentmg ahead of its name, orphan names a group that does not exist, and loop
    // names itself.
    Read("<output_group name=\"out\"/>"
         "<master_group name=\"master\" parentog=\"out\"/>"
         "<master_group parentmg=\"master\" name=\"early\"/>"
         "<sub_group name=\"sfx\" parentmg=\"master\"/>"
         "<sub_group name=\"hud\" parentsg=\"sfx\"/>"
         "<sub_group name=\"orphan\" parentmg=\"nowhere\"/>"
         "<master_group name=\"loop\" parentmg=\"loop\"/>");
    ASSERT_NE(Group("out"), nullptr);
    EXPECT_EQ(Group("out")->GetGroupType(), XoAL1_GroupType_Output);
    EXPECT_EQ(Group("master")->GetParentGroup(), Group("out"));
    EXPECT_EQ(Group("master")->GetGroupType(), XoAL1_GroupType_Master);
    EXPECT_EQ(Group("early")->GetParentGroup(), nullptr) << "its parent was named before its own name";
    EXPECT_EQ(Group("sfx")->GetParentGroup(), Group("master"));
    EXPECT_EQ(Group("sfx")->GetGroupType(), XoAL1_GroupType_Sub);
    EXPECT_EQ(Group("hud")->GetParentGroup(), Group("sfx"));
    EXPECT_EQ(Group("orphan")->GetParentGroup(), nullptr);
    EXPECT_EQ(Group("loop")->GetParentGroup(), nullptr) << "a group is not its own parent";
}

TEST_F(XoAL1_LoaderSlimTest, ChannelDataTakesItsSourceAndFormat)
{
    // Words are matched whatever their case, so "BANK" and "Was" work. A type such as "disc", or
    // none at all, leaves the location NotAllocated, and the unknown format "ogg" gives None.
    // Streaming is off when absent or "0"; other text turns it on, even "no".
    const struct {
        const char* attributes;
        XoAL1_ChannelDataSourceLoc location;
        XoAL1_ChannelSourceFileFormat format;
        bool streaming;
    } cases[] = {
        {"type=\"file\" fileformat=\"dsp\"", XoAL1_ChannelDataSourceLoc_File, XoAL1_ChannelSourceFileFormat_DSP, false},
        {"type=\"BANK\" fileformat=\"DSP\"", XoAL1_ChannelDataSourceLoc_Bank, XoAL1_ChannelSourceFileFormat_DSP, false},
        {"type=\"disc\" fileformat=\"Was\" streaming=\"1\"", XoAL1_ChannelDataSourceLoc_NotAllocated,
         XoAL1_ChannelSourceFileFormat_WAS, true},
        {"fileformat=\"mra\" streaming=\"true\"", XoAL1_ChannelDataSourceLoc_NotAllocated,
         XoAL1_ChannelSourceFileFormat_MSA, true},
        {"fileformat=\"wav\" streaming=\"no\"", XoAL1_ChannelDataSourceLoc_NotAllocated,
         XoAL1_ChannelSourceFileFormat_WAV, true},
        {"fileformat=\"ogg\" streaming=\"0\"", XoAL1_ChannelDataSourceLoc_NotAllocated,
         XoAL1_ChannelSourceFileFormat_None, false},
    };
    for (const auto& c : cases) {
        Read(std::string("<channel_data name=\"data\" ") + c.attributes + "/>");
        const XoAL1_ChannelData* data = m_manager.GetChannelDataItem(XoAL0_Hash_String("data"));
        ASSERT_NE(data, nullptr) << c.attributes;
        EXPECT_EQ(data->m_SourceLoc, c.location) << c.attributes;
        EXPECT_EQ(data->m_SourceFileFormat, c.format) << c.attributes;
        EXPECT_EQ(data->m_Streaming, c.streaming) << c.attributes;
        // Each row reads its data under the same name, so the entry is removed before the next
        // row; otherwise the lookup could return the old one. The cast is there because removal
        // takes a non-const pointer.
        m_manager.RemoveChannelDataItem(const_cast<XoAL1_ChannelData*>(data));
    }
    // The dataFormat attribute does not disturb the ones before it: name, file and offset still
    // arrive.
    Read("<channel_data name=\"hit\" location=\"sfx/hit.dsp\" offset=\"4096\" dataFormat=\"x\"/>");
    ASSERT_NE(Data("hit"), nullptr);
    EXPECT_STREQ(Data("hit")->m_SourceFileName, "sfx/hit.dsp");
    EXPECT_EQ(Data("hit")->m_SourceFileDataOffset, 4096u);
}

TEST_F(XoAL1_LoaderSlimTest, OnlyTheLevelsOwnChannelGroupsRegisterAndTakeTheirChannels)
{
    // The channels must be in the manager before Read, because a channel group takes its share
    // while the document is parsed.
    for (int i = 0; i < 4; ++i) {
        m_channels.push_back(std::make_unique<TestChannel>(("channel" + std::to_string(i)).c_str(), &m_manager));
        m_manager.AddChannel(m_channels.back().get());
    }
    Read("<channel_group name=\"weapons\" channels=\"2\"/>"
         "<sub_group name=\"x\"><channel_group name=\"nested\" channels=\"1\"/></sub_group>"
         "<channel_group name=\"greedy\" channels=\"9\"/>");
    m_hooks.Take();
    m_manager.DumpLists();
    EXPECT_NE(m_hooks.Take().find("XoA: ChannelGroups        4    2\n"), std::string::npos)
        << "the nested group is not registered";
    // Of 4 channels weapons takes 2, leaving 2. The nested group takes none, and greedy wants 9,
    // more than the 2 left, so it gets nothing rather than a part.
    EXPECT_EQ(FreeChannels(), 2) << "the greedy group asked for more than there were, and got none";

    // The group's slots serve its priorities; the nested name has no group.
    XoAL1_Channel* channel = nullptr;
    ASSERT_EQ(m_manager.AllocateChannel(channel, nullptr, nullptr, XoAL0_Hash_String("weapons"), 5), 0u);
    EXPECT_EQ(channel->GetStatus(), XoAL1_ChannelStatus_Allocated);
    EXPECT_EQ(FreeChannels(), 2) << "a slot's channel, not a free one";
}

TEST_F(XoAL1_LoaderSlimTest, MixPresetsAreNamedByTheirIdAndMergeUnderOneName)
{
    Read("<mix_preset><id name=\"race\"/><mix name=\"music\" value=\"600\" time=\"500\"/>"
         "<mix name=\"sfx\" value=\"100\"/></mix_preset>"
         "<mix_preset><id name=\"race\"/><mix name=\"music\" value=\"900\"/><mix name=\"speech\" value=\"50\"/>"
         "</mix_preset>"
         "<sub_group name=\"x\"><mix_preset><id name=\"nested\"/></mix_preset></sub_group>");
    XoAL1_MixPreset* race = m_manager.GetMixPreset(XoAL0_Hash_String("race"));
    ASSERT_NE(race, nullptr);
    // The first element brings music and sfx; the second changes music and adds speech, so two
    // elements with two mixes each make 3 mixes, not 4.
    EXPECT_EQ(race->GetMixCount(), 3) << "the second preset added to the first";
    EXPECT_EQ(race->GetMixVolume(XoAL0_Hash_String("music")), 900);
    // The second music mix gives a value but no time, so the level becomes 900 while the fade of
    // 500 from the first stays.
    EXPECT_EQ(race->GetMix(XoAL0_Hash_String("music"))->m_tFade, 500u);
    EXPECT_EQ(race->GetMixVolume(XoAL0_Hash_String("speech")), 50);
    EXPECT_EQ(m_manager.GetMixPreset(XoAL0_Hash_String("nested")), nullptr) << "only the level's own";
    m_hooks.Take();
    m_manager.DumpLists();
    EXPECT_NE(m_hooks.Take().find("XoA: MixPresets           4    1\n"), std::string::npos) << "registered once";

    // A mix never closed stays with its preset; the next preset has its own.
    Read("<mix_preset><id name=\"a\"/><mix name=\"g\" value=\"1\"/><mix name=\"g\" value=\"2\"></mix_preset>"
         "<mix_preset><id name=\"b\"/><mix name=\"h\" value=\"3\"/></mix_preset>");
    XoAL1_MixPreset* a = m_manager.GetMixPreset(XoAL0_Hash_String("a"));
    XoAL1_MixPreset* b = m_manager.GetMixPreset(XoAL0_Hash_String("b"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetMixCount(), 1);
    EXPECT_EQ(b->GetMix(XoAL0_Hash_String("g")), nullptr);
    EXPECT_EQ(b->GetMixVolume(XoAL0_Hash_String("h")), 3);
    // The name g comes twice within one preset and the later value wins, although its element was
    // never closed.
    EXPECT_EQ(a->GetMixVolume(XoAL0_Hash_String("g")), 2);
}

TEST_F(XoAL1_LoaderSlimTest, ABankNamesItsFileAndSize)
{
    Read("<bank_data location=\"sfx/bank.bnk\" size=\"8192\"/>");
    const XoAL1_AudioBank* bank = m_manager.GetLoadingAudioBank();
    ASSERT_NE(bank, nullptr);
    EXPECT_STREQ(bank->m_SourceFileName, "sfx/bank.bnk");
    EXPECT_EQ(bank->m_Size, 8192u);
    // Reading the level only describes the bank; no buffer is attached to it yet.
    EXPECT_EQ(bank->m_DataBuffer, nullptr);
}

} // namespace
