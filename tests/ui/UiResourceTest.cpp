// UI sets through the resource manager: six loose files or one package,
// linked on load and unlinked on unload.
#include <gtest/gtest.h>

#include "CompressedWriters.h"
#include "TTYCapture.h"
#include "TestDisc.h"
#include "UiExpand.h"
#include "UiSource.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "resources/RegionLanguageIds.h"
#include "resources/loading/ResourceManager.h"
#include "resources/loading/StartupFiles.h"
#include "resources/formats/VornToolCompressedPackage.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffLoadSet.h"
#include "ui/viff/ViffResourceHooks.h"

namespace {

// Parses UI source text into sets, writes them to a test disc as loose files or a package, and
// checks what the resource manager links, refuses and unlinks. The plain tests cover the text
// parser and its repetitions; the fixture tests mount the disc, choose a language, load by base
// name and wait before they look at the scene manager. This menu is split on purpose: the group
// frame is in the common part and its child label in the language part, so a correct parent shows
// that both were linked together.
const char* const kMenu = "keyset k\nkey on frame 0\n"
                          "object frame GROP keys k children label\n"
                          "scene menu objects frame\n"
                          "part language\n"
                          "keyset words\nkey on frame 0\n"
                          "object label GROP keys words\n";

// Sets up the hooks, the resource manager and the files of the menu. In m_files, 0 and 1 are the
// common dat and rel, and 3 and 4 those of the language.
class UiResourceTest : public ::testing::Test {
protected:
    UiResourceTest()
    {
        // The hooks connect the resource manager to the UI runtime. They are in place before the
        // manager exists, so no load can run without them unless a test removes them.
        SetVornToolSetHooks(ViffResourceHooks());
        ResourceManager::Create();
        rm().Initialise();
        EXPECT_TRUE(ParseUiSource(kMenu, &m_source, &m_error)) << m_error;
        m_files = MakeUiSetFiles(m_source.common, m_source.language);
    }
    ~UiResourceTest() override
    {
        // The manager goes before the hooks, so sets still loaded can be unlinked through them.
        // Clearing them then keeps them from later tests.
        ResourceManager::Destroy();
        SetVornToolSetHooks({});
    }
    ResourceManager& rm() { return *ResourceManager::s_pResourceManager; }

    // The set is linked: its scene creates with the language file's child.
    static void ExpectLinked()
    {
        // An ASSERT in here ends just this helper, not the test that called it.
        ASSERT_TRUE(g_scene_manager.CreateScene(Hash("menu"), true, 0));
        const CObjectEntry* frame = g_scene_manager.GetObject(Hash("frame"));
        ASSERT_NE(frame, nullptr);
        // The label comes from the language file and its parent from the common one, so this
        // pointer is right only if the child was resolved across the two.
        EXPECT_EQ(g_scene_manager.GetObject(Hash("label"))->m_pParentPtr, reinterpret_cast<const CGroupObject*>(frame));
    }

    TestDisc m_disc;
    UiSetSource m_source;
    std::string m_error;
    UiSetFiles m_files;
};

// The writer refuses, with the line, what the game's runtime refuses.
TEST(UiSourceTest, WhatTheGameRefusesIsRefusedWithItsLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // A cycle through two groups is reported at the first of them. The label case needs 8 x 16
    // texels for its one letter, and the texture is wide enough at 16 but just 8 high.
    const Case cases[] = {
        {"keyset k\nkey a frame 0\nobject g GROP keys k children g\n", "line 3: the group contains itself"},
        {"keyset k\nkey a frame 0\nobject g GROP keys k children h\nobject h GROP keys k children g\n",
         "line 3: the group contains itself"},
        {"keyset k\nkey a frame 0\nobject t TEXT keys k font nofont\n", "line 3: the text object's font is not defined"},
        {"keyset k\nkey a frame 0\nobject t TXTR keys kk\n", "line 3: the object's keyset is not defined"},
        {"keyset k\nkey a frame 10\nkey b frame 5\n", "line 3: keys go in frame order: frame 5 after frame 10"},
        {"scene s fit 9\n", "line 1: bad value after \"fit\""},
        {"texture t rgba8 16 8 label \"A\" 0 0 0 255\n",
         "line 1: the label does not fit the texture (8 x 16 texels a character)"},
    };
    for (const Case& c : cases) {
        UiSetSource source;
        std::string error;
        EXPECT_FALSE(ParseUiSource(c.text, &source, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // The same shapes the game takes: a group over another, a defined font
    // (in either part), keys on one frame, the last fitting mode.
    UiSetSource source;
    std::string error;
    // Each shape is close to a refused one: h is named before it is defined, font f comes later
    // and in the other part, both keys are at frame 0, and two characters of 8 x 16 fill the 16 x
    // 16 texture exactly.
    EXPECT_TRUE(ParseUiSource("texture sheet rgba8 4 4\ntexture button rgba8 16 16 fill 0 0 0 255 label \"A1\" 255 0 0 255\n"
                              "keyset k\nkey a frame 0\nkey b frame 0\n"
                              "object g GROP keys k children h\nobject h GROP keys k children t\n"
                              "object t TEXT keys k font f\nscene s fit 5\npart language\nfont f sheet sheet\n",
                              &source, &error))
        << error;
}

// Repetitions: nested blocks with their variables, brace lists and ranges
// in words (not in quoted text), an empty word; the lines keep their
// source numbers, and a block that does not close is refused with its line.
TEST(UiSourceTest, RepetitionsExpandIntoPlainLines)
{
    std::vector<UiSourceLine> lines;
    std::string error;
    // The outer loop takes an empty word and then _2P, and the inner one runs twice in each turn.
    // The loop over A and B takes two words a turn, giving x and yz, the loop with no words drops
    // its body, and {3..1} counts down.
    ASSERT_TRUE(ExpandUiSource("for V in \"\" _2P  # views\n"
                               "  for N in {1..2}\n"
                               "object G_$N$V GROP children a{,_x}$V\n"
                               "  end\n"
                               "string s${V}x \"{1,2} $V\"\n"
                               "end\n"
                               "for A B in x \"\" y z\n"
                               "object $A$B\n"
                               "end\n"
                               "for E in\n"
                               "object never\n"
                               "end\n"
                               "scene s objects g{3..1}\n",
                               &lines, &error))
        << error;
    const std::pair<int, std::string> expected[] = {
        {3, "object G_1 GROP children a a_x"},
        {3, "object G_2 GROP children a a_x"},
        {5, "string sx \"{1,2} \""},
        {3, "object G_1_2P GROP children a_2P a_x_2P"},
        {3, "object G_2_2P GROP children a_2P a_x_2P"},
        {5, "string s_2Px \"{1,2} _2P\""},
        {8, "object x"},
        {8, "object yz"},
        {13, "scene s objects g3 g2 g1"},
    };
    // Must stop the test on a mismatch, as the loop below indexes expected by the number of lines.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].number, expected[i].first) << i;
        EXPECT_EQ(lines[i].text, expected[i].second) << i;
    }

    // An unclosed block is reported at its for, not at the end of the text. Three words cannot
    // fill turns of two, and 1..5000 is refused for its size although it is well formed.
    const std::pair<const char*, const char*> refused[] = {
        {"object a\nfor N in 1\nobject b\n", "line 2: for without end"},
        {"end\n", "line 1: end without for"},
        {"object a$X\n", "line 1: unknown $X"},
        {"for N in 1\nobject a${N\nend\n", "line 2: ${N without }"},
        {"for 1 in a\nend\n", "line 1: for takes NAME... in WORD..."},
        {"for A B in a b c\nend\n", "line 1: for takes 2 words a turn"},
        {"object a{1..5000}\n", "line 1: bad range {1..5000}"},
        {"object a{1..x}\n", "line 1: bad range {1..x}"},
    };
    for (const auto& [text, message] : refused) {
        EXPECT_FALSE(ExpandUiSource(text, &lines, &error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

// Loads a set from separate files with the French suffix, then unloads it and expects its scene
// and objects gone.
TEST_F(UiResourceTest, LooseFilesLoadInTheLanguageAndSkipTheMissingOnes)
{
    m_disc.Write("UI/Menu.dat", m_files[0]);
    m_disc.Write("UI/Menu.rel", m_files[1]);
    m_disc.Write("UI/Menu_FR.dat", m_files[3]);
    m_disc.Write("UI/Menu_FR.rel", m_files[4]);
    // Not a valid file, so the load would go wrong if it picked up a language other than the
    // chosen one.
    m_disc.Write("UI/Menu_EN.dat", std::string("not this language"));
    m_disc.Mount();
    // The language decides the suffix of the file names, so it is set before the load is asked
    // for.
    rm().SetLanguage(REGION_EUROPE, LANGUAGE_FRENCH);
    TTYCapture tty(tty::kVornTool);
    rm().LoadVornToolResource("UI/Menu");
    rm().WaitLoad("UI/Menu");
    // The common part is linked before the language part, and each line names the chunks that its
    // part brought.
    EXPECT_EQ(tty.Take(), "ViffLoader: linked UI/Menu common: KFRM SCNE OBJS\n"
                          "ViffLoader: linked UI/Menu language: KFRM OBJS\n");
    const auto* set = static_cast<ViffLoadSet*>(rm().GetResource("UI/Menu", 0));
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->m_is_linked);
    // No gpu files were written to the disc. A missing one leaves a null pointer and does not fail
    // the load, though its name is still recorded.
    EXPECT_EQ(set->p_common_gpu_file, nullptr);
    EXPECT_STREQ(set->locale_gpu_filename, "UI/Menu_FR.gpu");
    ExpectLinked();
    rm().UnloadResource("UI/Menu");
    EXPECT_EQ(g_scene_manager.GetScene(Hash("menu")), nullptr);
    EXPECT_EQ(g_scene_manager.GetObject(Hash("frame")), nullptr);
}

// The same menu from a single compressed file. The load takes the name without suffix, but the
// package is registered under the hash of its full file name.
TEST_F(UiResourceTest, APackageLinksItsSetAndUnlinksItWhenUnloaded)
{
    m_disc.Write("UI/Pack_EN.stz", WriteCompressedPackage(m_files));
    m_disc.Mount();
    rm().SetLanguage(REGION_NORTH_AMERICA, LANGUAGE_ENGLISH);
    TTYCapture tty(tty::kVornTool);
    rm().LoadCompressedVornToolResource("UI/Pack");
    rm().WaitLoad("UI/Pack");
    EXPECT_EQ(tty.Take(), "ViffLoader: linked UI/Pack common: KFRM SCNE OBJS\n"
                          "ViffLoader: linked UI/Pack language: KFRM OBJS\n");
    ASSERT_NE(VornToolCompressedPackage::GetPackage(Hash("UI/Pack_EN.stz")), nullptr);
    ExpectLinked();
    rm().UnloadResource("UI/Pack");
    EXPECT_EQ(VornToolCompressedPackage::GetPackage(Hash("UI/Pack_EN.stz")), nullptr);
    EXPECT_EQ(g_scene_manager.GetScene(Hash("menu")), nullptr);
}

// A set whose language part the runtime refuses is refused whole, loose or
// packed: the load fails and says why once, and nothing of the set stays
// linked (its common part's scene is gone with it).
TEST_F(UiResourceTest, ASetWithARefusedPartIsRefusedWholeAndSaid)
{
    // A copy, spoiled once and then written both as loose files and into the package, so both ways
    // of loading meet the same fault.
    UiSetFiles files = m_files;
    StoreBE32(files[4].data() + 24, 0x00FFFFF0u); // the language's first relocation, far past its chunk
    m_disc.Write("UI/Menu.dat", files[0]);
    m_disc.Write("UI/Menu.rel", files[1]);
    m_disc.Write("UI/Menu_EN.dat", files[3]);
    m_disc.Write("UI/Menu_EN.rel", files[4]);
    m_disc.Write("UI/Pack_EN.stz", WriteCompressedPackage(files));
    m_disc.Mount();
    rm().SetLanguage(REGION_NORTH_AMERICA, LANGUAGE_ENGLISH);
    // No output type is active, so what reaches stderr below does not depend on the TTY channels.
    g_activeTTYOutputTypes = 0;
    ResetStartupFileFailures();
    const std::string refused = "its language data is refused: relocated word outside the payload (offset 20)\n";
    // Both ways give the same reason. The package line names the real file with its suffix and
    // adds that the package is corrupt.
    for (const auto& [name, line] :
         {std::pair{"UI/Menu", "kart: UI/Menu: " + refused},
          std::pair{"UI/Pack", "kart: UI/Pack_EN.stz: corrupt package: " + refused}}) {
        ::testing::internal::CaptureStderr();
        // name is a plain char pointer, so it is wrapped in a string to compare the text and not
        // the address.
        if (std::string(name) == "UI/Menu")
            rm().LoadVornToolResource(name);
        else
            rm().LoadCompressedVornToolResource(name);
        rm().WaitLoad(name);
        // Compared as a whole, so a second report of the same failure would not match either.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line) << name;
        // A failed load keeps its record until it is unloaded, so the state can still be read
        // here.
        EXPECT_EQ(rm().FindRecord(Hash(name), 0)->m_eLoadState, ResourceManager::LoadState_LoadFailed) << name;
        EXPECT_EQ(g_scene_manager.GetScene(Hash("menu")), nullptr) << name;
        rm().UnloadResource(name);
    }
    EXPECT_EQ(VornToolCompressedPackage::GetPackage(Hash("UI/Pack_EN.stz")), nullptr);
}

// Shows what depends on the runtime: a loose set cannot load without the hooks, while a package
// counts as loaded once inflated, with its set left unlinked.
TEST_F(UiResourceTest, WithoutTheRuntimeUiSetsFailAndPackagesStillInflate)
{
    // Undoes what the fixture's constructor installed, before either load is asked for.
    SetVornToolSetHooks({});
    m_disc.Write("UI/Menu.dat", m_files[0]);
    m_disc.Write("UI/Pack_EN.stz", WriteCompressedPackage(m_files));
    m_disc.Mount();
    g_activeTTYOutputTypes = 0;
    rm().LoadVornToolResource("UI/Menu");
    rm().LoadCompressedVornToolResource("UI/Pack");
    // Waits for the second load alone. The check of the loose set's state relies on that earlier
    // request being finished by then.
    rm().WaitLoad("UI/Pack");
    EXPECT_EQ(rm().FindRecord(Hash("UI/Menu"), 0)->m_eLoadState, ResourceManager::LoadState_LoadFailed);
    EXPECT_EQ(rm().FindRecord(Hash("UI/Pack"), 0)->m_eLoadState, ResourceManager::LoadState_Loaded);
    EXPECT_EQ(g_scene_manager.GetScene(Hash("menu")), nullptr);
}

} // namespace
