#include "online/wfc/Soc.h"

#include <new>

#include "foundation/CallStack.h"
#include "online/wfc/Com.h"
#include "online/wfc/Mem.h"
#include "online/wfc/Mma.h"
#include "platform/so/SO.h"
#include "platform/so/SODatagram.h"

namespace {

constexpr int32_t kSoMemSize = 64 * 1024;
constexpr int32_t kSoMemBlocks = 64;
constexpr int32_t kFinishTries = 30;
constexpr int32_t kFinishPauseMs = 500;

struct socCtx {
    SOLibraryConfig SoLibConfig;
    int32_t SOInitRet;
    mmaArea* SoArea;
    void* SoMem;
};

socCtx* socContext = nullptr;

void* socAllocFunc(uint32_t, int32_t size)
{
    void* p = mmaAlloc(size, socContext->SoArea);
    if (!p)
        BSOD("WFC-SOCMEM: Out of memory.", 0, 0, 0, nullptr);
    return p;
}

void socFreeFunc(uint32_t, void* block, int32_t) { mmaFree(block, socContext->SoArea); }

// Answers of SOFinish that mean "not yet: try again".
bool FinishBusy(int32_t result) { return result == SO_EBUSY || result == SO_EAGAIN || result == SO_EINPROGRESS; }

} // namespace

void socInit()
{
    socContext = new (memAlloc2(sizeof(socCtx))) socCtx{};
    socContext->SoMem = memAlloc2(kSoMemSize);
    socContext->SoArea = mmaOpen(socContext->SoMem, kSoMemSize, kSoMemBlocks);
    socContext->SoLibConfig = SOLibraryConfig{socAllocFunc, socFreeFunc};
    socContext->SOInitRet = SOInit(&socContext->SoLibConfig);
}

void socExit()
{
    if (!socContext)
        return;
    // Only a library this layer started is finished: another user (the
    // script debugger's link) may have started it first and still need it.
    if (socContext->SOInitRet == 0) {
        for (int32_t tries = 0; tries < kFinishTries && FinishBusy(SOFinish()); ++tries)
            comDelay(kFinishPauseMs);
    }
    mmaClose(socContext->SoArea);
    memFree2(socContext->SoMem);
    memFree2(socContext);
    socContext = nullptr;
}

int32_t socConnectAp()
{
    const int32_t result = SOStartup();
    return result != 0 ? NETGetStartupErrorCode(result) : 0;
}

// The socket library's clean-up would close every socket of the program, the
// script debugger's too; the only socket this layer holds is the library's
// own, closed when its friends match shuts down. So nothing is closed here.
int32_t socDisconnectAp() { return 0; }
