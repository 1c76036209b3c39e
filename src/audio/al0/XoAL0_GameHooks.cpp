/*
 * Forwards the audio library's requests to functions supplied by the application. One static table
 * holds the pointers, and each forwarder that uses it tests its own entry before the call, so the
 * library can run with some or all hooks unset.
 */
#include "audio/al0/XoAL0_GameHooks.h"

namespace {

// Static and zeroed, so requests made before XoSetGameHooks find null entries and take their
// fallback.
XoGameHooks s_gameHooks = {};

} // namespace

// Copies the whole set, so the caller's struct need not outlive the call. A member left null also
// removes the hook installed before it.
void XoSetGameHooks(const XoGameHooks& hooks) { s_gameHooks = hooks; }

void _XoOutputMessage(const char* text)
{
    if (s_gameHooks.outputMessage != nullptr)
        s_gameHooks.outputMessage(text);
}

void _XoOutputMessageXY(int32_t column, int32_t row, const char* text)
{
    if (s_gameHooks.outputMessageXY != nullptr)
        s_gameHooks.outputMessageXY(column, row, text);
}

void* XoAllocateTemporaryMemory(uint32_t size, uint32_t alignment)
{
    // A missing hook looks to the caller just like an allocation that failed.
    return s_gameHooks.allocateTemporaryMemory != nullptr ? s_gameHooks.allocateTemporaryMemory(size, alignment)
                                                          : nullptr;
}

void XoDeallocateTemporaryMemory(void* block)
{
    if (s_gameHooks.deallocateTemporaryMemory != nullptr)
        s_gameHooks.deallocateTemporaryMemory(block);
}

int32_t XoTranslateFileExternal(const char* name, int32_t* length, uint32_t* offset, char* translatedName,
                                uint32_t translatedRoom, uint32_t* handle, bool* alreadyOpen)
{
    // None of the output arguments are written on this path.
    if (s_gameHooks.translateFile == nullptr)
        return 1;
    return s_gameHooks.translateFile(name, length, offset, translatedName, translatedRoom, handle, alreadyOpen);
}

void XoOutput3DSphere(float x, float y, float z, float radius, float minDistance, float maxDistance, bool flag,
                      uint32_t colour)
{
    if (s_gameHooks.output3DSphere != nullptr)
        s_gameHooks.output3DSphere(x, y, z, radius, minDistance, maxDistance, flag, colour);
}

void XoOutput3DText(float /*x*/, float /*y*/, float /*z*/, const char* /*text*/) {}

bool XoMoteActive(int32_t remote) { return s_gameHooks.moteActive != nullptr && s_gameHooks.moteActive(remote); }

void Xo_HeapIsOutOfMemory(XoAL0_Heap* heap, bool isData)
{
    if (s_gameHooks.heapIsOutOfMemory != nullptr)
        s_gameHooks.heapIsOutOfMemory(heap, isData);
}
