// Audio banks: one block of sample memory read whole from disc, synchronously
// or in steps polled on later frames.
#include <cstdio>

#include "audio/al0/XoAL0_Error.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Refusal.h"
#include "audio/al1/XoAL1_AudioManager.h"

uint32_t XoAL1_AudioManager::LoadAudioBankFromSource(XoAL1_AudioBank* bank, const char* fileName, bool async)
{
    if (bank == nullptr)
        return 1;
    bank->m_DataBuffer = static_cast<uint8_t*>(XoAL0_Allocate(bank->m_Size, 1, XoAllocationPool_B, 32));
    if (bank->m_DataBuffer == nullptr)
        return XoAL0_Error_SRAMHeapFull;
    if (m_AudioBankFile.Open(fileName, 1, 0, async) != 0)
        return 1;
    m_AudioBankLoadState = XoAL1_AudioManager_AudioBankLoadState_Opening;
    if (async)
        return StepAudioBankLoad(bank, true);
    while (m_AudioBankLoadState != XoAL1_AudioManager_AudioBankLoadState_Finished)
        if (StepAudioBankLoad(bank, false) != 0)
            return 1;
    return 0;
}

uint32_t XoAL1_AudioManager::IsAsyncLoadAudioBankFromSourceComplete(XoAL1_AudioBank* bank, bool& done, bool async)
{
    const uint32_t result = StepAudioBankLoad(bank, async);
    done = m_AudioBankLoadState == XoAL1_AudioManager_AudioBankLoadState_Finished;
    return result;
}

// One step of the load; 1 when the read failed or came up short (the file is
// closed and the load finished; the bank's memory stays).
uint32_t XoAL1_AudioManager::StepAudioBankLoad(XoAL1_AudioBank* bank, bool async)
{
    const auto fail = [this] {
        m_AudioBankFile.Close();
        m_AudioBankLoadState = XoAL1_AudioManager_AudioBankLoadState_Finished;
        return 1u;
    };
    if (async && m_AudioBankLoadState != XoAL1_AudioManager_AudioBankLoadState_Finished &&
        m_AudioBankFile.IsAsyncBusy())
        return 0;
    XoAL0_File2_AsyncResultType type = XoAL0_File2_AsyncResultType_None;
    uint32_t result = 0;
    switch (m_AudioBankLoadState) {
    case XoAL1_AudioManager_AudioBankLoadState_Opening: {
        m_AudioBankFile.GetLastAsyncResult(type, result);
        if (async && type == XoAL0_File2_AsyncResultType_Error)
            return fail();
        uint32_t read = 0;
        if (m_AudioBankFile.Read_Data(bank->m_DataBuffer, bank->m_Size, read, async) != 0)
            return fail();
        m_AudioBankReadLength = static_cast<int32_t>(read);
        m_AudioBankLoadState = XoAL1_AudioManager_AudioBankLoadState_Loading;
        return 0;
    }
    case XoAL1_AudioManager_AudioBankLoadState_Loading: {
        m_AudioBankFile.GetLastAsyncResult(type, result);
        const uint32_t got = async ? (type == XoAL0_File2_AsyncResultType_ReadLength ? result : 0u)
                                   : static_cast<uint32_t>(m_AudioBankReadLength);
        m_AudioBankFile.Close();
        m_AudioBankLoadState = XoAL1_AudioManager_AudioBankLoadState_Finished;
        if (got == 0 || got > bank->m_Size)
            return 1;
        if (got < bank->m_Size) {
            // A bank cut short keeps what it holds: the samples wholly inside
            // the part read still play, each past the cut is refused.
            char why[96];
            std::snprintf(why, sizeof why, "cut short: %u of its %u bytes", got, bank->m_Size);
            SaySoundRefused(bank->m_SourceFileName, nullptr, why);
            bank->m_Size = got;
        }
        return 0;
    }
    default:
        return 0;
    }
}
