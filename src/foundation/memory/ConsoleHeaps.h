#pragma once

#include <cstdint>

#include "foundation/memory/managers/Heap_BasicSingle.h"
#include "foundation/memory/managers/Heap_Dual.h"
#include "foundation/memory/managers/Heap_ListSmbCombined.h"
#include "foundation/memory/managers/MemoryManager_FasterList.h"
#include "foundation/memory/managers/MemoryManager_SmallBlock.h"
#include "foundation/memory/managers/MemoryManager_TinyList.h"
#include "foundation/memory/VornMutex.h"
#include "platform/os/MEMExpHeap.h"

// The program's heaps over the two memory banks, set up on the first call of
// MainHeap (in practice the program's first allocation, before main):
//
//   main heap   cMainHeap: ordinary requests go to MEM1, then MEM2; high-end
//               requests to MEM2, then MEM1
//   MEM1 heap   cMem1Heap over the whole MEM1 bank
//   MEM2 heap   cMem2Heap over MEM2 below the debug heap
//   debug heap  cDebugHeap at the top of MEM2: debug records and annotations
//
// Each bank heap serves small requests from its size-class pools, carved
// from the low end of its bank, and the rest from a list in 32-byte granules.
// None of these heaps is ever destroyed.

// A bank heap: size classes in front of the bank's list manager.
class cBankHeap : public Heap_ListSmbCombined<MemoryManager_FasterList, MemoryManager_SmallBlock, VornMutex> {
public:
    // Bound explicitly before any use; the lazy set-up only marks it ready.
    void Init() override { m_initialised = true; }
    // Binds the heap to [start, start + size) and carves the pools from its
    // low end (annotated "Small Block Allocations").
    void Init(void* start, uint32_t size);

protected:
    // The size classes are built in `classStorage` on the first binding.
    cBankHeap(const char* heapName, const uint32_t (*rows)[3], uint32_t rowCount, void* classStorage);

private:
    const uint32_t (*m_pRows)[3]; // (block size, blocks, threshold)
    uint32_t m_rowCount;
    void* m_pClassStorage;
    MemoryManager_SmallBlockElement* m_pClasses = nullptr;
};

class cMem1Heap final : public cBankHeap {
public:
    cMem1Heap();
};

class cMem2Heap final : public cBankHeap {
public:
    cMem2Heap();
};

class cMainHeap final : public Heap_Dual<cMem1Heap, cMem2Heap> {
public:
    // Neither bank could serve: the heap browser would open here; a headless
    // run writes the heap dump instead. The allocation then yields null.
    void OutOfMemoryCallback() override;
};

class cDebugHeap final : public Heap_BasicSingle<MemoryManager_TinyList, VornMutex> {
public:
    cDebugHeap() : Heap_BasicSingle("DebugHeap", "Main") {}
    // Bound explicitly before any use; the lazy set-up only marks it ready.
    void Init() override { m_initialised = true; }
    void Bind(void* start, uint32_t size);
};

// The size-class rows of each bank, in the order requests are offered to them.
inline constexpr uint32_t kMem1SizeClasses[][3] = {
    {4, 2032, 4},   {8, 384, 8},    {16, 128, 16},  {32, 1024, 32}, {48, 1024, 32}, {64, 1280, 32},
    {80, 1024, 32}, {96, 1280, 32}, {128, 128, 32}, {192, 64, 32},  {256, 96, 32},
};
inline constexpr uint32_t kMem2SizeClasses[][3] = {
    {8, 64, 8},      {16, 32, 16},    {24, 768, 24},   {32, 1500, 32},  {64, 1500, 32},  {80, 3500, 32},
    {96, 256, 32},   {128, 64, 32},   {160, 200, 32},  {192, 128, 32},  {224, 20, 32},   {256, 2500, 32},
    {288, 200, 32},  {352, 600, 32},  {384, 128, 32},  {416, 128, 32},
};

// Where the debug heap goes in a MEM2 block of `mem2Size` bytes: from 106 MiB
// in to the end when the block has 114 MiB or more, else the top 8 MiB.
// Blocks of less than 16 MiB (small banks chosen through the environment)
// give it their top quarter, so that the MEM2 heap keeps most of the bank.
struct DebugHeapPlace {
    uint32_t offset;
    uint32_t size;
};
DebugHeapPlace PlaceDebugHeap(uint32_t mem2Size);

// Takes both arenas whole into expanded heaps and one bank block each; does
// nothing after its first call.
void InitWiiMemory();

// The main heap; sets every heap up on the first call.
Heap* MainHeap();

// Bank bounds as taken (rounded to 32 bytes), then each bank block's start
// and size (the sizes first hold the arena sizes).
extern void* g_WiiInitMem1Lo;
extern void* g_WiiInitMem1Hi;
extern uint32_t g_WiiMem1Size;
extern uint8_t* g_u8pMem1Start;
extern void* g_WiiInitMem2Lo;
extern void* g_WiiInitMem2Hi;
extern uint32_t g_WiiMem2Size;
extern uint8_t* g_u8pMem2Start;
extern MEMAllocator MemAllocator1;
extern MEMAllocator MemAllocator2;

// Null until the set-up is done.
extern cMainHeap* g_pMainHeapWii;
extern cDebugHeap* g_pDebugHeapWii;
