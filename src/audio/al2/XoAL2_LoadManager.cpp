/*
 * Steps the load of one sound description as a state machine. Load opens the file and unlocks the
 * heap; each Update checks for an abort first and then runs states until one has to wait. The text
 * buffer is filled by the read that OpenedXML starts, checked by ReadXML and freed by ParseXML,
 * which also picks the bank for the states after it. The fix-up states then walk the manager's
 * channel data by index and hold its lock from one update to the next. Finish is the common way
 * out, because the heap must be locked again however the load ends.
 */
#include "audio/al2/XoAL2_LoadManager.h"

#include <cstdio>

#include "audio/al0/XoAL0_Error.h"
#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al0/XoAL0_Refusal.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al2/XoAL2_LoaderSlim.h"

uint32_t XoAL2_LoadManager::Load(const char* name, bool async)
{
    m_LoadAsync = async;
    if (m_State != XoAL2_LoadManager_State_Finished || m_AudioManager == nullptr)
        return 1;
    m_State = XoAL2_LoadManager_State_OpeningXML;
    // Cut to 63 characters when the name is longer. Open below still gets the whole name; this
    // copy serves only the messages.
    std::snprintf(m_FileName, sizeof(m_FileName), "%s", name != nullptr ? name : "");
    m_XMLFileDataTemp = nullptr;
    m_xmlLength = 0;
    // Everything the file makes goes into the current heap.
    m_AudioManager->UnlockCurrentHeap();
    if (m_XMLFile.Open(name, 0, 0, m_LoadAsync) != 0) {
        XoOutput("VTAudio - Failed to load %s\n", name);
        SayStartupSoundRefused(m_FileName, "not on the disc");
        return Finish(1);
    }
    XoOutput("XoA: Loading %s\n", name);
    return 0;
}

// Hands its argument back, so that a state can end the load and return its code in one statement.
uint32_t XoAL2_LoadManager::Finish(uint32_t result)
{
    m_AudioManager->LockCurrentHeap();
    m_State = XoAL2_LoadManager_State_Finished;
    return result;
}

void XoAL2_LoadManager::FreeBuffer()
{
    XoDeallocateTemporaryMemory(m_XMLFileDataTemp);
    // Cleared because Abort takes a pointer that is not null as a buffer still to be freed.
    m_XMLFileDataTemp = nullptr;
}

// Gives true whenever the manager's abort flag is set, even with no load running, and Update then
// does nothing more. A running load gives back what its state holds: the open file, the buffer and
// the channel data lock.
bool XoAL2_LoadManager::Abort()
{
    if (!m_AudioManager->IsAsyncAbort())
        return false;
    if (m_State == XoAL2_LoadManager_State_Finished)
        return true;
    XoOutput("XoA: XoAL2_LoadManager::Update() - Aborting\n");
    if (m_XMLFile.IsOpen()) {
        XoOutput("XoA: XoAL2_LoadManager::Update() - Closing XML file\n");
        m_XMLFile.Close();
    }
    if (m_XMLFileDataTemp != nullptr) {
        XoOutput("XoA: XoAL2_LoadManager::Update() - Freeing temp memory\n");
        FreeBuffer();
    }
    // The lock is held in states 6 to 8 only. ChannelDataFixup, 5, takes it on its way to 6, so an
    // abort that finds the load in 5 has nothing to leave. The range test needs these three states
    // to stay next to each other in the enum.
    if (m_State >= XoAL2_LoadManager_State_ChannelDataFixupLoop &&
        m_State <= XoAL2_LoadManager_State_ChannelDataFixupDone) {
        XoOutput("XoA: XoAL2_LoadManager::Update() - Leaving CS\n");
        m_AudioManager->LeaveCriticalSection(XoAL1_AudioManager::CS_ChannelDataItemsList);
    }
    // An abort is not reported as a failure: the result is 0, as for a load that ran to its end.
    Finish(0);
    return true;
}

uint32_t XoAL2_LoadManager::Update()
{
    if (m_AudioManager == nullptr)
        return m_State == XoAL2_LoadManager_State_Finished ? 0 : 1;
    if (Abort())
        return 0;
    // A state either moves on (the next runs at once), or waits for the
    // disc (0; a state that starts a read waits for it), or ends the load.
    for (;;) {
        uint32_t result = 0;
        // Kept so that the end of the loop can tell a state that moved on from one that is still
        // waiting.
        const XoAL2_LoadManager_State before = m_State;
        switch (m_State) {
        case XoAL2_LoadManager_State_OpeningXML:
            // Leaves the loop even when the state has moved on, since the read has only just been
            // started.
            return OpenedXML();
        case XoAL2_LoadManager_State_FinishLoadingXML:
            result = ReadXML();
            break;
        case XoAL2_LoadManager_State_ParsingXML:
            result = ParseXML();
            break;
        case XoAL2_LoadManager_State_LoadingAudioBank:
            result = LoadAudioBank();
            // A bank load has just been started, so its completion is first asked for at the next
            // update. With no bank to load the state is ChannelDataFixup instead and the loop goes
            // on at once.
            if (m_State == XoAL2_LoadManager_State_FinishLoadingAudioBank)
                return 0;
            break;
        case XoAL2_LoadManager_State_FinishLoadingAudioBank: {
            bool done = false;
            result = m_AudioManager->IsAsyncLoadAudioBankFromSourceComplete(m_pAudioBank, done, m_LoadAsync);
            // The error goes to the caller of Update, but the load is not over: the state is now
            // ChannelDataFixup, and the next update carries on from there.
            if (result != 0)
                return FailAudioBank(result);
            if (done)
                m_State = XoAL2_LoadManager_State_ChannelDataFixup;
            break;
        }
        case XoAL2_LoadManager_State_ChannelDataFixup:
            // Entered once here and left in ChannelDataFixupDone or in Abort. Between the two,
            // updates can return with the lock still held.
            m_AudioManager->WaitEnterCriticalSection(XoAL1_AudioManager::CS_ChannelDataItemsList);
            m_ChannelDataIndex = 0;
            m_State = XoAL2_LoadManager_State_ChannelDataFixupLoop;
            break;
        case XoAL2_LoadManager_State_ChannelDataFixupLoop:
            NextChannelData();
            if (m_State == XoAL2_LoadManager_State_ChannelDataFixupLoad)
                return 0;
            break;
        case XoAL2_LoadManager_State_ChannelDataFixupLoad:
            result = LoadingChannelData();
            break;
        case XoAL2_LoadManager_State_ChannelDataFixupDone:
            m_AudioManager->LeaveCriticalSection(XoAL1_AudioManager::CS_ChannelDataItemsList);
            return Finish(0);
        case XoAL2_LoadManager_State_Finished:
            return 0;
        }
        // An unchanged state with result 0 means that the disc is not ready; the same state is
        // tried again at the next update.
        if (result != 0 || m_State == before)
            return result;
    }
}

uint32_t XoAL2_LoadManager::OpenedXML()
{
    if (m_LoadAsync && m_XMLFile.IsAsyncBusy())
        return 0;
    int32_t length = 0;
    if (!m_XMLFile.IsOpen() || m_XMLFile.GetLength(length) != 0 || length <= 0) {
        SayStartupSoundRefused(m_FileName, m_XMLFile.IsOpen() ? "empty" : "not on the disc");
        m_XMLFile.Close();
        return Finish(1);
    }
    const uint32_t unit = XoAL0_File2::GetReadLengthByteAlignment(true);
    // Rounds the length up to whole read units: with a unit of 2048, a file of 5000 bytes gives
    // (5000 + 2047) / 2048 = 3 units, or 6144 bytes. The sum is done in 64 bits so that it cannot
    // wrap for a length near the 32-bit limit.
    const uint64_t rounded = (uint64_t{static_cast<uint32_t>(length)} + unit - 1) / unit * unit;
    // The rounded length has to fit the signed 32-bit m_xmlLength.
    if (rounded > 0x7FFFFFFFu) {
        m_XMLFile.Close();
        return Finish(1);
    }
    m_xmlLength = static_cast<int32_t>(rounded);
    m_XMLFileDataTemp = static_cast<uint8_t*>(XoAllocateTemporaryMemory(
        static_cast<uint32_t>(rounded), XoAL0_File2::GetReadBufferByteAlignment(true)));
    uint32_t bytesRead = 0;
    if (m_XMLFileDataTemp == nullptr ||
        m_XMLFile.Read_Data(m_XMLFileDataTemp, static_cast<uint32_t>(rounded), bytesRead, m_LoadAsync) != 0) {
        m_XMLFile.Close();
        FreeBuffer();
        return Finish(1);
    }
    m_State = XoAL2_LoadManager_State_FinishLoadingXML;
    return 0;
}

uint32_t XoAL2_LoadManager::ReadXML()
{
    if (m_LoadAsync && m_XMLFile.IsAsyncBusy())
        return 0;
    XoAL0_File2_AsyncResultType type = XoAL0_File2_AsyncResultType_None;
    uint32_t count = 0;
    // The result and the length are both asked for before the file is closed.
    m_XMLFile.GetLastAsyncResult(type, count);
    int32_t length = 0;
    m_XMLFile.GetLength(length);
    m_XMLFile.Close();
    // A read of whole units may report either the rounded count or the file's own length. For the
    // 5000-byte file both 6144 and 5000 are accepted; another count means that the read fell
    // short.
    if (type != XoAL0_File2_AsyncResultType_ReadLength ||
        (count != static_cast<uint32_t>(m_xmlLength) && count != static_cast<uint32_t>(length))) {
        FreeBuffer();
        XoOutput("XoA: ERROR: LoadManager::Update() XoAL2_LoadManager_State_FinishLoadingXML - Async result type did "
                 "not match or result value did not equal filelength! \n");
        SayStartupSoundRefused(m_FileName, "could not be read whole");
        return Finish(1);
    }
    // From here on the true length counts, so that the parser is not given the padding after the
    // text.
    m_xmlLength = length;
    m_State = XoAL2_LoadManager_State_ParsingXML;
    return 0;
}

uint32_t XoAL2_LoadManager::ParseXML()
{
    uint32_t result = 0;
    {
        // The reader lives in a block of its own so that it is gone before the buffer it reads
        // from is freed.
        XoAL2_LoaderSlim reader(m_AudioManager, m_SpotManager, m_EngineSimConfig);
        result = reader.ParseData(reinterpret_cast<const char*>(m_XMLFileDataTemp), static_cast<uint32_t>(m_xmlLength));
        if (result != 0) {
            XoOutput("XoA: %s does not parse: no XML declaration, or an encoding of none\n", m_FileName);
            SayStartupSoundRefused(m_FileName, "does not parse: no XML declaration, or an encoding of none");
        } else if (reader.StoppedEarly()) {
            XoOutput("XoA: %s stops early at line %u (an unclosed tag or element, or nesting too deep): the rest is "
                     "not read\n",
                     m_FileName, reader.StoppedAtLine());
            SayStartupSoundStoppedEarly(m_FileName, reader.StoppedAtLine());
        } else if (const char* missing = reader.MissingName()) {
            XoOutput("XoA: %s %s\n", m_FileName, missing);
            SaySoundDescriptionFault(m_FileName, missing);
        }
    }
    FreeBuffer();
    // Only a failed parse ends the load. After an early stop or a missing name the result is still
    // 0, and what was read goes on to be loaded.
    if (result != 0)
        return Finish(result);
    XoOutput("XoA: Audio Manager: Post XML Load - Update Size:%i\n", m_AudioManager->GetNumUpdateItems());
    // Both are left over from the load before; a stale error flag would make the fix-up remove
    // samples.
    m_pAudioBank = nullptr;
    m_bAudioBankError = false;
    m_AudioManager->WaitEnterCriticalSection(XoAL1_AudioManager::CS_AddAudioBank);
    for (int32_t i = 0; XoAL1_AudioBank* bank = m_AudioManager->GetAudioBankAt(i); ++i) {
        if (bank->m_DataBuffer == nullptr) {
            m_pAudioBank = bank;
            break;
        }
    }
    m_AudioManager->LeaveCriticalSection(XoAL1_AudioManager::CS_AddAudioBank);
    m_State = XoAL2_LoadManager_State_LoadingAudioBank;
    return 0;
}

uint32_t XoAL2_LoadManager::LoadAudioBank()
{
    if (m_pAudioBank == nullptr) {
        m_State = XoAL2_LoadManager_State_ChannelDataFixup;
        return 0;
    }
    const uint32_t result =
        m_AudioManager->LoadAudioBankFromSource(m_pAudioBank, m_pAudioBank->m_SourceFileName, m_LoadAsync);
    if (result != 0)
        return FailAudioBank(result);
    m_State = XoAL2_LoadManager_State_FinishLoadingAudioBank;
    return 0;
}

// The bank goes, and with it every sample still waiting for it.
uint32_t XoAL2_LoadManager::FailAudioBank(uint32_t error)
{
    // Said before the bank is removed, because the message uses the bank's own file name.
    SaySoundRefused(m_pAudioBank->m_SourceFileName, nullptr,
                    error == XoAL0_Error_SRAMHeapFull ? "no sample memory for it" : "it could not be read");
    m_AudioManager->RemoveAudioBank(m_pAudioBank);
    m_pAudioBank = nullptr;
    // Tells NextChannelData to remove the items not yet loaded instead of reading them.
    m_bAudioBankError = true;
    m_State = XoAL2_LoadManager_State_ChannelDataFixup;
    return error;
}

// Walks on from m_ChannelDataIndex until an item needs waiting for or the list ends. It is entered
// and left with the channel data lock held; only the removal of an item lets go of it for a
// moment.
void XoAL2_LoadManager::NextChannelData()
{
    XoAL1_AudioManager& manager = *m_AudioManager;
    while (XoAL1_ChannelData* data = manager.GetChannelDataItemAt(m_ChannelDataIndex)) {
        if (data->m_Loaded) {
            ++m_ChannelDataIndex;
            continue;
        }
        if (m_bAudioBankError) {
            // The next item moves into this place.
            manager.LeaveCriticalSection(XoAL1_AudioManager::CS_ChannelDataItemsList);
            manager.RemoveChannelDataItem(data);
            manager.WaitEnterCriticalSection(XoAL1_AudioManager::CS_ChannelDataItemsList);
            continue;
        }
        bool done = true;
        if (manager.LoadChannelDataFromSource(data, data->m_SourceFileName, m_LoadAsync, done) != 0 || done) {
            // Done at once, or never to be: either way it is not tried again.
            data->m_Loaded = true;
            ++m_ChannelDataIndex;
            continue;
        }
        // The load has started but is not complete. The index stays on this item until
        // LoadingChannelData sees it done.
        m_pChannelData = data;
        m_State = XoAL2_LoadManager_State_ChannelDataFixupLoad;
        return;
    }
    m_State = XoAL2_LoadManager_State_ChannelDataFixupDone;
}

// Makes the same call that started the load, this time to learn whether it is done. While it is
// not, the state stays as it is and Update returns; once it is, the loop goes on to the next item
// in the same update.
uint32_t XoAL2_LoadManager::LoadingChannelData()
{
    bool done = false;
    const uint32_t result =
        m_AudioManager->LoadChannelDataFromSource(m_pChannelData, m_pChannelData->m_SourceFileName, m_LoadAsync, done);
    // A sample whose read fails is refused (the manager has said so and
    // given its memory back) and skipped like one whose load never starts:
    // one bad file costs its own sound, not those declared after it.
    if (result != 0 || done) {
        m_pChannelData->m_Loaded = true;
        ++m_ChannelDataIndex;
        m_State = XoAL2_LoadManager_State_ChannelDataFixupLoop;
    }
    return 0;
}
