/*
 * Forwards array storage to the application's paired aligned allocate and free.
 */
#include "collision/world/EmCollisionSimpleStack.h"

#include "foundation/memory/AppFunctions.h"

void* EmCollisionAllocateHigh(uint32_t bytes)
{
    return AppFunctions::Aligned_AllocateHigh(32, bytes);
}

void EmCollisionFree(void* block)
{
    // Null comes from an array's first growth, or destruction before any.
    if (block != nullptr)
        AppFunctions::Aligned_Free(block);
}
