/*
 * Checks how a mix preset holds levels for named groups, applies them through the manager, copies
 * them and survives a heap clear. Presets and mixes are allocated from the manager's current heap,
 * so InitHeaps has to succeed before either helper is used. Mixes can be reached by name hash or
 * by the position in which they were added, and the tests rely on both.
 */
#include "audio/al1/XoAL1_MixPreset.h"

#include "AudioManagerFixture.h"
#include "audio/al0/XoAL0_Hash.h"

namespace {

class XoAL1_MixPresetTest : public AudioManagerFixture {
protected:
    // A mix of the group named `group` at `level`, from the current heap.
    static XoAL1_Mix* Mix(const char* group, uint16_t level, uint32_t fade = 0)
    {
        // The mix comes from an audio pool, not the ordinary heap, and the tests never delete it.
        auto* mix = new (1, XoAllocationPool_A, alignof(XoAL1_Mix)) XoAL1_Mix(XoAL0_Hash_String(group));
        mix->m_nVolume = level;
        mix->m_tFade = fade;
        return mix;
    }
    XoAL1_MixPreset* Preset(const char* name)
    {
        return new (1, XoAllocationPool_A, alignof(XoAL1_MixPreset))
            XoAL1_MixPreset(XoAL0_Hash_String(name), &m_manager);
    }
};

TEST_F(XoAL1_MixPresetTest, ApplyingSetsTheGroupsThatExistAndBecomesCurrent)
{
    ASSERT_EQ(InitHeaps(), 0u);
    XoAL1_Group music(XoAL0_Hash_String("music"), &m_manager, XoAL1_GroupType_Master);
    m_manager.AddMasterGroup(&music);
    // A playback item is no mix group, whatever its name.
    TestItem speech("speech", &m_manager);
    m_manager.AddUpdateItem(&speech);
    XoAL1_MixPreset* preset = Preset("talking");
    // The order fixes the positions used below: missing is 0, music 1, speech 2. The missing group
    // comes first to show that it does not stop the later ones.
    for (XoAL1_Mix* mix : {Mix("missing", 100), Mix("music", 1800, 250), Mix("speech", 700)})
        ASSERT_TRUE(preset->AddMix(mix));

    preset->ApplyMix();
    EXPECT_EQ(music.GetVolume(), 1800);
    EXPECT_EQ(speech.GetVolume(), 0);
    EXPECT_EQ(m_manager.GetCurrentMixPreset(), preset);

    EXPECT_EQ(preset->GetMixVolume(XoAL0_Hash_String("music")), 1800);
    EXPECT_EQ(preset->GetMixVolume(XoAL0_Hash_String("nothing")), kXoSilentLevel);
    EXPECT_EQ(preset->GetMixVolume(2), 700);
    EXPECT_EQ(preset->GetMixVolume(3), kXoSilentLevel);
    // Positions outside 0 to 2 and unknown names both read as silence, so a caller needs no check
    // of its own.
    EXPECT_EQ(preset->GetMixVolume(-1), kXoSilentLevel);
    EXPECT_EQ(preset->GetMix(1)->m_tFade, 250u);

    // Empty, or without a manager, nothing happens.
    XoAL1_MixPreset empty(XoAL0_Hash_String("empty"), &m_manager);
    empty.ApplyMix();
    XoAL1_MixPreset orphan(XoAL0_Hash_String("orphan"), nullptr);
    orphan.AddMix(Mix("music", 0));
    // The music group exists and the mix asks for level 0, yet it keeps 1800 because this preset
    // has no manager to find it through.
    orphan.ApplyMix();
    EXPECT_EQ(music.GetVolume(), 1800);
    EXPECT_EQ(m_manager.GetCurrentMixPreset(), preset);
}

TEST_F(XoAL1_MixPresetTest, AssignmentCopiesLevelsByPositionOnly)
{
    ASSERT_EQ(InitHeaps(), 0u);
    XoAL1_MixPreset* to = Preset("to");
    to->AddMix(Mix("a", 1, 1));
    to->AddMix(Mix("b", 2, 2));
    to->AddMix(Mix("c", 3, 3));
    XoAL1_MixPreset* from = Preset("from");
    from->AddMix(Mix("x", 10, 100));
    from->AddMix(Mix("y", 20, 200));

    *to = *from;
    // Levels go over by position: a takes 10 from x, b takes 20 from y, and c keeps 3.
    EXPECT_EQ(to->GetMixVolume(XoAL0_Hash_String("a")), 10) << "names stay, levels come";
    EXPECT_EQ(to->GetMix(1)->m_tFade, 200u);
    EXPECT_EQ(to->GetMixVolume(2), 3) << "no counterpart: kept";
    EXPECT_EQ(to->GetMixCount(), 3);
}

TEST_F(XoAL1_MixPresetTest, PresetsClearedWithTheGameHeapAreCleanedUpAndForgotten)
{
    ASSERT_EQ(InitHeaps(), 0u);
    XoAL1_MixPreset* lasting = Preset("lasting");
    lasting->AddMix(Mix("music", 5));
    m_manager.AddMixPreset(lasting);
    // What was allocated before this call outlives ClearGameHeap; the preset and mix made after it
    // belong to the part that is cleared.
    m_manager.LockGlobalHeap();
    XoAL1_Group music(XoAL0_Hash_String("music"), &m_manager, XoAL1_GroupType_Master);
    m_manager.AddMasterGroup(&music);
    XoAL1_MixPreset* level = Preset("level");
    level->AddMix(Mix("music", 300));
    m_manager.AddMixPreset(level);
    level->ApplyMix();
    ASSERT_EQ(m_manager.GetCurrentMixPreset(), level);

    EXPECT_EQ(m_manager.ClearGameHeap(), 0u);
    EXPECT_EQ(m_manager.GetMixPreset(XoAL0_Hash_String("level")), nullptr);
    EXPECT_EQ(m_manager.GetCurrentMixPreset(), nullptr) << "no pointer into the cleared heap";
    EXPECT_EQ(m_manager.GetMixPreset(XoAL0_Hash_String("lasting")), lasting);
    // CleanUp empties the preset but leaves the object usable, so a mix can be added again.
    lasting->CleanUp();
    EXPECT_EQ(lasting->GetMixCount(), 0);
    EXPECT_EQ(lasting->GetMix(0), nullptr);
    ASSERT_EQ(m_manager.UnlockGameHeap(), 0u);
    EXPECT_TRUE(lasting->AddMix(Mix("music", 6))) << "usable again";
    EXPECT_EQ(lasting->GetMixVolume(0), 6);
}

} // namespace
