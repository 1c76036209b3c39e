#include <cstring>

#include "app/KoApplication.h"
#include "app/input/WiiContInfo.h"
#include "audio/al0/XoAL0_GameHooks.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/ConsoleHeaps.h"
#include "resources/loading/VornLoader.h"

bool KoApplication::s_bAudioIsOOM_DATA = false;
bool KoApplication::s_bAudioIsOOM_SRAM = false;

namespace {

void OutputMessage(const char* text) { DebugTTYPrint(tty::kAudio, "%s", text); }

void OutputMessageXY(int32_t column, int32_t row, const char* text) { KoDebugPrint(column, row, "%s", text); }

void* AllocateTemporaryMemory(uint32_t size, uint32_t alignment)
{
    return MainHeap()->CustomAlign(size, alignment, false);
}

void DeallocateTemporaryMemory(void* block) { MainHeap()->Free(block); }

// Where the loader finds the file. A file it does not know, or whose holding
// file's name does not fit the room given, is refused rather than passed on
// cut.
int32_t TranslateFile(const char* name, int32_t* length, uint32_t* offset, char* translatedName,
                      uint32_t translatedRoom, uint32_t* handle, bool* alreadyOpen)
{
    VornFileDesc request;
    if (!g_vornLoader.GetFileData(name, &request) || request.m_pOpenFilename == nullptr ||
        std::strlen(request.m_pOpenFilename) >= translatedRoom)
        return 1;
    *length = request.m_fileSize;
    *offset = request.m_fileStart;
    std::strcpy(translatedName, request.m_pOpenFilename);
    *alreadyOpen = request.m_pPakItem != nullptr;
    *handle = *alreadyOpen && request.m_fileHandle != nullptr ? static_cast<uint32_t>(request.m_fileHandle->entry)
                                                              : 0xFFFFFFFFu;
    return 0;
}

// A sound's place: one sphere of `radius`, or the spheres of its minimum and
// maximum distances; marked (yellow, orange) while it plays. The library's
// colour is not used.
void Output3DSphere(float x, float y, float z, float radius, float minDistance, float maxDistance, bool marked,
                    uint32_t /*colour*/)
{
    constexpr unsigned int kYellow = 0xFFFF00FFu, kRed = 0xFF0000FFu, kOrange = 0xFF7F00FFu;
    constexpr unsigned int kMagenta = 0xFF00FFFFu, kGreen = 0x00FF00FFu;
    if (minDistance == 0.0f && maxDistance == 0.0f) {
        Debug_DrawSphere3d(x, y, z, radius, marked ? kYellow : kRed);
        return;
    }
    Debug_DrawSphere3d(x, y, z, minDistance, marked ? kYellow : kMagenta);
    Debug_DrawSphere3d(x, y, z, maxDistance, marked ? kOrange : kGreen);
}

bool MoteActive(int32_t remote)
{
    return remote >= 0 && remote < kWiiRemoteChannels && WiiChannelPresent(WiimoteHW[remote]);
}

void HeapIsOutOfMemory(XoAL0_Heap* /*heap*/, bool isData)
{
    KoApplication::s_bShowDebugText = true;
    (isData ? KoApplication::s_bAudioIsOOM_DATA : KoApplication::s_bAudioIsOOM_SRAM) = true;
}

} // namespace

// Debug spheres join with the engine's debug primitives.
void KoApplication::InstallAudioHooks()
{
    XoGameHooks hooks = {};
    hooks.outputMessage = OutputMessage;
    hooks.outputMessageXY = OutputMessageXY;
    hooks.allocateTemporaryMemory = AllocateTemporaryMemory;
    hooks.deallocateTemporaryMemory = DeallocateTemporaryMemory;
    hooks.translateFile = TranslateFile;
    hooks.output3DSphere = Output3DSphere;
    hooks.moteActive = MoteActive;
    hooks.heapIsOutOfMemory = HeapIsOutOfMemory;
    XoSetGameHooks(hooks);
}
