/*
 * Feeds damaged animation clips to the forest fix-up and expects a refusal for the reason that
 * fits the damage. A table pairs the start of a message with a lambda that edits a well-formed
 * walker image, finding its target through offsets read from that same image. The shared harness
 * builds a fresh image per case, applies the edit, runs the fix-up and compares the bytes
 * afterwards. A last test loads the walker unedited, which ties the refusals to the edits.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CorruptionCheck.h"
#include "ForestFixtures.h"
#include "engine/forest/KoForestFixup.h"
#include "foundation/ByteOrder.h"

namespace {

// The walker's clips in the order the tree lists them.
constexpr uint32_t kOrder[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10};

// Finds a clip's block by its code: the word at 80 in the first tree locates an array of 12-byte
// entries, and an entry's first word is the block's offset. Code 6 sits at index 5 of kOrder
// because 5 is not listed, so its entry lies 60 bytes in.
uint32_t Block(const StoredForest& s, uint32_t code)
{
    const uint32_t entries = s.Word(s.Tree(0) + 80);
    for (uint32_t i = 0; i < 10; ++i)
        if (kOrder[i] == code)
            return s.Word(entries + 12 * i);
    // Callers must pass a listed code: 0 is the start of the image, not a clip, and an edit based
    // on it would hit the forest's own header.
    return 0;
}

// Gives the place of the entry rather than of the block, so that a case can overwrite the block's
// offset itself.
uint32_t Entry(const StoredForest& s, uint32_t code)
{
    const uint32_t entries = s.Word(s.Tree(0) + 80);
    for (uint32_t i = 0; i < 10; ++i)
        if (kOrder[i] == code)
            return entries + 12 * i;
    return 0;
}

// Streams of the codes without an index table start after two mask words.
uint32_t FirstStream(const StoredForest& s, uint32_t code) { return Block(s, code) + 24 + 8; }

const std::vector<Corruption>& Corruptions()
{
    // The word at 20 in a block depends on the clip: code 0 keeps its pose stride there, codes 4
    // and 8 the offset of their parameters. The pose count 0x40000001 times a stride that is a
    // multiple of four wraps to the stride itself in 32 bits, so a narrow product would look like
    // a single pose.
    static const std::vector<Corruption> cases = {
        {"six bones for seven branches", "animation bones other than the tree's branches",
         [](StoredForest& s) { s.SetWord(Block(s, 4) + 8, 6); }},
        {"three UV bones for two texture matrices", "animation UV bones past the tree's texture matrices",
         [](StoredForest& s) { s.SetWord(Block(s, 4) + 12, 3); }},
        {"four own floats for three", "animation floats past the tree's floats",
         [](StoredForest& s) { s.SetWord(Block(s, 10) + 16, 4); }},
        // Every clip's count sizes the blends' buffers, not only the
        // quantised clips' own.
        {"a cubic clip's floats past the tree's", "animation floats past the tree's floats",
         [](StoredForest& s) { s.SetWord(Block(s, 4) + 16, 0x7166217Fu); }},
        {"a stream of no frames", "animation stream without frames or keys",
         [](StoredForest& s) { StoreBE16(s.d.data() + FirstStream(s, 4), 0); }},
        {"an 8-bit stream of no keys", "animation stream without frames or keys",
         [](StoredForest& s) { s.d[FirstStream(s, 10) + 1] = 0; }},
        {"keys out of order", "animation keys out of order",
         [](StoredForest& s) { StoreBE16(s.d.data() + FirstStream(s, 4) + 6, 10); }},
        {"the last key before the stream's end", "animation keys end before their stream",
         [](StoredForest& s) { StoreBE16(s.d.data() + FirstStream(s, 6) + 8, 39); }},
        {"parameters past the image", "offset outside the image",
         [](StoredForest& s) { s.SetWord(Block(s, 4) + 20, static_cast<uint32_t>(s.d.size())); }},
        {"parameters inside the block", "records overlap", [](StoredForest& s) { s.SetWord(Block(s, 8) + 20, Block(s, 8) + 4); }},
        {"an index entry's stream", "bone index table disagrees with the streams",
         [](StoredForest& s) { s.SetWord(Block(s, 1) + 24 + 8, s.Word(Block(s, 1) + 24 + 8) + 2); }},
        {"an 8-bit clip's index entry's parameters", "bone index table disagrees with the streams",
         [](StoredForest& s) { StoreBE16(s.d.data() + Block(s, 2) + 24 + 4 * 2 + 2, 1); }},
        {"a pose stride of odd bytes", "pose stride not a whole number of words",
         [](StoredForest& s) { s.SetWord(Block(s, 0) + 20, s.Word(Block(s, 0) + 20) + 2); }},
        {"a pose stride short of its channels", "pose stride short of the animated channels",
         [](StoredForest& s) { s.SetWord(Block(s, 0) + 20, 4); }},
        {"one pose", "animation with fewer than two poses", [](StoredForest& s) { s.SetWord(Block(s, 0) + 4, 1); }},
        {"poses past the image", "poses outside the image",
         [](StoredForest& s) { s.SetWord(Block(s, 0) + 4, 0x01000000); }},
        {"more poses than frames count", "animation with more poses than frames count",
         [](StoredForest& s) { s.SetWord(Block(s, 0) + 4, 0x40000001); }},
        {"a misaligned block", "misaligned offset", [](StoredForest& s) { s.SetWord(Entry(s, 4), Block(s, 4) + 2); }},
        {"a block past the image", "animation outside the image",
         [](StoredForest& s) {
             // Rounds the size up to a multiple of four, 101 to 104 for example. The new offset is
             // then aligned, and the case meets the range check instead of the alignment check.
             s.d.resize((s.d.size() + 3) / 4 * 4);
             // The offset equals the size, so it names the first byte past the end. The harness
             // measures the image after this edit and passes on the grown size.
             s.SetWord(Entry(s, 4), static_cast<uint32_t>(s.d.size()));
         }},
    };
    return cases;
}

// One case per check of the animation blocks; each refuses the forest and
// leaves it exactly as stored.
TEST(AnimationCheck, EachCheckedFieldRefusesTheForestUntouched)
{
    ExpectEachRefusedUntouched(WalkerForest(), Corruptions());
}

TEST(AnimationCheck, TheWalkerIsAccepted)
{
    LoadedForest loaded(model::BuildForest(WalkerForest()));
    EXPECT_NE(loaded.forest, nullptr);
}

} // namespace
