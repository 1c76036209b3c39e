/*
 * Owns the audio library's long-lived objects and fronts them with static calls that refuse
 * politely when an object is absent. Start-up has two halves: PrePlatformInit secures the two
 * heaps' memory, then PostPlatformInit takes the audio manager, gives it that memory and builds
 * the cues, comment manager, spots, engine configuration, channels and streamers inside it.
 * Afterwards Update runs the async manager first and then the sound objects, while blocking loads
 * drive the same steps from WaitForQueue. ForgetHeap drops pointers into a heap whose items are
 * going, and Shutdown undoes everything in dependency order. For the calls that return a status, 0
 * is success and 1 a refusal, but the queries and InstanceEvent use 0 for no.
 */
#include "audio/interface/XoAudioInterface.h"

#include <cstdio>

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_File2.h"
#include "audio/al0/XoAL0_Heap.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al0/XoAL0_Wait.h"
#include "audio/al0/XoAL0_XMLParserSlim.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Channel_Wii.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al1/XoAL1_Streamer_Wii.h"
#include "audio/al2/XoAL2_AsyncManager.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/commentary/XoAL2_CommentManager.h"
#include "audio/al2/vehicle/XoAL2_EngineSim.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/al2/XoAL2_Spot.h"
#include "audio/interface/XoTestLib.h"
#include "foundation/memory/GlobalAllocation.h"
#include "platform/host/HostStop.h"
#include "resources/WiiBackgroundRender.h"

XoTestLib* XoAudioInterface::m_pTestLib = nullptr;
XoAL1_AudioManager* XoAudioInterface::m_AudioManager = nullptr;
uint8_t* XoAudioInterface::m_DataHeap = nullptr;
uint8_t* XoAudioInterface::m_SRAMHeap = nullptr;
uint32_t XoAudioInterface::m_DataHeapSize = 0;
uint32_t XoAudioInterface::m_SRAMHeapSize = 0;
int8_t XoAudioInterface::m_NumSubHeaps = 0;
// True only for memory taken here. Shutdown frees a heap by this flag, so a heap handed in by the
// caller remains the caller's.
bool XoAudioInterface::m_bDataHeapCreated = false;
bool XoAudioInterface::m_bSRAMHeapCreated = false;
// This and m_LastMixGroup form a one-entry cache and change together: kNoEvent with a null group
// means empty.
uint32_t XoAudioInterface::m_LastMixGroupEventID = XoAudioInterface::kNoEvent;
XoAL1_Group* XoAudioInterface::m_LastMixGroup = nullptr;
XoAL2_AsyncManager* XoAudioInterface::m_AsyncManager = nullptr;
XoAL2_AudioCue* XoAudioInterface::m_SpeechCue = nullptr;
XoAL2_AudioCue* XoAudioInterface::m_MusicCue = nullptr;
XoAL2_CommentManager* XoAudioInterface::m_CommentManager = nullptr;
XoAL2_SpotManager* XoAudioInterface::m_SpotManager = nullptr;
ConfigManager* XoAudioInterface::m_EngineSimConfig = nullptr;

namespace {

// What start-up made, so that Shutdown can give it back.
XoAL1_Channel_Wii* s_channels[XoAudioInterface::kMaxChannels];
// Slots below the count are filled; Shutdown deletes just those and sets the count back to 0, so
// the pointers left behind are not used again.
uint16_t s_channelCount = 0;
XoAL1_Streamer_Wii* s_streamers[XoAudioInterface::kMaxStreamers];
uint16_t s_streamerCount = 0;

// The heap's own memory, or null when that fails (`created` says so).
uint8_t* TakeHeap(uint8_t* given, uint32_t size, bool& created)
{
    created = false;
    if (given != nullptr)
        return given;
    auto* memory = static_cast<uint8_t*>(mem::mallochigh(size));
    created = memory != nullptr;
    return memory;
}

// A state command on a cue or the comment manager; 1 without one.
template <typename T>
uint32_t Command(T* target, XoAudioInterface_Command command, bool flag)
{
    // The flag matters to Stop and Pause alone. A command outside the four cases does nothing and
    // still gives 0, because 1 is kept for a missing target.
    if (target == nullptr)
        return 1;
    switch (command) {
    case XoAudioInterface_Command_Stop:
        target->Stop(flag);
        break;
    case XoAudioInterface_Command_Start:
        target->Start();
        break;
    case XoAudioInterface_Command_Pause:
        target->Pause(flag);
        break;
    case XoAudioInterface_Command_UnPause:
        target->UnPause();
        break;
    }
    return 0;
}

// Made in the audio heap, at the object's own alignment.
template <typename T, typename... Args>
T* NewInAudioHeap(Args&&... args)
{
    // Placement goes through the library's own allocating operator new, so these objects can be
    // made only after InitHeap has run, and must be deleted before the heap memory is given back.
    return new (1, XoAllocationPool_A, alignof(T)) T(static_cast<Args&&>(args)...);
}

} // namespace

// First half of start-up, called before the audio manager exists. It only records sizes and takes
// memory; PostPlatformInit later passes these fields on to the manager.
uint32_t XoAudioInterface::PrePlatformInit(const char* filePath, uint16_t sramAlignment, uint32_t dataHeapSize,
                                           uint32_t sramHeapSize, uint8_t* dataHeap, uint8_t* sramHeap,
                                           int8_t numSubHeaps)
{
    m_pTestLib = nullptr;
    m_AudioManager = nullptr;
    g_XoAudio_SRAM_Alignment = sramAlignment;
    m_DataHeapSize = dataHeapSize;
    m_SRAMHeapSize = sramHeapSize;
    m_DataHeap = TakeHeap(dataHeap, dataHeapSize, m_bDataHeapCreated);
    if (m_DataHeap == nullptr)
        return 1;
    // If this second heap fails, the data heap taken above is still held, and Shutdown gives it
    // back by its created flag even though no manager was ever set.
    m_SRAMHeap = TakeHeap(sramHeap, sramHeapSize, m_bSRAMHeapCreated);
    if (m_SRAMHeap == nullptr)
        return 1;
    m_NumSubHeaps = numSubHeaps;
    // A root that does not fit is refused whole (with a message), not cut.
    XoAL0_File2::SetFileRoot(filePath != nullptr ? filePath : "");
    return 0;
}

// Second half of start-up; PrePlatformInit must have succeeded first. The manager becomes the
// facade's property, since Shutdown deletes it.
uint32_t XoAudioInterface::PostPlatformInit(XoAL1_AudioManager* manager, uint16_t channels, uint16_t streamers)
{
    if (manager == nullptr)
        return 1;
    m_AudioManager = manager;
    // Hooked up before the heap is filled, so the facade hears of later removals and can drop its
    // cached group and the pointers its helpers hold.
    manager->SetHeapItemsRemovedHook(ForgetHeap);
    // Has to precede the creations below, which draw on the audio heap.
    manager->InitHeap(m_DataHeap, m_DataHeapSize, m_SRAMHeap, m_SRAMHeapSize, static_cast<uint8_t>(m_NumSubHeaps));
    m_AsyncManager = NewInAudioHeap<XoAL2_AsyncManager>();
    m_SpeechCue = NewInAudioHeap<XoAL2_AudioCue>("SpeechCue_XoAudioInterface", manager, kSpeechCueEntries);
    m_MusicCue = NewInAudioHeap<XoAL2_AudioCue>("MusicCue_XoAudioInterface", manager, kMusicCueEntries);
    // Takes the speech cue it works with, so the cue is made first and Shutdown deletes it after
    // this manager.
    m_CommentManager = NewInAudioHeap<XoAL2_CommentManager>("CommentMan_XoAudioInterface", manager, kComments,
                                                            m_SpeechCue);
    m_SpotManager = NewInAudioHeap<XoAL2_SpotManager>(manager, kSpots);
    m_EngineSimConfig = NewInAudioHeap<ConfigManager>();
    // The one object tested here, because the next lines call it directly. The others may be null
    // as far as the methods below are concerned, which test for that themselves.
    if (m_AsyncManager == nullptr)
        return 1;
    m_AsyncManager->SetAudioManager(manager);
    // The spots and engines that event files describe join the facade's.
    m_AsyncManager->GetLoadManager().SetSpotManager(m_SpotManager);
    m_AsyncManager->GetLoadManager().SetEngineSimConfig(m_EngineSimConfig);
    char name[128];
    // Stops at the smaller of the two limits, so surplus requests are dropped silently. A request
    // for 3 makes channel0, channel1 and channel2.
    for (uint16_t i = 0; i < channels && i < kMaxChannels; ++i) {
        std::snprintf(name, sizeof(name), "channel%i", static_cast<int>(i));
        CreateChannel(static_cast<uint8_t>(i), name, manager);
    }
    for (uint16_t i = 0; i < streamers && i < kMaxStreamers; ++i) {
        std::snprintf(name, sizeof(name), "streamer%i", static_cast<int>(i));
        CreateStreamer(static_cast<uint8_t>(i), name, manager);
    }
    manager->Update(0);
    return 0;
}

// Gives null when the channel can't be made. Otherwise the manager learns of it and s_channels
// records it for deletion in Shutdown.
XoAL1_Channel_Wii* XoAudioInterface::CreateChannel(uint8_t /*index*/, const char* name, XoAL1_AudioManager* manager)
{
    auto* channel = NewInAudioHeap<XoAL1_Channel_Wii>(name, manager);
    if (channel == nullptr)
        return nullptr;
    manager->AddChannel(channel);
    if (s_channelCount < kMaxChannels)
        s_channels[s_channelCount++] = channel;
    return channel;
}

XoAL1_Streamer_Wii* XoAudioInterface::CreateStreamer(uint8_t index, const char* name, XoAL1_AudioManager* manager)
{
    auto* streamer = NewInAudioHeap<XoAL1_Streamer_Wii>(name, manager);
    if (streamer == nullptr)
        return nullptr;
    // Numbered before the manager receives it, so the manager never holds a streamer without its
    // index.
    streamer->SetStreamIndex(index);
    manager->AddStreamer(streamer);
    if (s_streamerCount < kMaxStreamers)
        s_streamers[s_streamerCount++] = streamer;
    return streamer;
}

// The order matters: sounds stop first, then the streamers and channels go while the manager they
// were built with still exists, then the helpers, then the manager. The heap memory comes last
// because the objects lived in it. It also copes with a start-up that failed halfway, as null
// pointers and zero counts are skipped.
void XoAudioInterface::Shutdown()
{
    if (m_AudioManager != nullptr)
        m_AudioManager->StopAllItems();
    for (uint16_t i = 0; i < s_streamerCount; ++i)
        delete s_streamers[i];
    for (uint16_t i = 0; i < s_channelCount; ++i)
        delete s_channels[i];
    s_streamerCount = s_channelCount = 0;
    delete m_CommentManager;
    delete m_MusicCue;
    delete m_SpeechCue;
    delete m_SpotManager;
    delete m_EngineSimConfig;
    delete m_AsyncManager;
    delete m_AudioManager;
    if (m_bDataHeapCreated)
        mem::free(m_DataHeap);
    if (m_bSRAMHeapCreated)
        mem::free(m_SRAMHeap);
    // With these null, later calls take their refusal branches instead of reaching deleted
    // objects, until the library is started again.
    m_AsyncManager = nullptr;
    m_SpeechCue = m_MusicCue = nullptr;
    m_CommentManager = nullptr;
    m_SpotManager = nullptr;
    m_EngineSimConfig = nullptr;
    m_AudioManager = nullptr;
    m_DataHeap = m_SRAMHeap = nullptr;
    m_DataHeapSize = m_SRAMHeapSize = 0;
    m_bDataHeapCreated = m_bSRAMHeapCreated = false;
    // A group remembered from the deleted manager must not answer a look-up made after the next
    // start.
    m_LastMixGroupEventID = kNoEvent;
    m_LastMixGroup = nullptr;
    m_pTestLib = nullptr;
    XoAL0_File2::SetFileRoot("");
    // A library started again paces its parses as the first start did.
    XoAL0_XMLParserSlim::RestartFramePacing();
}

// Called by the audio manager through the hook set in PostPlatformInit, when items are removed
// from a data heap. Whatever pointer into that heap stays behind would dangle, so a new member
// that remembers heap items needs its own line here.
void XoAudioInterface::ForgetHeap(const XoAL0_Heap& dataHeap)
{
    // Key and pointer are emptied together, so the next GetMixGroupFromEventID searches again.
    if (dataHeap.Contains(m_LastMixGroup)) {
        m_LastMixGroup = nullptr;
        m_LastMixGroupEventID = kNoEvent;
    }
    if (m_EngineSimConfig != nullptr)
        m_EngineSimConfig->ForgetHeap(dataHeap);
    if (m_SpotManager != nullptr)
        m_SpotManager->ForgetHeap(dataHeap);
    for (XoAL2_AudioCue* cue : {m_SpeechCue, m_MusicCue})
        if (cue != nullptr)
            cue->ForgetHeap(dataHeap);
    if (m_CommentManager != nullptr)
        m_CommentManager->ForgetHeap(dataHeap);
}

uint32_t XoAudioInterface::Update(uint32_t elapsedMs)
{
    if (m_AudioManager == nullptr)
        return 1;
    // An error here ends the step early: the cues, the spots and the audio manager don't advance,
    // and the caller gets the error.
    if (m_AsyncManager != nullptr)
        if (const uint32_t error = m_AsyncManager->Update(); error != 0)
            return error;
    return UpdateAfterQueue(elapsedMs);
}

// The part of a step that follows the async manager, shared by Update and WaitForQueue. Both test
// m_AudioManager beforehand, as the last line uses it unchecked.
uint32_t XoAudioInterface::UpdateAfterQueue(uint32_t elapsedMs)
{
    if (m_pTestLib != nullptr) {
        if (const XoTestLib_TestType type = m_pTestLib->GetCurrentTestType(); type != XoTestLib_TestType_NONE) {
            // May be null when the sub-state has no text. An empty string is printed then, since a
            // null for %s is undefined.
            const char* step = XoTestLib::GetSubTestText(type, m_pTestLib->GetCurrentTestSubState());
            XoOutputXY(15, 1, "%s", XoTestLib::GetTestText(type));
            XoOutputXY(15, 2, "%s", step != nullptr ? step : "");
        }
        // Runs whether or not a test is under way; only the on-screen text depends on that.
        m_pTestLib->Update(elapsedMs);
    }
    for (XoAL1_Item* item : {static_cast<XoAL1_Item*>(m_SpeechCue), static_cast<XoAL1_Item*>(m_MusicCue),
                             static_cast<XoAL1_Item*>(m_CommentManager)})
        if (item != nullptr)
            item->Update(elapsedMs);
    if (m_SpotManager != nullptr)
        m_SpotManager->Update(elapsedMs);
    // The audio manager comes last, after the cues, the comment manager and the spots have made
    // their changes for this step, and its result is the result of the whole step.
    return m_AudioManager->Update(elapsedMs);
}

// Blocks the caller until the async manager is empty, yet keeps audio running by doing the work of
// Update itself. After a stop request it returns with work possibly still queued, so a return
// doesn't prove that a load is complete.
void XoAudioInterface::WaitForQueue()
{
    WiiBackgroundRenderOp(4);
    // A stop request ends the wait: a load can wait for ever on a drive problem.
    while (!IsAsyncFinished() && !host_stop::Requested()) {
        // The async manager is surely there, since IsAsyncFinished is true without one. An error
        // skips the rest of this round, but the loop tries again. The step length equals the wait
        // below, so audio time moves roughly with real time.
        if (m_AudioManager != nullptr && m_AsyncManager->Update() == 0)
            UpdateAfterQueue(kWaitStepMs);
        XoAL0_Wait(kWaitStepMs);
    }
}

uint32_t XoAudioInterface::SetListener(const XoVector3& position, const XoVector3& velocity, const XoVector3& top,
                                       const XoVector3& front)
{
    if (m_AudioManager == nullptr)
        return 1;
    // A listening test places its sounds around a listener of its own.
    if (m_pTestLib != nullptr && m_pTestLib->GetCurrentTestType() != XoTestLib_TestType_NONE)
        return m_AudioManager->SetListener({}, {}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    return m_AudioManager->SetListener(position, velocity, top, front);
}

// Repeated calls return 0 at once. The pointer is set before the load, so the self-test is already
// being updated while its own events arrive. A refused load still gives 0.
uint32_t XoAudioInterface::Init_TestLib()
{
    if (m_pTestLib != nullptr)
        return 0;
    if (m_AudioManager == nullptr || m_AsyncManager == nullptr)
        return 1;
    m_pTestLib = XoTestLib::Create();
    if (m_pTestLib == nullptr)
        return 1;
    // Loaded with the self-test, once: a second load would describe its
    // events twice.
    if (m_AsyncManager->LoadAudioXML("testlib.xml", nullptr, nullptr) == 0)
        WaitForQueue();
    return 0;
}

uint32_t XoAudioInterface::Begin_TestLib(int32_t testType)
{
    return m_pTestLib != nullptr ? m_pTestLib->BeginTest(static_cast<XoTestLib_TestType>(testType)) : 1;
}

uint32_t XoAudioInterface::StopTest() { return m_pTestLib != nullptr ? m_pTestLib->EndCurrentTest() : 1; }

// The first three results are ignored: if the self-test could not be made, Begin_TestLib finds no
// library and returns 1. The 1 ms update puts one step between the old test's end and the new
// one's start.
uint32_t XoAudioInterface::StartTest(int32_t testType)
{
    Init_TestLib();
    StopTest();
    Update(1);
    return Begin_TestLib(testType);
}

// The callback and context are ignored, so a caller that doesn't block has to poll
// IsAsyncFinished. Here 0 means the request was accepted, not that the file has loaded.
uint32_t XoAudioInterface::LoadAudioXML(const char* fileName, int32_t blocking,
                                        void (*/*callback*/)(XoAL0_Error, void*), void* /*context*/)
{
    if (m_AudioManager == nullptr || m_AsyncManager == nullptr)
        return 1;
    if (const uint32_t refused = m_AsyncManager->LoadAudioXML(fileName, nullptr, nullptr); refused != 0)
        return refused;
    // Exactly 1 waits; any other value, 2 for instance, returns straight away.
    if (blocking == 1)
        WaitForQueue();
    return 0;
}

// Goes through the async manager, as the two calls below do, while InstanceEvent locks and unlocks
// directly on the audio manager.
uint32_t XoAudioInterface::LockGlobalHeap()
{
    return m_AudioManager != nullptr && m_AsyncManager != nullptr ? m_AsyncManager->LockGlobalHeap(nullptr, nullptr)
                                                                  : 1;
}

uint32_t XoAudioInterface::LockCurrentHeap()
{
    return m_AudioManager != nullptr && m_AsyncManager != nullptr ? m_AsyncManager->LockCurrentHeap(nullptr, nullptr)
                                                                  : 1;
}

uint32_t XoAudioInterface::UnlockCurrentHeap()
{
    return m_AudioManager != nullptr && m_AsyncManager != nullptr
               ? m_AsyncManager->UnlockCurrentHeap(nullptr, nullptr)
               : 1;
}

uint32_t XoAudioInterface::ClearGameHeap()
{
    if (m_AudioManager == nullptr || m_AsyncManager == nullptr)
        return 1;
    // Clearing the heap destroys a self-test that lives in it.
    const uint32_t heap = XoAL0_Hash_String(XoAL1_AudioManager::kDataGameHeapName);
    // Compared as integers, because ordering pointers from unrelated blocks has no guaranteed
    // meaning.
    const auto base = reinterpret_cast<uintptr_t>(XoAL0_HeapManager::GetHeapBaseAddress(heap));
    const auto test = reinterpret_cast<uintptr_t>(m_pTestLib);
    // Tests for base <= test < base + size. With base 0x1000 and size 0x400, 0x13FF is inside and
    // 0x1400 is not. Checking test >= base first keeps the unsigned subtraction from wrapping. The
    // pointer is dropped before the clear is requested, so no later update follows it.
    if (m_pTestLib != nullptr && base != 0 && test >= base && test - base < XoAL0_HeapManager::GetHeapTotalSize(heap))
        m_pTestLib = nullptr;
    return m_AsyncManager->ClearGameHeap(nullptr, nullptr);
}

// Having no async manager counts as finished, otherwise WaitForQueue would spin on nothing.
bool XoAudioInterface::IsAsyncFinished() { return m_AsyncManager == nullptr || m_AsyncManager->IsEmpty(); }

// Likewise 1 without an audio manager, so a caller waiting for streams to end is not held up.
uint32_t XoAudioInterface::HasAllStreamingFinished()
{
    return m_AudioManager == nullptr || m_AudioManager->AreAllStreamersFree() ? 1 : 0;
}

XoAL2_Noise* XoAudioInterface::GetNoiseFromEventID(uint32_t eventHash)
{
    if (m_AudioManager == nullptr || eventHash == kNoEvent)
        return nullptr;
    XoAL1_PlaybackItem* item = m_AudioManager->GetUpdateItem(eventHash);
    // AsNoise is reached only for sounders and sounder groups. Other playback items share the same
    // look-up by hash and are turned away here.
    if (item == nullptr ||
        (item->GetItemTypeHash() != Hash_XoAL2_Sounder && item->GetItemTypeHash() != Hash_XoAL2_SounderGroup))
        return nullptr;
    return item->AsNoise();
}

// Remembers the last group found, so repeated requests for one group skip the search. Asking for
// A, A, B, A searches three times when both exist.
XoAL1_Group* XoAudioInterface::GetMixGroupFromEventID(uint32_t groupHash)
{
    if (m_AudioManager == nullptr || groupHash == kNoEvent)
        return nullptr;
    if (m_LastMixGroup != nullptr && groupHash == m_LastMixGroupEventID)
        return m_LastMixGroup;
    m_LastMixGroup = m_AudioManager->GetGroup(groupHash);
    // A failed search leaves the cache empty rather than remembering the miss, so a group loaded
    // later is found on the next call.
    m_LastMixGroupEventID = m_LastMixGroup != nullptr ? groupHash : kNoEvent;
    return m_LastMixGroup;
}

uint32_t XoAudioInterface::DoesEventExist(uint32_t eventHash)
{
    return m_AudioManager != nullptr ? m_AudioManager->DoesEventExist(eventHash) : 0;
}

// Gives 0 on failure, unlike most calls here, because the result is a hash and not a status.
uint32_t XoAudioInterface::InstanceEvent(uint32_t eventHash)
{
    XoAL2_Noise* noise = GetNoiseFromEventID(eventHash);
    if (noise == nullptr)
        return 0;
    // The current heap is open just for the making of the instance and is locked again whatever
    // the outcome. Don't return between the two calls.
    m_AudioManager->UnlockCurrentHeap();
    const uint32_t instance = m_AudioManager->InstanceEvent(noise->GetHash());
    m_AudioManager->LockCurrentHeap();
    return instance;
}

// The cues and the comment manager are dealt with before the items, as they hold sounds still
// waiting for their turn.
uint32_t XoAudioInterface::StopAllEvents()
{
    for (XoAL2_AudioCue* cue : {m_SpeechCue, m_MusicCue})
        if (cue != nullptr)
            cue->ClearList(true);
    if (m_CommentManager != nullptr)
        m_CommentManager->Stop(true);
    return m_AudioManager != nullptr ? m_AudioManager->StopAllItems() : 1;
}

uint32_t XoAudioInterface::SetMusicState(XoAudioInterface_Command command, bool flag)
{
    return Command(m_MusicCue, command, flag);
}

uint32_t XoAudioInterface::SetSpeechState(XoAudioInterface_Command command, bool flag)
{
    return Command(m_SpeechCue, command, flag);
}

uint32_t XoAudioInterface::SetCommentManState(XoAudioInterface_Command command, bool flag)
{
    return Command(m_CommentManager, command, flag);
}

uint32_t XoAudioInterface::AddMusicCue(XoAL2_Noise* noise)
{
    if (m_MusicCue == nullptr)
        return 1;
    // Compared with AddSpeechCue, music goes in with the largest possible relevance and priority
    // 0, and without inhibiting ducking.
    m_MusicCue->AddEntry(noise, 0xFFFFFFFFu, 0, false, false, 0, 0, nullptr);
    return 0;
}

uint32_t XoAudioInterface::AddSpeechCue(XoAL2_Noise* noise, uint32_t relevance, uint8_t priority, bool inhibitDuck)
{
    if (m_SpeechCue == nullptr)
        return 1;
    m_SpeechCue->AddEntry(noise, relevance, priority, false, inhibitDuck, 0, 0, nullptr);
    return 0;
}

uint32_t XoAudioInterface::AddComment(XoAL2_Comment* comment)
{
    if (m_CommentManager == nullptr)
        return 1;
    m_CommentManager->AddComment(comment);
    return 0;
}

// A 0 says only that the trigger was passed on, not that the comment is known or will be heard.
uint32_t XoAudioInterface::TriggerComment(uint32_t commentHash, uint32_t relevanceMs)
{
    if (m_CommentManager == nullptr)
        return 1;
    m_CommentManager->TriggerComment(commentHash, relevanceMs);
    return 0;
}

uint32_t XoAudioInterface::ClearAllPendingComments()
{
    if (m_CommentManager == nullptr)
        return 1;
    m_CommentManager->ClearPendingTriggers();
    return 0;
}

// Returns nothing, so without an audio manager the setting is lost silently; it isn't stored for a
// later start.
void XoAudioInterface::SetMasterReverbVolume(uint32_t unit, bool wet, float volume)
{
    if (m_AudioManager != nullptr)
        m_AudioManager->SetMasterReverbVolume(unit, wet, volume);
}

uint32_t XoAudioInterface::PauseAll() { return m_AudioManager != nullptr ? m_AudioManager->PauseAll() : 1; }

uint32_t XoAudioInterface::ResumeAll() { return m_AudioManager != nullptr ? m_AudioManager->ResumeAll() : 1; }

uint32_t XoAudioInterface::ApplyGroupVolumes()
{
    if (m_AudioManager == nullptr)
        return 1;
    m_AudioManager->ApplyGroupVolumes();
    return 0;
}

uint32_t XoAudioInterface::ResetAllDucking()
{
    return m_AudioManager != nullptr ? m_AudioManager->ResetAllDucking() : 1;
}
