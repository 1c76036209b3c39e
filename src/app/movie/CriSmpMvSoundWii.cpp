#include "app/movie/CriSmpMvSoundWii.h"

#include <cstring>
#include <new>

#include "platform/BigEndianBytes.h"
#include "platform/audio/MIX.h"
#include "platform/host/SC.h"
#include "platform/os/HostArena.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSClock.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"

namespace {

constexpr int32_t kThreadPriority = 12;
constexpr uint32_t kThreadStack = 8192;
constexpr uint32_t kRingSamples = CriSmpMvSoundWii::kRingSamples;
constexpr uint32_t kRingBytes = kRingSamples * 2;
constexpr uint32_t kMixerRate = AX_SAMPLE_RATE;

// The sound system, shared by every output: the outputs in use (written
// under the mixer's lock, read by the sound thread under the system's mutex
// and the mixer's lock), the thread and the audio-frame callback it replaced.
CriSmpMvSoundWii* s_outputs[CriSmpMvSoundWii::kMaxOutputs];
OSThread s_thread;
OSMutex s_mutex;
int32_t s_initCount = 0;
bool s_threadCreated = false;
AXFrameCallback s_previousCallback = nullptr;

// The thread's wake-up: the flags change under s_wakeMutex, taken last of
// all locks (the mixer holds its own when it wakes the thread), and are
// signalled on s_wake.
OSMutex s_wakeMutex;
OSCond s_wake;
bool s_woken = false;
bool s_keepRunning = false;

void WakeThread(bool keepRunning)
{
    OSLockMutex(&s_wakeMutex);
    s_woken = true;
    s_keepRunning = keepRunning;
    OSSignalCond(&s_wake);
    OSUnlockMutex(&s_wakeMutex);
}

// Waits for the next wake-up; false once the thread is to end.
bool WaitForWakeUp()
{
    OSLockMutex(&s_wakeMutex);
    while (!s_woken)
        OSWaitCond(&s_wake, &s_wakeMutex);
    s_woken = false;
    const bool keepRunning = s_keepRunning;
    OSUnlockMutex(&s_wakeMutex);
    return keepRunning;
}

// The mixer's lock, then an output's mutex: the order every path keeps.
class OutputLock {
public:
    explicit OutputLock(OSMutex& mutex) : m_mutex(mutex) { OSLockMutex(&m_mutex); }
    ~OutputLock() { OSUnlockMutex(&m_mutex); }
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

private:
    host_ax::MixerLock m_mixer;
    OSMutex& m_mutex;
};

// One audio frame's work: refills every output, then lets the mixer's
// channel settings reach the voices.
void RefillOutputs()
{
    OSLockMutex(&s_mutex);
    {
        host_ax::MixerLock mixer;
        for (CriSmpMvSoundWii* output : s_outputs)
            if (output != nullptr)
                output->ExecuteAudioFrame();
    }
    OSUnlockMutex(&s_mutex);
    MIXUpdateSettings();
}

void* SoundThread(void*)
{
    while (WaitForWakeUp())
        RefillOutputs();
    return nullptr;
}

// The mixer's audio-frame callback, under the mixer's lock: wakes the sound
// thread when it has an output to serve (the channels it updates are the
// outputs' own). On the virtual clock the refill runs here, before the
// next frame is mixed, as the console's sound thread, of a higher priority
// than the game's, ran as soon as the mixer resumed it: a thread woken on
// the host would refill whenever it was scheduled, and a run's sound, and
// the movie timed by it, would not repeat. (The sound thread then never
// takes the system's mutex, so taking it under the mixer's lock here
// cannot meet it the other way round.)
void AudioFrame()
{
    bool outputs = false;
    for (const CriSmpMvSoundWii* output : s_outputs)
        outputs = outputs || output != nullptr;
    if (outputs && host_clock::GetMode() == host_clock::Mode::Virtual)
        RefillOutputs();
    else if (outputs)
        WakeThread(true);
    if (s_previousCallback != nullptr)
        s_previousCallback();
}

} // namespace

bool CriSmpMvSoundWii::Initialize()
{
    if (s_initCount == 0) {
        for (CriSmpMvSoundWii*& output : s_outputs)
            output = nullptr;
        MIXInit();
        if (!OSCreateThread(&s_thread, SoundThread, nullptr, nullptr, kThreadStack, kThreadPriority, 0))
            return false;
        s_threadCreated = true;
        OSInitMutex(&s_mutex);
        OSInitMutex(&s_wakeMutex);
        OSInitCond(&s_wake);
        s_woken = false;
        s_keepRunning = true;
        OSResumeThread(&s_thread);
        s_previousCallback = AXRegisterCallback(AudioFrame);
    }
    ++s_initCount;
    return true;
}

void CriSmpMvSoundWii::Finalize()
{
    if (s_initCount == 0 || --s_initCount > 0)
        return;
    AXRegisterCallback(s_previousCallback);
    s_previousCallback = nullptr;
    if (s_threadCreated) {
        WakeThread(false);
        OSJoinThread(&s_thread, nullptr);
        s_threadCreated = false;
    }
    MIXQuit();
}

CriSmpMvSoundWii::CriSmpMvSoundWii(CriHeap heap) : m_heap(heap) { OSInitMutex(&m_mutex); }

CriSmpMvSoundWii* CriSmpMvSoundWii::Create(CriHeap heap)
{
    if (s_initCount == 0) {
        OSReport("Error: CriSmpMvSoundWii: Create function was called before Initialize().\n");
        return nullptr;
    }
    void* memory = criHeap_AllocFix(heap, sizeof(CriSmpMvSoundWii), "CriSmpMvSoundWii", 8);
    return memory != nullptr ? new (memory) CriSmpMvSoundWii(heap) : nullptr;
}

void CriSmpMvSoundWii::Destroy()
{
    DestroyOutput();
    CriHeap heap = m_heap;
    this->~CriSmpMvSoundWii();
    criHeap_Free(heap, this);
}

bool CriSmpMvSoundWii::CreateOutput(CriHeap heap, uint32_t channels, uint32_t sampleRate)
{
    // One output per object: a second would strand the first's voices.
    if (channels == 0 || channels > kMaxChannels || m_handle != kNoHandle || m_rings[0] != nullptr)
        return false;
    OSLockMutex(&s_mutex);
    host_ax::MixerLock mixer;
    int32_t handle = kNoHandle;
    for (uint32_t h = 0; h < kMaxOutputs && handle == kNoHandle; ++h)
        if (s_outputs[h] == nullptr)
            handle = static_cast<int32_t>(h);
    if (handle == kNoHandle) {
        OSReport("Error: No available CriSmpMvSound handle.\n");
        OSUnlockMutex(&s_mutex);
        return false;
    }
    m_channels = channels;
    m_readPos = m_writePos = m_queued = 0;
    m_played = m_got = 0;
    m_started = false;
    m_sampleRate = sampleRate;
    m_ringHeap = heap;
    // Two channels are the left and right of a stereo picture unless the
    // console is set to mono.
    const bool stereo = channels == 2 && SCGetSoundMode() != kSCSoundMono;
    // Input samples per mixer sample, 16.16.
    const auto ratio = static_cast<uint32_t>(uint64_t{0x10000} * sampleRate / kMixerRate);
    bool made = true;
    for (uint32_t c = 0; c < channels && made; ++c) {
        m_rings[c] = static_cast<int16_t*>(criHeap_AllocFix(heap, kRingBytes, "CriSmpMvSound: OutputBuffer", 64));
        if (m_rings[c] != nullptr)
            m_voices[c] = AXAcquireVoice(AX_PRIORITY_MAX, VoiceDropCallback, this);
        made = m_voices[c] != nullptr;
        if (!made)
            break;
        const int32_t pan = !stereo ? kMIXPanCentre : (c == 0 ? kMIXPanLeft : kMIXPanRight);
        MIXInitChannel(m_voices[c], kMIXAuxAPreFader | kMIXAuxBPreFader, 0, kMIXSilence, kMIXSilence, pan,
                       kMIXSpanFront, 0);
        AXSetVoiceSrcType(m_voices[c], AX_SRC_TYPE_LINEAR);
        const AXPBSRC src = {static_cast<uint16_t>(ratio >> 16), static_cast<uint16_t>(ratio), 0};
        AXSetVoiceSrc(m_voices[c], &src);
        const uint32_t start = ToArenaAddress(m_rings[c]) / 2;
        const AXPBADDR addr = {1, AX_PB_FORMAT_PCM16, start, start + kRingSamples - 1, start};
        AXSetVoiceAddr(m_voices[c], &addr);
    }
    if (!made) {
        ReleaseVoices();
        ReleaseRings();
    } else {
        m_voicesUsable = true;
        m_voiceDropped = false;
        m_handle = handle;
        s_outputs[handle] = this;
    }
    OSUnlockMutex(&s_mutex);
    return made;
}

void CriSmpMvSoundWii::DestroyOutput()
{
    Stop();
    OSLockMutex(&s_mutex);
    {
        OutputLock lock(m_mutex);
        if (m_handle != kNoHandle)
            s_outputs[m_handle] = nullptr;
        m_handle = kNoHandle;
        m_voicesUsable = false;
        ReleaseVoices();
    }
    OSUnlockMutex(&s_mutex);
    // Neither the sound thread nor a voice reaches the rings any more.
    ReleaseRings();
}

void CriSmpMvSoundWii::ReleaseVoices()
{
    for (AXVPB*& voice : m_voices) {
        if (voice == nullptr)
            continue;
        AXSetVoiceState(voice, AX_PB_STATE_STOP);
        MIXReleaseChannel(voice);
        AXFreeVoice(voice);
        voice = nullptr;
    }
}

void CriSmpMvSoundWii::ReleaseRings()
{
    for (int16_t*& ring : m_rings) {
        criHeap_Free(m_ringHeap, ring);
        ring = nullptr;
    }
}

void CriSmpMvSoundWii::SetVoicesState(uint16_t state)
{
    for (AXVPB* voice : m_voices)
        if (voice != nullptr)
            AXSetVoiceState(voice, state);
}

void CriSmpMvSoundWii::SetCallbackGetSint16PcmData(CriMvSint16PcmCallback function, void* object)
{
    OutputLock lock(m_mutex);
    m_function = function;
    m_object = object;
}

void CriSmpMvSoundWii::Start()
{
    OutputLock lock(m_mutex);
    m_status = STATUS_BUSY;
    m_paused = false;
    m_played = 0;
    m_got = 0;
}

void CriSmpMvSoundWii::Stop()
{
    OutputLock lock(m_mutex);
    m_status = STATUS_FREE;
    m_function = nullptr;
    m_object = nullptr;
    m_started = false;
    SetVoicesState(AX_PB_STATE_STOP);
    m_got = 0;
}

CriMvSoundInterface::Status CriSmpMvSoundWii::GetStatus()
{
    OutputLock lock(m_mutex);
    return m_voiceDropped ? STATUS_ERROR : m_status;
}

void CriSmpMvSoundWii::Pause(bool on)
{
    OutputLock lock(m_mutex);
    if (!m_voicesUsable || on == m_paused)
        return;
    m_paused = on;
    // The time played stops where the voices stop, not at the sound
    // thread's next refill, which may come after the pause.
    if (on)
        CountPlayed();
    // Voices not yet started wait for a full ring, pause or not.
    if (on || m_started)
        SetVoicesState(on ? AX_PB_STATE_STOP : AX_PB_STATE_RUN);
}

void CriSmpMvSoundWii::GetTime(uint64_t& count, uint64_t& unit)
{
    OutputLock lock(m_mutex);
    count = m_played;
    unit = m_sampleRate;
}

void CriSmpMvSoundWii::ExecuteAudioFrame()
{
    OutputLock lock(m_mutex);
    if (m_voicesUsable && m_status == STATUS_BUSY)
        Refill();
}

uint32_t CriSmpMvSoundWii::Fetch(uint32_t at, uint32_t count)
{
    if (count == 0)
        return 0;
    int16_t* buffers[kMaxChannels] = {};
    for (uint32_t c = 0; c < m_channels; ++c)
        buffers[c] = m_rings[c] + at;
    uint32_t got = m_function(m_object, m_channels, buffers, count);
    if (got > count)
        got = count;
    // The voices read samples in the console's byte order.
    for (uint32_t c = 0; c < m_channels; ++c)
        for (uint32_t i = 0; i < got; ++i)
            host_bytes::Store16(reinterpret_cast<uint8_t*>(buffers[c] + i), static_cast<uint16_t>(buffers[c][i]));
    return got;
}

void CriSmpMvSoundWii::CountPlayed()
{
    if (!m_started)
        return;
    const uint32_t position = (m_voices[0]->pb.addr.currentAddress - ToArenaAddress(m_rings[0]) / 2) % kRingSamples;
    const uint32_t consumed = (position + kRingSamples - m_readPos) % kRingSamples;
    m_readPos = position;
    m_queued -= consumed < m_queued ? consumed : m_queued;
    m_played += consumed;
}

void CriSmpMvSoundWii::Refill()
{
    CountPlayed();
    // The free space, from the write position to the ring's end and then
    // from its start: only what has been played, so unplayed samples stay.
    const uint32_t space = kRingSamples - m_queued;
    const uint32_t first = space < kRingSamples - m_writePos ? space : kRingSamples - m_writePos;
    const uint32_t second = space - first;
    uint32_t got = 0;
    if (m_function != nullptr) {
        got = Fetch(m_writePos, first);
        if (got == first)
            got += Fetch(0, second);
        m_got += got;
        for (uint32_t c = 0; c < m_channels; ++c)
            DCFlushRange(m_rings[c], kRingBytes);
    } else {
        for (uint32_t c = 0; c < m_channels; ++c)
            std::memset(m_rings[c], 0, kRingBytes);
        got = space;
    }
    m_queued += got;
    m_writePos = (m_writePos + got) % kRingSamples;
    if (!m_started && !m_paused && m_queued >= kRingSamples) {
        SetVoicesState(AX_PB_STATE_RUN);
        m_started = true;
    }
}

void CriSmpMvSoundWii::VoiceDropCallback(AXVPB* voice)
{
    auto* self = static_cast<CriSmpMvSoundWii*>(voice->userContext);
    if (self == nullptr)
        return;
    OutputLock lock(self->m_mutex);
    if (self->m_handle != kNoHandle)
        s_outputs[self->m_handle] = nullptr;
    self->m_handle = kNoHandle;
    self->m_voicesUsable = false;
    // Its other voices go too, and their pointers with them: DestroyOutput
    // must not free records the mixer may have handed to someone else.
    self->ReleaseVoices();
    self->m_voiceDropped = true;
}
