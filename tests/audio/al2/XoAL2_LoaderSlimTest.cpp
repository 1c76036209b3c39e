/*
 * Feeds small XML documents to XoAL2_LoaderSlim and checks the objects they leave in the fixture's
 * manager. The constructor first loads a scene with the sub group HUD and the channel data beep,
 * so later documents can refer to both by name. A test then passes its text through Read, or
 * straight to a reader when the usual root or ending must be absent, and finds the results by the
 * hash of their names. Messages reported along the way are collected through m_hooks.
 */
#include "audio/al2/XoAL2_LoaderSlim.h"

#include <gtest/gtest.h>

#include <string>

#include "../al1/AudioManagerFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al2/XoAL2_AudioGroup.h"
#include "audio/al2/XoAL2_SoundInfo.h"

namespace {

class XoAL2_LoaderSlimTest : public AudioManagerFixture {
protected:
    XoAL2_LoaderSlimTest()
    {
        InitHeaps();
        Read("<xo_level1><sub_group name=\"HUD\"/>"
             "<channel_data name=\"beep\" type=\"file\" fileformat=\"dsp\" location=\"beep.dsp\"/></xo_level1>",
             "xo_audioscene");
    }

    // ASSERT_EQ leaves only Read itself, so after a failed parse the calling test is marked as
    // failed but still runs on to its lookups. The reader is local to one call; what later lookups
    // find is what it left in m_manager.
    void Read(const std::string& body, const char* root = "xo_level2")
    {
        const std::string xml = std::string("<?xml version=\"1.0\"?><") + root + ">" + body + "</" + root + ">";
        XoAL2_LoaderSlim reader(&m_manager);
        ASSERT_EQ(reader.ParseData(xml.data(), static_cast<uint32_t>(xml.size())), 0u);
    }
    template <typename T>
    T* Item(const char* name, uint32_t type)
    {
        // The type hash is compared before the cast, as static_cast checks nothing at run time. An
        // absent item and an item of another type both come back as null.
        XoAL1_PlaybackItem* item = m_manager.GetUpdateItem(XoAL0_Hash_String(name));
        return item != nullptr && item->GetItemTypeHash() == type ? static_cast<T*>(item) : nullptr;
    }
    XoAL2_Sounder* Sounder(const char* name) { return Item<XoAL2_Sounder>(name, Hash_XoAL2_Sounder); }
    XoAL2_SounderGroup* Group(const char* name) { return Item<XoAL2_SounderGroup>(name, Hash_XoAL2_SounderGroup); }
    XoAL2_SoundInfo* Info(const char* name)
    {
        return XoAL2_SoundInfo::FromItem(m_manager.GetSoundInfo(XoAL0_Hash_String(name)));
    }
    static std::string SounderXml(const char* name, const std::string& more = "")
    {
        return std::string("<sounder><id name=\"") + name + "\"/>" + more + "</sounder>";
    }
};

TEST_F(XoAL2_LoaderSlimTest, ASounderTakesEveryPropertyAndIsRegisteredWhenItCloses)
{
    Read(SounderXml("HUD_BEEP", "<group name=\"HUD\"/><channel_group name=\"ui\" priority=\"12\"/>"
                                "<timer enable=\"1\" interval=\"250\"/><volume value=\"300\"/>"
                                "<freqoffset value=\"1.5\"/><type value=\"2ddistance\"/><pan value=\"-0.5\"/>"
                                "<position x=\"1\" y=\"2\" z=\"3\"/><minmax min=\"5\" max=\"50\"/>"
                                "<loop value=\"1\"/><source_data name=\"beep\"/>"
                                "<parameterlist><parameter index=\"1\" value=\"0.5\"/>"
                                "<parameter index=\"0\" value=\"9\"/><parameter index=\"9\" value=\"7\"/>"
                                "</parameterlist>"
                                "<randomisation><random type=\"FREQ\" enabled=\"1\" min=\"0.9\" max=\"1.1\"/>"
                                "<random type=\"attn\" enabled=\"0\" min=\"300\" max=\"70000\"/></randomisation>"));
    XoAL2_Sounder* sounder = Sounder("HUD_BEEP");
    ASSERT_NE(sounder, nullptr);
    EXPECT_EQ(sounder->GetGroup(), m_manager.GetGroup(XoAL0_Hash_String("HUD")));
    EXPECT_EQ(sounder->GetChannelGroupHash(), XoAL0_Hash_String("ui"));
    EXPECT_EQ(sounder->GetPriority(), 12);
    EXPECT_TRUE(sounder->IsTimerEnabled());
    EXPECT_EQ(sounder->GetTimerInterval(), 250u);
    EXPECT_EQ(sounder->GetBaseVolume(), 300);
    EXPECT_EQ(sounder->GetType(), XoAL1_ChannelType_2DDistance);
    EXPECT_EQ(sounder->GetPan(), -0.5f);
    EXPECT_EQ(sounder->GetPosition(), (XoVector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(sounder->GetMaxDistance(), 50.0f);
    EXPECT_EQ(sounder->GetMinDistance(), 5.0f);
    EXPECT_TRUE(sounder->GetLoop());
    EXPECT_EQ(sounder->GetDataPointer(), m_manager.GetChannelDataItem(XoAL0_Hash_String("beep")));
    // Starts at -1, which is neither expected value, so a GetParameter call that leaves slot
    // unwritten in the first round fails the check.
    float slot = -1.0f;
    for (uint32_t i = 0; i < XoAL2_Noise::kParameterCount; ++i) {
        sounder->GetParameter(i, slot);
        EXPECT_EQ(slot, i == 0 ? 0.5f : 0.0f) << "file indices count from 1; 0 and 9 name no slot";
    }
    const LocalData_Sounder& random = sounder->GetRandomData();
    // One bit per enabled entry: attn has enabled 0, so its bit stays clear, yet its range is
    // still stored, as the checks below show.
    EXPECT_EQ(random.m_RandomMask, 1u << XoAL2_Sounder_RandomParamType_FrequencyOffset);
    EXPECT_FLOAT_EQ(random.m_RandFreqMin, 0.9f);
    EXPECT_EQ(random.m_RandAttenuationMin, 300);
    // 70000 is above 65535 and is held there; plain narrowing to 16 bits would have given 4464.
    EXPECT_EQ(random.m_RandAttenuationMax, 0xFFFF) << "held at 16 bits";

    // The next sounder's randomisation starts afresh.
    Read(SounderXml("HUD_TICK", "<randomisation><random type=\"pan\" enabled=\"1\" min=\"-1\" max=\"1\"/>"
                                "</randomisation>"));
    EXPECT_EQ(Sounder("HUD_TICK")->GetRandomData().m_RandomMask, 1u << XoAL2_Sounder_RandomParamType_Pan);
}

TEST_F(XoAL2_LoaderSlimTest, APositionAppliesAtItsZWithTheXAndYReadLast)
{
    // A position is stored at the moment z is read, with the x and y known by then. In the second
    // sounder z comes first, so 9 joins the 1 and 2 left from the first sounder, and 5 and 6
    // arrive too late. Both sounders stand in one document so that one reader sees them in turn.
    Read(SounderXml("first", "<position x=\"1\" y=\"2\" z=\"3\"/>") +
         SounderXml("second", "<position z=\"9\" x=\"5\" y=\"6\"/>"));
    EXPECT_EQ(Sounder("second")->GetPosition(), (XoVector3{1.0f, 2.0f, 9.0f}));
}

TEST_F(XoAL2_LoaderSlimTest, SoundersMadeOnlyAtTheLevelAndNamedElsewhere)
{
    m_hooks.Take();
    const std::string lone = "<?xml version=\"1.0\"?><sounder><id name=\"lone\"/></sounder>";
    // Read is bypassed because it would add the xo_level2 root and the closing tag whose absence
    // is being tested, and would insist on a result of 0. The results of these two parses are not
    // checked, just their effects.
    XoAL2_LoaderSlim reader(&m_manager);
    reader.ParseData(lone.data(), static_cast<uint32_t>(lone.size()));
    EXPECT_EQ(m_hooks.Take(), "sounder not in xo_level2\n");
    EXPECT_EQ(m_manager.GetUpdateItem(XoAL0_Hash_String("lone")), nullptr);

    // Unclosed at the end of the file: never registered.
    const std::string cut = "<?xml version=\"1.0\"?><xo_level2><sounder><id name=\"cut\"/>";
    reader.ParseData(cut.data(), static_cast<uint32_t>(cut.size()));
    EXPECT_EQ(m_manager.GetUpdateItem(XoAL0_Hash_String("cut")), nullptr);
}

TEST_F(XoAL2_LoaderSlimTest, AGroupListsItsMembersWithTheirDelaysAndEnvelopes)
{
    // The two groups show that settings belong to the pair of group and member: a is in both, with
    // a delay of 0 in one and an envelope in the other. The sounders are written before the
    // groups, which refer to them by name.
    Read(SounderXml("a") + SounderXml("b") +
         "<sounder_group><id name=\"delays\"/><perf_type value=\"DELAY\"/><sounder_list>"
         "<sounder name=\"a\"/><sounder name=\"missing\"><delay delay_value=\"99\"/></sounder>"
         "<sounder name=\"b\"><delay delay_value=\"400\"/></sounder></sounder_list></sounder_group>"
         "<sounder_group><id name=\"fade\"/><perf_type value=\"XFADE\" min=\"0\" max=\"4000\" param_index=\"3\"/>"
         "<sounder_list><sounder name=\"a\"/></sounder_list>"
         "<xfade use_pitch=\"0\" pitch_base=\"2000\"><xfade_entry position=\"0\" attenuation=\"0\"/>"
         "<xfade_entry position=\"500\" attenuation=\"1\"/><xfade_entry position=\"900\" attenuation=\"1\"/>"
         "<xfade_entry position=\"1000\" attenuation=\"0.5\"/><xfade_entry position=\"1200\" attenuation=\"0\"/>"
         "</xfade></sounder_group>");
    XoAL2_SounderGroup* delays = Group("delays");
    ASSERT_NE(delays, nullptr);
    EXPECT_EQ(delays->GetPlaybackType(), XoAL2_SounderGroup_PerfType_Delay);
    ASSERT_EQ(delays->GetNoiseCount(), 2) << "a missing name adds nothing";
    EXPECT_EQ(delays->GetNoise(1), Sounder("b"));
    // The delay of 99 follows a name that was not found, so it must be dropped and not land on a,
    // the member added last before it.
    EXPECT_EQ(delays->GetNoisePerfInfo(Sounder("a"))->delay.m_DelayValue, 0u) << "99 belonged to the missing one";
    EXPECT_EQ(delays->GetNoisePerfInfo(Sounder("b"))->delay.m_DelayValue, 400u);

    XoAL2_SounderGroup* fade = Group("fade");
    ASSERT_NE(fade, nullptr);
    const XoAL2_SounderGroup_PerfInfo_XFade& range = fade->GetPerfInfo().xfade;
    EXPECT_EQ(range.m_MaxValue, 4000.0f);
    EXPECT_EQ(range.m_ParamIndex, 3u);
    const XoAL2_SoundGroup_NoisePerfInfo_XFade& envelope = fade->GetNoisePerfInfo(Sounder("a"))->xfade;
    EXPECT_FALSE(envelope.m_UsePitch);
    EXPECT_EQ(envelope.m_BasePitchValue, 2000.0f);
    // Four points fit. Positions 0, 500, 900 and 1000 fill them in order, then 1200 overwrites the
    // last, so the 1000 with its level 0.5 is gone and the envelope ends at 1200 with 0.
    EXPECT_EQ(envelope.m_Position[2], 900.0f);
    EXPECT_EQ(envelope.m_Position[3], 1200.0f) << "the fifth point replaces the fourth";
    EXPECT_EQ(envelope.m_Attenuation[3], 0.0f);
}

TEST_F(XoAL2_LoaderSlimTest, PerfTypeAttributesAreReadAgainstTheKindPendingThen)
{
    m_hooks.Take();
    // Attribute order decides the outcome. In fresh, type comes before value, but a new group
    // already has RANDOM pending, so pure counts. In late, the second perf_type meets pure while
    // XFADE is still pending, so it is passed over, and the value RANDOM that follows brings in
    // the default shuffle.
    Read("<sounder_group><id name=\"fresh\"/><perf_type type=\"pure\" value=\"RANDOM\" probability=\"300\"/>"
         "</sounder_group>"
         "<sounder_group><id name=\"late\"/><perf_type value=\"XFADE\" param_index=\"8\"/>"
         "<perf_type type=\"pure\" value=\"RANDOM\"/></sounder_group>"
         "<sounder_group><id name=\"steps\"/><perf_type value=\"SEQUENCE\" resetonstop=\"0\" multiplay=\"1\"/>"
         "</sounder_group>"
         "<sounder_group><id name=\"pick\"/><perf_type value=\"INDEX\" indextype=\"percent\" param_index=\"2\"/>"
         "</sounder_group>");
    EXPECT_EQ(m_hooks.Take(), "SGXFadeParamIndex Invalid\n");
    const XoAL2_SounderGroup_PerfInfo_Random& fresh = Group("fresh")->GetPerfInfo().random;
    EXPECT_EQ(fresh.m_Type, XoAL2_SounderGroup_PerfInfo_Random_Type_PureRandom) << "RANDOM is pending in a new group";
    // The value is kept in 8 bits without a limit: 300 - 256 = 44.
    EXPECT_EQ(fresh.m_MasterProbability, 300 % 256);
    // No norepeat attribute was given, and the loader leaves the flag off, although
    // SetPlaybackType on its own turns it on for a random group.
    EXPECT_FALSE(fresh.m_NoRepeat);
    EXPECT_EQ(Group("late")->GetPlaybackType(), XoAL2_SounderGroup_PerfType_Random);
    EXPECT_EQ(Group("late")->GetPerfInfo().random.m_Type, XoAL2_SounderGroup_PerfInfo_Random_Type_Shuffle)
        << "\"pure\" came while XFADE was pending";
    const XoAL2_SounderGroup_PerfInfo_Sequence& steps = Group("steps")->GetPerfInfo().sequence;
    EXPECT_FALSE(steps.m_ResetIndexOnStop);
    EXPECT_TRUE(steps.m_bMultiplay);
    const XoAL2_SounderGroup_PerfInfo_Index& pick = Group("pick")->GetPerfInfo().index;
    EXPECT_EQ(pick.m_IndexType, XoAL2_SounderGroup_PerfInfo_IndexType_Percent);
    EXPECT_EQ(pick.m_ParamIndex, 2u);
}

TEST_F(XoAL2_LoaderSlimTest, SoundInfosAndTheirGroups)
{
    // The names one and two are declared nowhere in this document. A sound info group keeps the
    // hashes of its entries, so unknown names still count, unlike in a sounder group, where a
    // missing name adds nothing.
    Read("<soundinfo><id name=\"crash\"/><source_data name=\"beep\"/><group name=\"HUD\"/></soundinfo>"
         "<soundinfo_group><id name=\"lines\"/><perf_type value=\"INDEX\" indextype=\"percent\"/>"
         "<soundinfo_list count=\"9\"><soundinfo name=\"one\"/><soundinfo name=\"two\"/></soundinfo_list>"
         "</soundinfo_group>"
         "<soundinfo_group><id name=\"shuffled\"/><perf_type value=\"RANDOM\" type=\"shuffle\" norepeat=\"1\"/>"
         "</soundinfo_group>"
         "<soundinfo_group><id name=\"pure\"/><perf_type value=\"RANDOM\" type=\"pure\"/></soundinfo_group>");
    XoAL2_SoundInfo* crash = Info("crash");
    ASSERT_NE(crash, nullptr);
    EXPECT_EQ(crash->GetDataHash(0), XoAL0_Hash_String("beep"));
    EXPECT_EQ(crash->GetGroupHash(), XoAL0_Hash_String("HUD"));
    auto* lines = static_cast<XoAL2_SoundInfoGroup*>(Info("lines"));
    ASSERT_EQ(lines->GetItemTypeHash(), Hash_XoAL2_SoundInfoGroup);
    EXPECT_EQ(lines->GetPerfType(), XoAL2_SoundInfoGroup_PerfInfo_IndexType_Percent);
    // Selector 100 picks the last entry, which is the second of the two listed; the count of 9 in
    // the XML plays no part.
    EXPECT_EQ(lines->GetDataHash(100), XoAL0_Hash_String("two"));
    const auto* shuffled = static_cast<XoAL2_SoundInfoGroup*>(Info("shuffled"));
    EXPECT_EQ(shuffled->GetPerfType(), XoAL2_SoundInfoGroup_PerfInfo_RandomType_Shuffle);
    // The perf flag comes from norepeat; the group below has no such attribute and ends with 0.
    EXPECT_EQ(shuffled->GetPerfFlag(), 1);
    const auto* pure = static_cast<XoAL2_SoundInfoGroup*>(Info("pure"));
    EXPECT_EQ(pure->GetPerfType(), XoAL2_SoundInfoGroup_PerfInfo_RandomType_Pure);
    EXPECT_EQ(pure->GetPerfFlag(), 0);
}

TEST_F(XoAL2_LoaderSlimTest, AnAudioGroupPlacesItsSoundersAtNamedPositions)
{
    Read(SounderXml("engine") + SounderXml("exhaust") +
         "<soundinfo><id name=\"info\"/></soundinfo>"
         "<audio_group name=\"kart\"><group_position name=\"front\">"
         "<position_offset x=\"0\" y=\"1\" z=\"2\"/><position_sound name=\"engine\"/>"
         "<position_sound name=\"info\"/></group_position>"
         "<group_position name=\"back\"><position_offset z=\"-3\"/><position_sound name=\"exhaust\"/>"
         "</group_position></audio_group>");
    auto* group = static_cast<XoAL2_AudioGroup*>(m_manager.GetUpdateItem(XoAL0_Hash_String("kart")));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetItemTypeHash(), Hash_XoAL2_AudioGroup);
    group->SetPosition({10.0f, 0.0f, 0.0f}, {});
    group->Update(16);
    EXPECT_EQ(Sounder("engine")->GetPosition(), (XoVector3{10.0f, 1.0f, 2.0f}));
    // back starts from the offset of front, (0, 1, 2), and replaces z alone, giving (0, 1, -3),
    // which is added to the group's (10, 0, 0).
    EXPECT_EQ(Sounder("exhaust")->GetPosition(), (XoVector3{10.0f, 1.0f, -3.0f}))
        << "an offset keeps the components it is not given";
}

} // namespace
