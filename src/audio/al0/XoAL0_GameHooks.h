#pragma once

#include <cstdint>

// What the audio library asks of the game: text output, temporary memory,
// where an audio file really lies, debug drawing, the remotes and the
// out-of-memory warning. The library sits below the application, so the
// application hands these over at start-up; an unset hook does the least
// harm: text and drawing go nowhere, temporary memory and file translation
// fail, no remote is active.

class XoAL0_Heap;

struct XoGameHooks {
    void (*outputMessage)(const char* text);
    void (*outputMessageXY)(int32_t column, int32_t row, const char* text);
    void* (*allocateTemporaryMemory)(uint32_t size, uint32_t alignment);
    void (*deallocateTemporaryMemory)(void* block);
    // Returns 1 on failure; see XoTranslateFileExternal.
    int32_t (*translateFile)(const char* name, int32_t* length, uint32_t* offset, char* translatedName,
                             uint32_t translatedRoom, uint32_t* handle, bool* alreadyOpen);
    void (*output3DSphere)(float x, float y, float z, float radius, float minDistance, float maxDistance, bool flag,
                           uint32_t colour);
    bool (*moteActive)(int32_t remote);
    void (*heapIsOutOfMemory)(XoAL0_Heap* heap, bool isData);
};

// Installs `hooks` (a value-initialised set clears them).
void XoSetGameHooks(const XoGameHooks& hooks);

// The library's calls, under the names the library uses.
void _XoOutputMessage(const char* text);
void _XoOutputMessageXY(int32_t column, int32_t row, const char* text);
void* XoAllocateTemporaryMemory(uint32_t size, uint32_t alignment);
void XoDeallocateTemporaryMemory(void* block);

// Where the audio file `name` lies: its length, its byte offset inside the
// disc file that holds it, that file's name (at most `translatedRoom`
// characters with the terminator) and, when the holding file is a container
// the game keeps open, its disc entry number and alreadyOpen true (else
// 0xFFFFFFFF and false). Returns 1 when the file is unknown, else 0.
int32_t XoTranslateFileExternal(const char* name, int32_t* length, uint32_t* offset, char* translatedName,
                                uint32_t translatedRoom, uint32_t* handle, bool* alreadyOpen);

void XoOutput3DSphere(float x, float y, float z, float radius, float minDistance, float maxDistance, bool flag,
                      uint32_t colour);
// World-position text has no receiver in this game.
void XoOutput3DText(float x, float y, float z, const char* text);
bool XoMoteActive(int32_t remote);
void Xo_HeapIsOutOfMemory(XoAL0_Heap* heap, bool isData);
