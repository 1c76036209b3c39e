#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "../AudioTestHooks.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "foundation/memory/GlobalAllocation.h"

// Game-heap memory for audio heaps (the facade takes its pools there too),
// a fresh heap manager, and the library's messages recorded. The manager is
// emptied again before the test's heaps go.
class AudioHeapFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kArena = 4096;

    AudioHeapFixture() : m_memory(static_cast<uint8_t*>(mem::memalign(64, kArena))) { XoAL0_HeapManager::Init(8); }
    ~AudioHeapFixture() override
    {
        XoAL0_HeapManager::Init(0);
        mem::free(m_memory);
    }

    // `offset` bytes into a 64-byte-aligned block.
    uint8_t* Memory(uint32_t offset) const { return m_memory + offset; }

    AudioTestHooks m_hooks;
    uint8_t* m_memory;
};
