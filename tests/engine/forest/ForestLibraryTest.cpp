/*
 * Takes model descriptions, from text or built directly as structures, through the stages that
 * turn them into forests the game can use. ParseModelText fills named forests, BuildModelFile lays
 * them out as a vif and vig pair, and the loader links that pair in memory so that g_forestManager
 * can find its forests and trees by hash. The tests on the loader fixture go all the way to linked
 * trees, while the plain text tests stop at the parsed structures or at the error message. Linked
 * tests share the global forest manager and hooks, so a file that was linked is unlinked again
 * while its buffers still exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <sstream>
#include <vector>

#include "ForestFixtures.h"
#include "ModelImage.h"
#include "ModelText.h"
#include "engine/forest/KoBlindData.h"
#include "engine/forest/KoForestLibrary.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "foundation/memory/ConsoleHeaps.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "TestPaths.h"

namespace {

// Heap use as one number, meant for comparing two readings: anything taken from the main heap
// between them must be given back before the second. Both readings therefore have to be made with
// the same long-lived objects in existence.
uint32_t MainHeapUsed()
{
    HeapStats stats;
    MainHeap()->GetStats(&stats);
    return stats.m_totalUsed;
}

// The game's chunk loader with its handlers and the engine's hooks.
class ForestLibraryTest : public ::testing::Test {
protected:
    // Google Test makes a new fixture object for each test, so m_loader starts empty and needs its
    // handlers registered every time. The hooks are set through a free function instead of on the
    // loader, so they outlast the fixture unless they are reset.
    void SetUp() override
    {
        RegisterGameChunkHandlers(m_loader);
        SetForestHooks(KoForestHooks());
    }
    // Runs even when an ASSERT has ended the test body early, so the engine's hooks do not stay in
    // place for tests that run later.
    void TearDown() override { SetForestHooks({}); }

    KViffLoader m_loader;
};

// The smallest forest used here: one tree whose only branch is its root. The tree is given no name
// apart from its root's, and that is the name lookups use, so Named("spare") is found with
// Hash("spare"). The forest's own name is given separately, in the pair passed to BuildModelFile.
model::Forest Named(const std::string& tree)
{
    model::Forest f;
    f.trees.resize(1);
    model::Branch root;
    root.name = tree;
    f.trees[0].branches = {root};
    return f;
}

// Forests built at link time are found with their trees, and unlinking
// releases what the fix-up made: the hardware texture objects.
TEST_F(ForestLibraryTest, ALinkedForestIsFoundAndUnlinkingLeavesNothingBehind)
{
    // Both forests carry the same name on purpose. A lookup by forest and tree must go on past the
    // first match when that forest lacks the tree, and FindForest needs its index, 0 or 1, to tell
    // them apart.
    const model::ModelFile file = model::BuildModelFile({{"kart_model", RichForest()}, {"kart_model", Named("spare")}});
    // Read before the buffers exist, and compared after the inner scope has destroyed them, so
    // only what linking leaves behind can make the two readings differ.
    const uint32_t before = MainHeapUsed();
    {
        GameBuffer vif(file.vif);
        GameBuffer vig(file.vig);
        // The handle holds raw pointers into both buffers. They are declared before it and must
        // stay alive until UnlinkFile has returned.
        const KViffFileHandle handle{reinterpret_cast<ChunkHeader*>(vif.Data()), static_cast<int32_t>(vif.Size()),
                                     vig.Data(), vig.Size()};
        ASSERT_TRUE(m_loader.LinkFile(handle, "kart.vif"));
        // Shows that the count does move, so the equality at the end is not met merely because
        // nothing was ever allocated.
        EXPECT_GT(MainHeapUsed(), before);

        KoRenderTree* tree = nullptr;
        KoRenderForest* forest = g_forestManager.FindForestAndTree(Hash("kart_model"), Hash("kart"), &tree);
        ASSERT_NE(forest, nullptr);
        EXPECT_EQ(forest->GetTree(Hash("kart")), tree);
        EXPECT_EQ(g_forestManager.FindForest("kart_model", 0u)->m_pForest.get(), forest);
        // The second forest of the name holds the second tree.
        KoRenderTree* spare = nullptr;
        EXPECT_EQ(g_forestManager.FindForestAndTree(Hash("kart_model"), Hash("spare"), &spare),
                  g_forestManager.FindForest("kart_model", 1u)->m_pForest.get());
        EXPECT_NE(spare, nullptr);
        // Starts as a valid pointer instead of null, so a failed lookup that cleared or overwrote
        // its output would be noticed. The forest name exists here and only the tree is missing,
        // which must still give a null forest.
        KoRenderTree* untouched = tree;
        EXPECT_EQ(g_forestManager.FindForestAndTree(Hash("kart_model"), Hash("boat"), &untouched), nullptr);
        EXPECT_EQ(untouched, tree);
        // The opposite miss: the tree name exists, but under no forest of this name. The output
        // pointer is null here, so the lookup must cope without one.
        EXPECT_EQ(g_forestManager.FindForestAndTree(Hash("boat_model"), Hash("kart"), nullptr), nullptr);

        // Unlinking has to come before the buffers go, and it must also take the names out of the
        // global manager, or the lookup below would still return a forest.
        m_loader.UnlinkFile(handle);
        EXPECT_EQ(g_forestManager.FindForest("kart_model", 0u), nullptr);
    }
    EXPECT_EQ(MainHeapUsed(), before);
}

// The forests of one chunk are built together: one bad forest refuses the
// chunk and leaves the good one untouched.
// A branch named '#' and eight hexadecimal digits is found by that hash;
// any other '#' starts a comment.
TEST_F(ForestLibraryTest, ABranchNamedByItsHashIsFoundByThatHash)
{
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    // The three uses of '#' side by side: eight digits make a name, "# worth 10" is a comment, and
    // "#185dac5" has only seven digits, so it is a comment too and branch b is left with just its
    // parent.
    ASSERT_TRUE(model::ParseModelText("forest f\ntree a\nbranch #185dac53 a # worth 10\nbranch b a #185dac5\n",
                                      forests, error))
        << error;
    const model::ModelFile file = model::BuildModelFile(forests);
    GameBuffer vif(file.vif);
    GameBuffer vig(file.vig);
    const KViffFileHandle handle{reinterpret_cast<ChunkHeader*>(vif.Data()), static_cast<int32_t>(vif.Size()),
                                 vig.Data(), vig.Size()};
    ASSERT_TRUE(m_loader.LinkFile(handle, "hashed.vif"));
    KoRenderTree* tree = nullptr;
    ASSERT_NE(g_forestManager.FindForestAndTree(Hash("f"), Hash("a"), &tree), nullptr);
    // The root a has index 0 and the others follow in the order written, so the hashed branch is 1
    // and b is 2. The digits were lower case in the text; only their value counts.
    EXPECT_EQ(tree->GetBranchIndex(0x185DAC53u), 1u);
    EXPECT_EQ(tree->GetBranchIndex(Hash("b")), 2u);
    m_loader.UnlinkFile(handle);
}

// Damages one count in a finished file, so the writer's own checks play no part and the refusal
// has to come from the game's side. The damage is in the second forest, which means the good one
// is met first and would already be built if the forests were handled one by one.
TEST_F(ForestLibraryTest, AChunkWithOneBadForestBuildsNone)
{
    model::ModelFile file = model::BuildModelFile({{"good", Named("a")}, {"bad", Named("b")}});
    // The second image's tree count, made absurd: the images follow the
    // header table, the second forest's pointer at payload byte 4 + 16 + 8.
    const uint32_t payload = 16;
    // The table starts at payload byte 4 with 16-byte entries, each with its image pointer at byte
    // 8. The first pointer is thus at payload byte 12 and the second at 28, or byte 44 of the
    // file. Before linking, the pointers are big-endian offsets from the payload's start, which is
    // why payload is added again below.
    const uint32_t secondImage = LoadBE32(file.vif.data() + payload + 4 + 16 + 8);
    // The tree count is the first word of an image. Multiplied by a four-byte element size in 32
    // bits, 0x40000000 wraps round to zero, so a size check made on the product alone would let it
    // pass.
    StoreBE32(file.vif.data() + payload + secondImage, 0x40000000);
    GameBuffer vif(file.vif);
    GameBuffer vig(file.vig);
    // Linking works on the buffer in place, so the bytes are copied first to have something to
    // compare with.
    const std::vector<uint8_t> stored = vif.Bytes();
    const KViffFileHandle handle{reinterpret_cast<ChunkHeader*>(vif.Data()), static_cast<int32_t>(vif.Size()),
                                 vig.Data(), vig.Size()};
    // Taken after the buffers and the copy were made. They are still alive at the last reading, so
    // they count equally in both.
    const uint32_t before = MainHeapUsed();
    // The result is kept, not asserted: the test accepts either answer from the loader, as long as
    // neither forest lookup succeeds and the heap returns to its old level.
    const bool linked = m_loader.LinkFile(handle, "bad.vif");
    EXPECT_EQ(g_forestManager.FindForest("good", 0u), nullptr);
    EXPECT_EQ(g_forestManager.FindForestAndTree(Hash("good"), Hash("a"), nullptr), nullptr);
    // Past the header table (whose pointers the linker relocates), up to the
    // relocation block, the images are as stored.
    const uint32_t firstImage = LoadBE32(stored.data() + payload + 4 + 8);
    // The first image belongs to the good forest. Had it been fixed up before the second was
    // refused, the changes would show here as differing bytes.
    EXPECT_TRUE(
        std::equal(stored.begin() + payload + firstImage, stored.end() - 64, vif.Data() + payload + firstImage));
    // Only a link that succeeded is paired with an unlink; after a refusal the loader must have
    // cleaned up by itself for the heap check to hold.
    if (linked)
        m_loader.UnlinkFile(handle);
    EXPECT_EQ(MainHeapUsed(), before);
}

// The model writer refuses a number the game's fix-up would refuse, with its
// line: NaN or an infinity anywhere, a texture coordinate too.
TEST(ModelTextTest, NumbersThatAreNotFiniteAreRefusedWithTheirLine)
{
    const std::string head = "forest f\nmaterial p colour 255 255 255 255\ntree t\nmesh t\nprimitive p\n";
    // The bad value visits each place in turn: x, y, z, then the two texture coordinates, in the
    // several spellings that number parsers accept.
    const char* const lines[] = {"vertex nan 0 0", "vertex 0 inf 0", "vertex 0 0 -inf", "vertex 0 0 0 nan 0",
                                 "vertex 0 0 0 0 infinity"};
    for (const char* line : lines) {
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        EXPECT_FALSE(model::ParseModelText(head + line + "\n", forests, error)) << line;
        EXPECT_EQ(error.rfind("line 6: ", 0), 0u) << line << ": " << error;
    }
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    // The counterpart: a huge but finite 1e30 and negative values are accepted, so the refusals
    // above concern finiteness and not size or sign.
    EXPECT_TRUE(model::ParseModelText(head + "vertex 0 1e30 -2.5 0 1\nvertex 0 0 0 0 0\nvertex 1 0 0 1 0\nstrip 0 1 2\n",
                                      forests, error))
        << error;
}

// Cameras, groups and placed roots: what they hold, and their mistakes
// refused with their line.
TEST(ModelTextTest, CamerasAndGroupsOfTrees)
{
    const std::string head = "forest f\ntree a at 1 2 3 scale 4 5 6\nbranch eye a at 0 1 0\ncamera eye fov 40\ntree b\n";
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    // The camera here gives no field of view, which is how the default of 60 checked below comes
    // about.
    ASSERT_TRUE(model::ParseModelText(head + "camera b\ngroup g b a\n", forests, error)) << error;
    const model::Forest& f = forests[0].second;
    // A placement written on the tree line ends up on its root, branch 0; the tree has no
    // transform of its own.
    EXPECT_EQ(f.trees[0].branches[0].translation, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(f.trees[0].branches[0].scale, (std::array<float, 3>{4, 5, 6}));
    ASSERT_EQ(f.trees[0].cameras.size(), 1u);
    EXPECT_EQ(f.trees[0].cameras[0].branch, 1);
    EXPECT_EQ(f.trees[0].cameras[0].fov, 40.0f);
    EXPECT_EQ(f.trees[1].cameras[0].fov, 60.0f);
    ASSERT_EQ(f.groups.size(), 1u);
    // Members keep the order of the group line, b before a, although the trees were declared the
    // other way round.
    EXPECT_EQ(f.groups[0].trees, (std::vector<std::string>{"b", "a"}));

    // The field of view excludes both ends, 0 and 180. A group needs a name and members that
    // exist, and c does not. Only the refusal and its line are checked, not the wording of the
    // reason.
    const char* const bad[] = {"camera nose", "camera eye fov 0", "camera eye fov 180", "camera eye lens 3",
                               "group g", "group g a c", "branch x a scale 1 1", "group"};
    for (const char* line : bad) {
        // An earlier parse may have left forests in the vector, so it is emptied to give each line
        // the same start.
        forests.clear();
        EXPECT_FALSE(model::ParseModelText(head + line + "\n", forests, error)) << line;
        EXPECT_EQ(error.rfind("line 6: ", 0), 0u) << line << ": " << error;
    }
}

// Blind tables on branches: floats and unsigned integers under the branch's
// name, read back as the game reads them; their mistakes refused with
// their line.
TEST(ModelTextTest, BlindTablesOfNamedValues)
{
    const std::string head = "forest f\ntree a\nbranch fx a\nblind fx float Rate 1.5 Height -2\nblind fx uint Sync 1\n";
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    ASSERT_TRUE(model::ParseModelText(head, forests, error)) << error;
    // Index 1 is fx, since the root takes 0. Each blind line makes an entry of its own, in the
    // order written, and both carry the branch's name; only the type tells them apart.
    const model::BlindData& blind = forests[0].second.trees[0].branches[1].blind;
    ASSERT_EQ(blind.size(), 2u);
    EXPECT_EQ(blind[0].name, Hash("fx"));
    EXPECT_EQ(blind[0].type, kBlindTypeNameFloatPairs);
    EXPECT_EQ(blind[1].type, kBlindTypeNameUint32Pairs);
    float rate = 0.0f, height = 0.0f;
    // The parser already stores the bytes in the layout the game reads, so the game's own accessor
    // can be laid over them. The pointer looks into forests and must not be used once that vector
    // is cleared.
    const auto* floats = reinterpret_cast<const KoNameFloatPairs*>(blind[0].data.data());
    EXPECT_TRUE(floats->GetValue(Hash("Rate"), rate));
    EXPECT_TRUE(floats->GetValue(Hash("Height"), height));
    EXPECT_EQ(rate, 1.5f);
    EXPECT_EQ(height, -2.0f);
    uint32_t sync = 0;
    EXPECT_TRUE(reinterpret_cast<const KoNameUint32Pairs*>(blind[1].data.data())->GetValue(Hash("Sync"), sync));
    EXPECT_EQ(sync, 1u);

    // One branch may have a float table and a uint table, as fx does, but not a second of the same
    // type. 4294967296 is 2 to the power 32, one more than an unsigned 32-bit value can hold, and
    // a table without any pair is refused too.
    const char* const bad[] = {"blind fx float More 2", "blind wing float Rate 1", "blind fx int Sync 1",
                               "blind fx", "blind a uint Sync -1", "blind a uint Sync 4294967296",
                               "blind a float Rate fast", "blind a uint"};
    for (const char* line : bad) {
        forests.clear();
        EXPECT_FALSE(model::ParseModelText(head + line + "\n", forests, error)) << line;
        EXPECT_EQ(error.rfind("line 6: ", 0), 0u) << line << ": " << error;
    }
}

// Collision volumes of a tree's branches, for the bodies the game makes of
// its model: boxes and spheres under an object's name, with the box round
// them all in the tree's blind data; their mistakes refused with their line.
TEST(ModelTextTest, CollisionVolumesOfBranches)
{
    // The branch big, scaled by 2, is here only for the last line of the bad list, where putting a
    // volume on it is refused.
    const std::string head = "forest f\ntree a\nbranch top a at 0 2 0\nbranch big a scale 2 2 2\n"
                             "collision a MAIN box 0.5 1 1.5\n";
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    ASSERT_TRUE(model::ParseModelText(head + "collision top #0000ABCD sphere 0.25\n", forests, error)) << error;
    const model::Tree& tree = forests[0].second.trees[0];
    ASSERT_EQ(tree.collisions.size(), 2u);
    EXPECT_EQ(tree.collisions[0].name, Hash("MAIN"));
    EXPECT_EQ(tree.collisions[0].type, model::kVolumeBox);
    EXPECT_EQ(tree.collisions[0].branch, 0u);
    // The three numbers are half sizes: the 1 in the middle makes the box reach from y -1 to 1.
    EXPECT_EQ(tree.collisions[0].extents, (std::array<float, 4>{0.5f, 1, 1.5f, 0}));
    EXPECT_EQ(tree.collisions[1].name, 0x0000ABCDu);
    EXPECT_EQ(tree.collisions[1].type, model::kVolumeSphere);
    EXPECT_EQ(tree.collisions[1].branch, 1u);
    EXPECT_EQ(tree.collisions[1].sphere[3], 0.25f);
    // One box round both, in the tree's frame: x -0.5..0.5, y -1..2.25,
    // z -1.5..1.5.
    ASSERT_EQ(tree.blind.size(), 1u);
    EXPECT_EQ(tree.blind[0].type, kBlindTypeMaximalCollisionBox);
    const auto* box = reinterpret_cast<const KoBlindData_MaximalTreeCollisionOOBB*>(tree.blind[0].data.data());
    // The sphere sits on top, at y 2, and with radius 0.25 covers 1.75 to 2.25. Together with the
    // box that gives -1 to 2.25, whose middle is 1.25 / 2 = 0.625.
    EXPECT_EQ(box->Transform().GetRowW(), KoVector4(0, 0.625f, 0, 1));
    // Half of the joint height 3.25 is 1.625. In x and z the sphere reaches only 0.25, inside the
    // box's 0.5 and 1.5, so those stay as they were.
    EXPECT_EQ(box->Extents(), KoVector4(0.5f, 1.625f, 1.5f, 0));

    const char* const bad[] = {"collision nose MAIN box 1 1 1", "collision a MAIN cone 1",  "collision a MAIN box 1 1",
                               "collision a MAIN box 0 1 1",    "collision a MAIN sphere -1", "collision a MAIN sphere 1001",
                               "collision a MAIN sphere nan",   "collision a MAIN",          "collision big MAIN sphere 1"};
    for (const char* line : bad) {
        forests.clear();
        EXPECT_FALSE(model::ParseModelText(head + line + "\n", forests, error)) << line;
        EXPECT_EQ(error.rfind("line 6: ", 0), 0u) << line << ": " << error;
    }
}

// Named animated floats of a tree, and a material whose alpha one of them
// drives; their mistakes refused with their line.
TEST(ModelTextTest, TreeFloatsAndAMaterialAlphaFromOne)
{
    // "alpha 1" on the material is a position among the tree's floats, counted from 0, not an
    // opacity. The material comes before the tree, so the position refers to floats declared only
    // later.
    const std::string head = "forest f\nmaterial glow colour 255 255 255 128 alpha 1\ntree a\nfloat spin 0.5\nfloat alpha 1\n";
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    ASSERT_TRUE(model::ParseModelText(head, forests, error)) << error;
    const model::Tree& tree = forests[0].second.trees[0];
    EXPECT_EQ(tree.floats, (std::vector<float>{0.5f, 1.0f}));
    ASSERT_EQ(tree.properties.size(), 2u);
    // A property ties a name's hash to the position of its value in floats: alpha is the second
    // float, so it gets 1.
    EXPECT_EQ(tree.properties[1], (std::pair<uint32_t, int32_t>{Hash("alpha"), 1}));
    const model::AnimatedFloats& floats = forests[0].second.materials[0].floats;
    constexpr uint32_t kAlphaId = 19; // the diffuse colour's alpha
    // Comparing the whole mask, not just testing the bit, also shows that no other value of the
    // material is animated.
    EXPECT_EQ(floats.mask, 1u << kAlphaId);
    EXPECT_EQ(floats.values[kAlphaId], 1u) << "the instance's float, not the colour's 0.5";

    const char* const bad[] = {"float alpha 2", "float", "float glow bright", "material m alpha 256",
                               "material m alpha"};
    for (const char* line : bad) {
        forests.clear();
        EXPECT_FALSE(model::ParseModelText(head + line + "\n", forests, error)) << line;
        EXPECT_EQ(error.rfind("line 6: ", 0), 0u) << line << ": " << error;
    }
    forests.clear();
    // A float belongs to the tree being described, so the same line is refused when no tree has
    // been started.
    EXPECT_FALSE(model::ParseModelText("forest f\nfloat alpha 1\n", forests, error)) << "no tree";
}

// An emitter's quads turned along their motion and particles kept in the
// emitter's own frame, each only where asked for.
TEST(ModelTextTest, StreakAndLocalEmitterSettings)
{
    const std::string head = "forest f\nmaterial m\ntree a\n";
    // Neither word, each alone, and both together, so a setting that leaked into the other's field
    // would show up in one of the rows.
    const struct {
        const char* settings;
        uint32_t faceVelocity, flags;
    } cases[] = {{"", 0, 0}, {" streak", 1, 0}, {" local", 0, 4}, {" streak local", 1, 4}};
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        ASSERT_TRUE(model::ParseModelText(head + "emitter a omni m rate 5" + c.settings + "\n", forests, error))
            << c.settings << ": " << error;
        const model::Emitter& e = forests[0].second.trees[0].emitters[0];
        EXPECT_EQ(e.faceVelocity, c.faceVelocity) << c.settings;
        EXPECT_EQ(e.flags, c.flags) << c.settings;
    }
}

// A texture marked as an environment map: its material's primitives sample
// it without texture coordinates and carry one normal per vertex, each
// pointing out of the closed box round it; a plain texture's untextured
// primitive neither samples nor carries normals.
TEST(ModelTextTest, AnEnvironmentTextureGivesItsPrimitivesOutwardNormals)
{
    // The eight corners are centred on the origin. The long strip runs round the four sides and
    // the two short ones close the ends at z -0.9 and 0.9, twelve triangles in all. Every strip
    // winds clockwise seen from outside; reversing one would turn its faces inward.
    const std::string text = "forest f\ntexture env RGB565 8 8 255 255 255 255 wrap clamp cubemap\n"
                             "texture plain RGB565 8 8 255 255 255 255\n"
                             "material gloss texture env colour 230 90 20 255\nmaterial matt texture plain\n"
                             "tree t\nmesh t\nprimitive gloss\n"
                             "vertex -0.5 -0.15 -0.9\nvertex 0.5 -0.15 -0.9\nvertex -0.5 0.15 -0.9\n"
                             "vertex 0.5 0.15 -0.9\nvertex -0.5 -0.15 0.9\nvertex 0.5 -0.15 0.9\n"
                             "vertex -0.5 0.15 0.9\nvertex 0.5 0.15 0.9\n"
                             "strip 0 4 1 5 3 7 2 6 0 4\nstrip 0 1 2 3\nstrip 5 4 7 6\n"
                             "primitive matt\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nstrip 0 1 2\n";
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    ASSERT_TRUE(model::ParseModelText(text, forests, error)) << error;
    const model::Forest& forest = forests[0].second;
    EXPECT_TRUE(forest.resources[0].cubemap);
    EXPECT_EQ(forest.resources[0].wrapS, uint32_t{GX_CLAMP});
    EXPECT_FALSE(forest.resources[1].cubemap);

    const model::Primitive& gloss = forest.trees[0].meshes[0].primitives[0];
    ASSERT_EQ(gloss.attributes.size(), 2u);
    EXPECT_EQ(gloss.attributes[1].usage, 6u) << "normals follow the positions";
    EXPECT_EQ(gloss.passes[0].texMap, 0u) << "the pass samples the environment";
    // Reads the i-th big-endian float of a raw attribute array, so i = 4 takes bytes 16 to 19.
    // Putting the word together byte by byte gives the same result on any host.
    const auto floatAt = [](const std::vector<uint8_t>& a, size_t i) {
        const uint32_t word = uint32_t{a[4 * i]} << 24 | uint32_t{a[4 * i + 1]} << 16 | uint32_t{a[4 * i + 2]} << 8 |
                              a[4 * i + 3];
        return std::bit_cast<float>(word);
    };
    for (const auto& strip : gloss.strips)
        for (const auto& vertex : strip) {
            ASSERT_EQ(vertex.size(), 2u);
            EXPECT_EQ(vertex[1], vertex[0]) << "a vertex's normal has its position's index";
        }
    for (size_t v = 0; v < 8; ++v) {
        float along = 0.0f, length = 0.0f;
        for (size_t i = 0; i < 3; ++i) {
            const float n = floatAt(gloss.attributes[1].array, 3 * v + i);
            // The dot product with the corner's position. It works as a test for "outward" only
            // because the box is centred on the origin; moving the box would mean subtracting its
            // centre first.
            along += n * floatAt(gloss.attributes[0].array, 3 * v + i);
            length += n * n;
        }
        // length holds the squared length, which is 1 exactly when the length is 1, so no square
        // root is needed.
        EXPECT_NEAR(length, 1.0f, 1e-5f) << v;
        EXPECT_GT(along, 0.0f) << "vertex " << v << " points out of the box";
    }

    const model::Primitive& matt = forest.trees[0].meshes[0].primitives[1];
    EXPECT_EQ(matt.attributes.size(), 1u);
    // The material does name a texture, but the vertices have no coordinates to sample it with, so
    // the pass is left with 0xFF, no map.
    EXPECT_EQ(matt.passes[0].texMap, 0xFFu);

    forests.clear();
    EXPECT_FALSE(model::ParseModelText("forest f\ntexture env RGB565 8 8 255 255 255 255 shiny\n", forests, error));
}

// A lit material: its primitives carry normals and the lighting flag, and
// a last stage multiplies what the stages before made by the light group's
// diffuse lighting map, four times over (the map holds a quarter of the
// light), through the generator and map after the material's textures.
TEST(ModelTextTest, ALitMaterialLightsItsPrimitivesThroughTheLightingMap)
{
    const std::string text = "forest f\ntexture plain RGB565 8 8 255 255 255 255\n"
                             "material matt colour 200 100 50 255 lit\nmaterial painted texture plain lit\n"
                             "material flat colour 200 100 50 255\n"
                             "tree t\nmesh t\nprimitive matt\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nstrip 0 1 2\n"
                             "primitive painted\nvertex 0 0 0 0 0\nvertex 1 0 0 1 0\nvertex 0 1 0 0 1\nstrip 0 1 2\n"
                             "primitive flat\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nstrip 0 1 2\n";
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    ASSERT_TRUE(model::ParseModelText(text, forests, error)) << error;
    const auto& primitives = forests[0].second.trees[0].meshes[0].primitives;
    constexpr uint32_t kDiffuseMap = 0x8000;
    // The index doubles as the number of textures in the material: matt has none and painted has
    // one. The lighting pass therefore expects map and generator 0 for the first and 1 for the
    // second.
    for (size_t i : {0u, 1u}) {
        const model::Primitive& p = primitives[i];
        SCOPED_TRACE(i);
        EXPECT_NE(p.flags & kDiffuseMap, 0u);
        // At least two, not exactly two, because painted has texture coordinates besides its
        // positions and normals.
        ASSERT_GE(p.attributes.size(), 2u);
        EXPECT_EQ(p.attributes[1].usage, 6u) << "normals follow the positions";
        ASSERT_EQ(p.passes.size(), 2u);
        const model::Pass& light = p.passes[1];
        EXPECT_EQ(light.texMap, i) << "the map after the textures";
        EXPECT_EQ(light.uvSet, i) << "the generator after the textures'";
        EXPECT_EQ(light.materialTexture, 0xFFu);
        // A GX stage computes d + (1 - c) * a + c * b, so the previous colour as b and the map as
        // c give their product. With the scale of 4, a map value of 0.25 leaves the colour at full
        // brightness.
        EXPECT_EQ(light.colour[1], uint8_t{GX_CC_CPREV});
        EXPECT_EQ(light.colour[2], uint8_t{GX_CC_TEXC});
        EXPECT_EQ(light.colour[6], uint8_t{GX_CS_SCALE_4});
        // The alpha is passed on through the d input, so lighting does not change how transparent
        // the surface is.
        EXPECT_EQ(light.alpha[3], uint8_t{GX_CA_APREV});
    }
    EXPECT_EQ(primitives[2].flags & kDiffuseMap, 0u);
    EXPECT_EQ(primitives[2].passes.size(), 1u);
    EXPECT_EQ(primitives[2].attributes.size(), 1u) << "an unlit plain primitive has no normals";
}

// Levels of detail and camera-facing branches, as the game reads them once
// linked: a lod's levels with their distances, each drawing a subtree below
// it or a mesh of its own; the facing modes in the branch flags. Their
// mistakes are refused with their line.
TEST_F(ForestLibraryTest, LevelsOfDetailAndCameraFacingBranches)
{
    const std::string head = "forest f\nmaterial m\ntree a facing camera\nbranch body a at 0 1 0 lod\n"
                             "branch near body\nbranch far body\nbranch glow near facing y\n"
                             "level body 20 near\nlevel body 40 far\nlevel body 80\n"
                             "mesh body\nprimitive m\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nstrip 0 1 2\n";
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    ASSERT_TRUE(model::ParseModelText(head, forests, error)) << error;
    const model::ModelFile file = model::BuildModelFile(forests);
    GameBuffer vif(file.vif);
    GameBuffer vig(file.vig);
    const KViffFileHandle handle{reinterpret_cast<ChunkHeader*>(vif.Data()), static_cast<int32_t>(vif.Size()),
                                 vig.Data(), vig.Size()};
    ASSERT_TRUE(m_loader.LinkFile(handle, "levels.vif"));
    KoRenderTree* tree = nullptr;
    ASSERT_NE(g_forestManager.FindForestAndTree(Hash("f"), Hash("a"), &tree), nullptr);
    const KoBranch* body = tree->GetBranch(tree->GetBranchIndex(Hash("body")));
    // Must be an ASSERT: the cast to KoLodBranch below is valid only for a branch of that kind.
    ASSERT_TRUE(body->IsLod());
    EXPECT_EQ(body->m_uChild, kNoBranch) << "reached through its levels only";
    const auto* lod = static_cast<const KoLodBranch*>(body);
    ASSERT_EQ(lod->m_uNumThresholds, 3u);
    const KoLodThreshold* levels = lod->m_pThresholds.get();
    EXPECT_EQ(levels[0].m_fThresholdDistance, 20.0f);
    EXPECT_EQ(levels[1].m_fThresholdDistance, 40.0f);
    EXPECT_EQ(levels[2].m_fThresholdDistance, 80.0f);
    EXPECT_EQ(levels[0].m_uChildBranch, tree->GetBranchIndex(Hash("near")));
    EXPECT_EQ(levels[1].m_uChildBranch, tree->GetBranchIndex(Hash("far")));
    EXPECT_EQ(levels[2].m_uChildBranch, kNoBranch);
    EXPECT_EQ(levels[0].m_pMesh.get(), nullptr);
    EXPECT_NE(levels[2].m_pMesh.get(), nullptr) << "the mesh after the third level";
    // The modes are compared under the mask, since the same word holds other flags. "facing
    // camera" gives 1 and "facing y" gives 3; near, which asks for nothing, stays at 0 even though
    // its child glow faces.
    EXPECT_EQ(tree->GetBranch(0)->m_uBranchFlags & KoBranch::kFacingMask, 1u);
    EXPECT_EQ(tree->GetBranch(tree->GetBranchIndex(Hash("glow")))->m_uBranchFlags & KoBranch::kFacingMask, 3u);
    EXPECT_EQ(tree->GetBranch(tree->GetBranchIndex(Hash("near")))->m_uBranchFlags & KoBranch::kFacingMask, 0u);
    m_loader.UnlinkFile(handle);

    const char* const bad[] = {"level a 10",        "level body 90 glow", "level body 80",    "level body 90 near",
                               "level body 0",      "branch x a facing z", "branch x a lod 1", "mesh body",
                               "branch spare body", "branch l a lod"};
    for (const char* line : bad) {
        forests.clear();
        EXPECT_FALSE(model::ParseModelText(head + line + "\n", forests, error)) << line;
        EXPECT_EQ(error.rfind("line 17: ", 0), 0u) << line << ": " << error;
    }
}

// The sample disc's item models, from their text form.
TEST_F(ForestLibraryTest, TheItemModelsBuildAndLink)
{
    // The loop variable shares its name with the namespace. That is allowed because a name in
    // front of :: is looked up only among namespaces and types, so model::ParseModelText still
    // finds the namespace.
    for (const char* model : {"rocket", "mine"}) {
        std::ifstream in(std::string(KART_CONTENT_DIR) + "/models/" + model + ".model");
        ASSERT_TRUE(in) << model;
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        ASSERT_TRUE(model::ParseModelText(text.str(), forests, error)) << error;
        const model::ModelFile file = model::BuildModelFile(forests);
        GameBuffer vif(file.vif);
        GameBuffer vig(file.vig);
        const KViffFileHandle handle{reinterpret_cast<ChunkHeader*>(vif.Data()), static_cast<int32_t>(vif.Size()),
                                     vig.Data(), vig.Size()};
        ASSERT_TRUE(m_loader.LinkFile(handle, model));
        KoRenderTree* tree = nullptr;
        // Each content file must follow one naming rule: rocket.model holds a forest rocket_model
        // with a tree rocket. Renaming either inside the file breaks this lookup.
        EXPECT_NE(g_forestManager.FindForestAndTree(Hash((std::string(model) + "_model").c_str()), Hash(model), &tree),
                  nullptr)
            << model;
        ASSERT_NE(tree, nullptr);
        // The root counts as one, so this asks for at least one branch below it.
        EXPECT_GE(tree->m_uNumBranches, 2u);
        // Done within each round, because the buffers the linked forest lives in are destroyed at
        // the end of the loop body.
        m_loader.UnlinkFile(handle);
    }
}

} // namespace
