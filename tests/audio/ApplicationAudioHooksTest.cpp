/*
 * Checks that the audio library's hook functions, which cover text output, file access, temporary
 * memory, remotes, out-of-memory warnings and debug spheres, get their answers from a live
 * KoApplication. One test builds the application in an inner scope, calls the hooks one after
 * another and reads the results back from the captured text, static flags and the debug line
 * batch. After the scope closes, it repeats a file open and an allocation that worked before and
 * expects both to fail.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../framework/TTYCapture.h"
#include "../resources/TestDisc.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "audio/al0/XoAL0_File2.h"
#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al0/XoAL0_Output.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoImmediateDraw.h"
#include "foundation/ByteOrder.h"
#include "foundation/memory/GlobalAllocation.h"

namespace {

// The application answers what the audio library asks of the game from the
// moment it exists, and stops answering when it goes.
TEST(ApplicationAudioHooks, TheApplicationAnswersTheAudioLibrary)
{
    TestDisc disc;
    disc.Write("Audio/music.dsp", std::string(300, 'm'));
    disc.Mount();
    {
        // The braces set the application's lifetime: it is destroyed at the closing one, before
        // the last checks, while the disc stays mounted.
        KoPlatformWii platform;
        KoApplication app(platform);

        TTYCapture capture(tty::kAudio);
        XoOutput("XoA: %s %d\n", "heap", 7);
        EXPECT_EQ(capture.Take(), "XoA: heap 7\n");

        XoAL0_File2 file;
        ASSERT_EQ(file.Open("Audio/music.dsp", 1, 0, false), 0u);
        int32_t length = 0;
        file.GetLength(length);
        EXPECT_EQ(length, 300);
        // 320 is the 300-byte file rounded up to a multiple of 32; the read asks for all 320 bytes
        // but must report only the 300 that exist.
        uint8_t* buffer = static_cast<uint8_t*>(mem::memalign(32, 320));
        uint32_t bytes = 0;
        EXPECT_EQ(file.Read_Data(buffer, 320, bytes, false), 0u);
        EXPECT_EQ(bytes, 300u);
        EXPECT_EQ(buffer[299], 'm');
        mem::free(buffer);
        EXPECT_EQ(file.Open("Audio/none.dsp", 1, 0, false), 1u) << "the loader does not know it";
        EXPECT_STREQ(file.GetTranslatedName(), "");

        void* temporary = XoAllocateTemporaryMemory(1000, 64);
        ASSERT_NE(temporary, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(temporary) % 64, 0u);
        XoDeallocateTemporaryMemory(temporary);

        EXPECT_FALSE(XoMoteActive(0)) << "no remote connected";
        EXPECT_FALSE(XoMoteActive(7));

        // These flags are static, so they are cleared first to show that each call below sets its
        // own: false marks SRAM, true marks DATA.
        KoApplication::s_bAudioIsOOM_DATA = KoApplication::s_bAudioIsOOM_SRAM = false;
        KoApplication::s_bShowDebugText = false;
        Xo_HeapIsOutOfMemory(nullptr, false);
        EXPECT_FALSE(KoApplication::s_bAudioIsOOM_DATA);
        EXPECT_TRUE(KoApplication::s_bAudioIsOOM_SRAM);
        EXPECT_TRUE(KoApplication::s_bShowDebugText) << "the warning needs the debug text";
        Xo_HeapIsOutOfMemory(nullptr, true);
        EXPECT_TRUE(KoApplication::s_bAudioIsOOM_DATA);

        // A sound's sphere is drawn with the engine's debug sphere: one of
        // its radius, or its two distances, coloured by the mark.
        const uint32_t batch = g_iCurrentBatch;
        const struct {
            float radius, minDistance, maxDistance;
            bool marked;
            std::vector<std::pair<float, uint32_t>> rings; // radius and colour of each
        } cases[] = {
            {0.5f, 0.0f, 0.0f, true, {{0.5f, 0xFFFF00FFu}}},
            {0.5f, 0.0f, 0.0f, false, {{0.5f, 0xFF0000FFu}}},
            {0.5f, 10.0f, 100.0f, true, {{10.0f, 0xFFFF00FFu}, {100.0f, 0xFF7F00FFu}}},
            {0.5f, 10.0f, 100.0f, false, {{10.0f, 0xFF00FFFFu}, {100.0f, 0x00FF00FFu}}},
        };
        for (const auto& c : cases) {
            // Emptying the batch each time makes vertsUsed and the buffer offsets below count this
            // sphere alone.
            Debug_ResetBatchedPrims(batch);
            XoOutput3DSphere(1.0f, 2.0f, 3.0f, c.radius, c.minDistance, c.maxDistance, c.marked, 0x12345678u);
            const sPrimage& lines = s3dLines[batch];
            // Each segment is a line of two vertices, so a ring takes 24 and a two-distance case
            // 48.
            ASSERT_EQ(lines.vertsUsed, 24u * c.rings.size()) << "12 segments a ring";
            for (size_t ring = 0; ring < c.rings.size(); ++ring) {
                // The first vertex of each ring lies at its radius along x.
                const uint8_t* vertex = lines.pBuffer + kRawListHeaderBytes + 16 * 24 * ring;
                // Vertices are 16 bytes, x first and colour at byte 12. With the centre at x = 1,
                // the ring of radius 100 starts at 101, 384 bytes after the first ring.
                EXPECT_FLOAT_EQ(LoadBEFloat(vertex), 1.0f + c.rings[ring].first);
                EXPECT_EQ(LoadBE32(vertex + 12), c.rings[ring].second);
            }
        }
        Debug_ResetBatchedPrims(batch);
    }
    XoAL0_File2 file;
    EXPECT_EQ(file.Open("Audio/music.dsp", 1, 0, false), 1u) << "no application: no file translation";
    EXPECT_EQ(XoAllocateTemporaryMemory(64, 32), nullptr);
}

} // namespace
