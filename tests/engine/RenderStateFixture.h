#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/camera/KoHWCamera.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/WiiRenderMode.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXRenderMode.h"
#include "platform/gx/GXState.h"

// Resets the chip the way the engine does, in a 640 × 480 mode (448
// drawable lines), with the standard vertex formats, no render target and a
// fresh hardware camera. `fifo` is 32-byte aligned.
inline void ResetRenderChip(void* fifo, uint32_t size)
{
    GXInit(fifo, size);
    GXRenderModeObj mode = GXNtsc480IntDf;
    mode.fbWidth = 640;
    mode.efbHeight = 480;
    mode.aa = 0;
    WiiRenderMode::SetWiiRenderMode(mode);
    g_hwCamera = KoHWCamera{};
    g_bKillAllFog = false;
    RVL_gMasterScissorActive = false;
    g_nEFBIsUpsideDown = -4096;
    RVL_gDisableBlendChanges = false;
    s_CurrentProjection = PROJTYPE_UNKNOWN;
    DispInitRVLHardwareState();
    Wii_SetupDefaultVertexFormats();
}

// A test on a chip just reset by the engine (ResetRenderChip).
class RenderStateTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRenderChip(m_fifo, sizeof m_fifo); }

    static const host_gx::State& Chip() { return host_gx::GetState(); }

    // Row `row` of the 3 × 4 matrix in chip matrix memory at `id`.
    static const float* MatrixRow(uint32_t id, int row) { return &Chip().matrices[id * 4 + row * 4]; }

    alignas(32) uint8_t m_fifo[64 * 1024];
};
