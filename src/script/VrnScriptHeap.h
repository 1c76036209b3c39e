#pragma once

#include <cstdint>

#include "foundation/memory/managers/Heap_BasicSingle.h"
#include "foundation/memory/managers/MemoryManager_TinyList.h"
#include "foundation/memory/VornMutex.h"

// The script VM's own memory. Every run-time allocation of the VM (stacks,
// counted strings, arrays, maps, global variables) comes from the script
// heap; the remote debugger uses a second heap of the same kind, so that
// debugging does not disturb the scripts' memory. Each heap is one fixed
// block of the main heap, made on first use, so scripts never fragment the
// game's memory and a script leak shows up as exhaustion of its block.

inline constexpr uint32_t kScriptHeapSize = 0x68000; // 416 KiB
inline constexpr uint32_t kScriptHeapAlignment = 128;

class cScriptHeap final : public Heap_BasicSingle<MemoryManager_TinyList, VornMutex> {
public:
    explicit cScriptHeap(const char* heapName) : Heap_BasicSingle(heapName, "Main") {}
    ~cScriptHeap() override = default;
    // Takes the heap's block from the main heap; stops the program when the
    // main heap cannot give it.
    void Init() override;
    // The plain allocation of the script functions. The tiny-list manager
    // keeps no debug records, so nothing is captured for them: no call stack
    // (which Alloc would walk) and no annotation.
    void* AllocUnrecorded(uint32_t size);
};

// Null until the first call that needs the heap.
extern cScriptHeap* g_pScriptHeap;
extern cScriptHeap* g_pDebuggerHeap;

// A block of `size` bytes, or null when the heap is full. `tag` names what
// the block is for; the script heap records no labels.
void* VrnScriptAlloc(uint32_t size, const char* tag);
void VrnScriptFree(void* p);

void* VrnScriptDebugAlloc(uint32_t size, const char* tag);
void VrnScriptDebugFree(void* p);
