#include "audio/al0/XoAL0_GameHooks.h"

namespace {

XoGameHooks s_hooks = {};

} // namespace

void XoSetGameHooks(const XoGameHooks& hooks) { s_hooks = hooks; }

void _XoOutputMessage(const char* text)
{
    if (s_hooks.outputMessage != nullptr)
        s_hooks.outputMessage(text);
}

void _XoOutputMessageXY(int32_t column, int32_t row, const char* text)
{
    if (s_hooks.outputMessageXY != nullptr)
        s_hooks.outputMessageXY(column, row, text);
}

void* XoAllocateTemporaryMemory(uint32_t size, uint32_t alignment)
{
    return s_hooks.allocateTemporaryMemory != nullptr ? s_hooks.allocateTemporaryMemory(size, alignment) : nullptr;
}

void XoDeallocateTemporaryMemory(void* block)
{
    if (s_hooks.deallocateTemporaryMemory != nullptr)
        s_hooks.deallocateTemporaryMemory(block);
}

int32_t XoTranslateFileExternal(const char* name, int32_t* length, uint32_t* offset, char* translatedName,
                                uint32_t translatedRoom, uint32_t* handle, bool* alreadyOpen)
{
    if (s_hooks.translateFile == nullptr)
        return 1;
    return s_hooks.translateFile(name, length, offset, translatedName, translatedRoom, handle, alreadyOpen);
}

void XoOutput3DSphere(float x, float y, float z, float radius, float minDistance, float maxDistance, bool flag,
                      uint32_t colour)
{
    if (s_hooks.output3DSphere != nullptr)
        s_hooks.output3DSphere(x, y, z, radius, minDistance, maxDistance, flag, colour);
}

void XoOutput3DText(float /*x*/, float /*y*/, float /*z*/, const char* /*text*/) {}

bool XoMoteActive(int32_t remote) { return s_hooks.moteActive != nullptr && s_hooks.moteActive(remote); }

void Xo_HeapIsOutOfMemory(XoAL0_Heap* heap, bool isData)
{
    if (s_hooks.heapIsOutOfMemory != nullptr)
        s_hooks.heapIsOutOfMemory(heap, isData);
}
