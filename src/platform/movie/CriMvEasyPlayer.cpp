/*
 * Takes a movie from file to picture and sound. Start asks for the file; each Update then moves
 * bytes from the reader into the stream, makes the frame pool and sound queue once the headers are
 * known, starts the clock and looks for the end. Decoding fills pool and queue, from Update on the
 * virtual clock and from ExecuteDecode in real time; the frame getter and the sound refill empty
 * them. Stream, pool, queue and last decode step are shared under m_lock. Frames come due against
 * the time SyncMasterTimer last read, so it has to be called as the movie plays.
 */
#include <cstdio>
#include <new>

#include "platform/movie/CriMovie.h"
#include "platform/movie/MovieStream.h"
#include "platform/movie/MovieTiles.h"
#include "platform/os/OSClock.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"

namespace {

using Step = MovieStream::Step;
using AsyncStatus = CriMvFileReaderInterface::AsyncStatus;

constexpr uint32_t kReadChunk = 32 * 1024;
// The file is read this far ahead of what the decoder has taken.
constexpr uint32_t kReadAhead = 128 * 1024;
// Decoded sound kept ahead of the sound output, a channel (half a second
// at 32 kHz); the sound starts once this much of it is there.
constexpr uint32_t kSoundSamples = 16384;
constexpr uint32_t kSoundStartSamples = 4096;
// A movie without sound is timed by a silent output at the mixer's rate.
constexpr uint32_t kSilentRate = 32000;
// On the virtual clock a request the reader has not answered within this
// much host time is looked at again on a later frame.
constexpr int64_t kReaderWaitNs = 5'000'000'000;
constexpr int kMaxReadsPerUpdate = 64;

bool OnVirtualClock() { return host_clock::GetMode() == host_clock::Mode::Virtual; }

// STOP counts as not answered yet, like BUSY; only COMPLETE and ERROR settle a request.
bool ReaderBusy(AsyncStatus status)
{
    return status == CriMvFileReaderInterface::ASYNC_STATUS_BUSY ||
           status == CriMvFileReaderInterface::ASYNC_STATUS_STOP;
}

// A request's status; on the virtual clock once the reader has answered it.
AsyncStatus ReaderAnswer(const CriMvFileReaderInterface& reader, AsyncStatus (CriMvFileReaderInterface::*status)() const)
{
    AsyncStatus answer = (reader.*status)();
    if (!OnVirtualClock())
        return answer;
    const int64_t deadline = host_clock::MonotonicNs() + kReaderWaitNs;
    while (ReaderBusy(answer) && host_clock::MonotonicNs() < deadline) {
        OSSleepTicks(OSMicrosecondsToTicks(100));
        answer = (reader.*status)();
    }
    return answer;
}

// Holds the mutex to the end of the scope, early returns included. Copying is deleted because a
// copy would unlock a second time.
class PlayerLock {
public:
    explicit PlayerLock(OSMutex& mutex) : m_mutex(mutex) { OSLockMutex(&m_mutex); }
    ~PlayerLock() { OSUnlockMutex(&m_mutex); }
    PlayerLock(const PlayerLock&) = delete;
    PlayerLock& operator=(const PlayerLock&) = delete;

private:
    OSMutex& m_mutex;
};

} // namespace

CriMvEasyPlayer::CriMvEasyPlayer(CriHeap heap, CriMvFileReaderInterface* reader, CriMvSystemTimerInterface* timer,
                                 CriMvSoundInterface* sound, MovieStream* stream, uint8_t* readBuffer)
    : m_heap(heap), m_reader(reader), m_timer(timer), m_sound(sound), m_stream(stream), m_readBuffer(readBuffer)
{
    OSInitMutex(&m_lock);
}

CriMvEasyPlayer* CriMvEasyPlayer::Create(CriHeap heap, CriMvFileReaderInterface* reader,
                                         CriMvSystemTimerInterface* timer, CriMvSoundInterface* sound, int32_t* error)
{
    // All three blocks are asked for before any is checked. criHeap_Free ignores null, so the
    // failure path can free all three whichever were obtained.
    void* memory = criHeap_AllocFix(heap, sizeof(CriMvEasyPlayer), "CriMvEasyPlayer", 8);
    void* stream = criHeap_AllocFix(heap, sizeof(MovieStream), "CriMvEasyPlayer: stream", 8);
    void* readBuffer = criHeap_AllocFix(heap, kReadChunk, "CriMvEasyPlayer: file", 32);
    const bool made = memory != nullptr && stream != nullptr && readBuffer != nullptr;
    if (error != nullptr)
        *error = made ? 0 : -1;
    if (!made) {
        criHeap_Free(heap, readBuffer);
        criHeap_Free(heap, stream);
        criHeap_Free(heap, memory);
        return nullptr;
    }
    return new (memory) CriMvEasyPlayer(heap, reader, timer, sound, new (stream) MovieStream(),
                                        static_cast<uint8_t*>(readBuffer));
}

void CriMvEasyPlayer::Destroy()
{
    // Stop comes first, while the stream and the lock it uses still exist.
    Stop();
    // The heap and block pointers are copied out because members cannot be read once the
    // destructor has run.
    CriHeap heap = m_heap;
    MovieStream* stream = m_stream;
    uint8_t* readBuffer = m_readBuffer;
    this->~CriMvEasyPlayer();
    stream->~MovieStream();
    criHeap_Free(heap, stream);
    criHeap_Free(heap, readBuffer);
    criHeap_Free(heap, this);
}

// A path too long for the player is refused: the next start reports an error.
void CriMvEasyPlayer::SetFile(const char* path)
{
    // snprintf returns the length it wanted to write: 255 characters fit in the 256 bytes, while a
    // path of 256 is dropped rather than cut short.
    const int n = std::snprintf(m_path, sizeof m_path, "%s", path != nullptr ? path : "");
    if (n < 0 || static_cast<uint32_t>(n) >= sizeof m_path)
        m_path[0] = '\0';
}

void CriMvEasyPlayer::Start()
{
    Stop();
    if (m_path[0] == '\0') {
        Fail("no movie file was set, or its path is too long");
        return;
    }
    if (m_reader == nullptr) {
        Fail("the movie player has no file reader");
        return;
    }
    m_passFirstFrame = 0;
    m_now = 0;
    m_status = MVEASY_STATUS_DECHDR;
    OSReport("Movie: %s%s\n", m_path, m_loop ? ", looped" : "");
    // This only issues the request; Update polls for its outcome.
    m_reader->Open(m_path);
}

void CriMvEasyPlayer::Stop()
{
    // The status changes before the release, so that the decoding thread begins no new decode
    // while the buffers go.
    m_status = MVEASY_STATUS_STOP;
    Release();
}

void CriMvEasyPlayer::Fail(const char* reason)
{
    // The text is copied before Release because `reason` may be the stream's own Error(), and
    // Release resets the stream.
    std::snprintf(m_message, sizeof m_message, "%s%s%s", m_path, m_path[0] != '\0' ? ": " : "", reason);
    m_status = MVEASY_STATUS_ERROR;
    Release();
    // The callback comes last, so it finds the player already in its error state with the buffers
    // given back.
    host_movie::ReportError(m_message);
}

void CriMvEasyPlayer::Release()
{
    // The output goes first: its refill, GiveSound, reads samples from the memory freed below.
    if (m_outputMade) {
        m_sound->Stop();
        m_sound->DestroyOutput();
        m_outputMade = false;
    }
    if (m_soundStarted && m_timer != nullptr)
        m_timer->Stop();
    m_soundStarted = false;
    // The reader takes its requests in turn: a read still under way into
    // the player's buffer ends before the close.
    if (m_fileOpen && m_reader != nullptr)
        m_reader->Close();
    m_fileOpen = false;
    m_readPending = false;
    m_endOfFile = false;
    {
        // Detaching under the lock takes the buffers from the decoder and the refill before they
        // are freed.
        PlayerLock lock(m_lock);
        m_frames.Detach();
        m_pcm.Detach();
        m_stream->Reset();
        m_lastStep = static_cast<int32_t>(Step::kIdle);
    }
    // Either pointer is null if Prepare never got that far, which criHeap_Free accepts. Clearing
    // them keeps a second Release from freeing the blocks twice.
    criHeap_Free(m_heap, m_frameMemory);
    criHeap_Free(m_heap, m_soundMemory);
    m_frameMemory = nullptr;
    m_soundMemory = nullptr;
}

int64_t CriMvEasyPlayer::MasterTime()
{
    uint64_t count = 0;
    uint64_t unit = 0;
    if (m_masterTimer == 2 && m_outputMade)
        m_sound->GetTime(count, unit);
    else if (m_timer != nullptr)
        m_timer->GetTime(count, unit);
    // Multiplying before dividing keeps the fraction of a second: count 16000 with unit 32000
    // gives half of kMicroseconds. With no clock to ask, unit stays 0 and so does the time.
    return unit != 0 ? static_cast<int64_t>(count * MovieStream::kMicroseconds / unit) : 0;
}

// Time stands at 0 until StartSound has run, so a first frame stamped 0 is due while later ones
// wait.
void CriMvEasyPlayer::SyncMasterTimer() { m_now = m_soundStarted ? MasterTime() : 0; }

void CriMvEasyPlayer::Update()
{
    const int32_t status = m_status;
    if (status != MVEASY_STATUS_DECHDR && status != MVEASY_STATUS_PLAYING)
        return;
    if (!m_fileOpen) {
        const AsyncStatus open = ReaderAnswer(*m_reader, &CriMvFileReaderInterface::GetOpenStatus);
        if (open == CriMvFileReaderInterface::ASYNC_STATUS_ERROR) {
            Fail("not on the disc, or the disc cannot open it");
            return;
        }
        if (open != CriMvFileReaderInterface::ASYNC_STATUS_COMPLETE)
            return;
        m_fileOpen = true;
    }
    Pump();
    // The status is read again after each stage: Pump or Prepare may have failed the movie, and
    // Prepare may have moved it to PLAYING, in which case the sound can start in this same call.
    if (m_status == MVEASY_STATUS_DECHDR)
        Prepare();
    if (m_status == MVEASY_STATUS_PLAYING) {
        StartSound();
        CheckEnd();
    }
}

void CriMvEasyPlayer::Decode()
{
    PlayerLock lock(m_lock);
    // The stream gets no sound queue before Prepare has attached one, nor for a movie without
    // sound.
    m_lastStep = static_cast<int32_t>(m_stream->Decode(m_frames, m_pcm.IsAttached() ? &m_pcm : nullptr));
}

bool CriMvEasyPlayer::TakeRead()
{
    const AsyncStatus read = ReaderAnswer(*m_reader, &CriMvFileReaderInterface::GetReadStatus);
    // Returning true with m_readPending still set means the read is unfinished; Pump tests the
    // flag again to tell this from a read taken.
    if (ReaderBusy(read))
        return true;
    m_readPending = false;
    if (read == CriMvFileReaderInterface::ASYNC_STATUS_ERROR) {
        Fail("the disc cannot read it");
        return false;
    }
    const int64_t size = m_reader->GetReadSize();
    // No bytes means the end of the file. A looped movie does not tell the stream, because Pump
    // goes back to the start and feeds it further.
    if (size <= 0) {
        m_endOfFile = true;
        if (!m_loop) {
            PlayerLock lock(m_lock);
            m_stream->EndOfData();
        }
        return true;
    }
    bool fed = false;
    {
        PlayerLock lock(m_lock);
        fed = m_stream->Feed(m_readBuffer, static_cast<uint32_t>(size < kReadChunk ? size : kReadChunk));
    }
    if (!fed)
        Fail(m_stream->Error());
    return fed;
}

// Keeps the stream fed: on the virtual clock reads (waiting for each) and
// decodes until the decoder wants no more; in real time starts one read
// while less than kReadAhead waits, the decoding thread decoding.
void CriMvEasyPlayer::Pump()
{
    // At most 64 reads of 32 KiB, or 2 MiB, are started in one call. In real time the loop usually
    // ends on its second turn, with the read it has just issued still under way.
    for (int turn = 0; turn < kMaxReadsPerUpdate; ++turn) {
        if (m_readPending && (!TakeRead() || m_readPending))
            return;
        if (OnVirtualClock())
            Decode();
        Step step = Step::kIdle;
        uint32_t frames = 0;
        uint32_t pending = 0;
        {
            PlayerLock lock(m_lock);
            step = static_cast<Step>(m_lastStep);
            pending = m_stream->Pending();
            frames = m_stream->FramesDecoded();
        }
        // The decoder wants bytes and none are waiting, so this pass can give nothing more.
        const bool starving = step == Step::kNeedData && pending == 0;
        if (step == Step::kError) {
            Fail(m_stream->Error());
            return;
        }
        if (m_endOfFile) {
            if (!m_loop)
                return;
            // A pass through the file that gave no picture would loop for
            // ever: the next begins only once this one has given one.
            if (frames == m_passFirstFrame) {
                // While bytes of this pass still wait to be decoded, a picture may yet come, so
                // the verdict is left to a later turn.
                if (starving)
                    Fail("it holds no pictures to loop");
                return;
            }
            m_reader->Seek(0, 0);
            m_endOfFile = false;
            // The frame count runs on across passes: if the first ends at 300, the next rewind
            // needs more than 300.
            m_passFirstFrame = frames;
        }
        // In real time 130000 waiting bytes still bring a read, being under 131072, so the amount
        // waiting can pass the limit by up to one chunk.
        const bool wanted = OnVirtualClock() ? step == Step::kNeedData : pending < kReadAhead;
        if (!wanted)
            return;
        // There is one buffer, so only one read runs at a time, and the buffer is left alone until
        // TakeRead sees it finished.
        m_reader->Read(m_readBuffer, kReadChunk);
        m_readPending = true;
    }
}

// Once the headers are read: the frame pool and the sound queue from the
// kit's heap, and the sound output.
void CriMvEasyPlayer::Prepare()
{
    MovieStream::Info info;
    {
        // The info is copied out so that the allocations below run without holding up the decoder.
        PlayerLock lock(m_lock);
        if (!m_stream->HasInfo())
            return;
        info = m_stream->GetInfo();
    }
    // The pool count is brought into range here, since the setter takes any value: 0 becomes 1,
    // and too many becomes kMaxFrames.
    const uint32_t pools = m_framePools < 1 ? 1
                           : m_framePools > static_cast<int32_t>(MovieFramePool::kMaxFrames)
                               ? MovieFramePool::kMaxFrames
                               : static_cast<uint32_t>(m_framePools);
    m_frameMemory = static_cast<uint8_t*>(
        criHeap_AllocFix(m_heap, MovieFramePool::BytesFor(info.picture, pools), "CriMvEasyPlayer: frames", 32));
    if (info.channels != 0)
        m_soundMemory = static_cast<int16_t*>(criHeap_AllocFix(
            m_heap, MoviePcmQueue::BytesFor(info.channels, kSoundSamples), "CriMvEasyPlayer: sound", 32));
    // Fail releases whichever of the two blocks was obtained.
    if (m_frameMemory == nullptr || (info.channels != 0 && m_soundMemory == nullptr)) {
        Fail("the movie heap has no room for its pictures and sound");
        return;
    }
    {
        PlayerLock lock(m_lock);
        m_frames.Attach(m_frameMemory, info.picture, pools);
        if (info.channels != 0)
            m_pcm.Attach(m_soundMemory, info.channels, kSoundSamples);
    }
    // Without an output (none left in the mixer) the system timer times it.
    const uint32_t channels = info.channels != 0 ? info.channels : 1;
    const uint32_t rate = info.channels != 0 ? info.rate : kSilentRate;
    // A movie without sound opens one channel at 32000; GiveSound then finds no queue and writes
    // silence, and the samples played still serve as a clock.
    if (m_sound != nullptr && m_sound->CreateOutput(m_heap, channels, rate)) {
        m_sound->SetCallbackGetSint16PcmData(GiveSound, this);
        m_outputMade = true;
    }
    m_status = MVEASY_STATUS_PLAYING;
    // With the pool now attached, the virtual clock can decode its first pictures within this same
    // Update.
    Pump();
}

// The clock starts with the first picture and enough sound to go on with.
void CriMvEasyPlayer::StartSound()
{
    if (m_soundStarted)
        return;
    {
        PlayerLock lock(m_lock);
        // Enough sound means 4096 samples a channel (128 ms at 32 kHz), a full queue, or a stream
        // with no more sound to give. Without the last two, a short track would never start.
        if (m_stream->FramesDecoded() == 0 ||
            (m_pcm.IsAttached() && m_pcm.Size() < kSoundStartSamples && m_pcm.Room() != 0 && !m_stream->IsSoundDone()))
            return;
    }
    // Output and timer start together, because MasterTime may read either one.
    if (m_outputMade)
        m_sound->Start();
    if (m_timer != nullptr)
        m_timer->Start();
    m_soundStarted = true;
}

void CriMvEasyPlayer::CheckEnd()
{
    bool ended = false;
    int64_t end = 0;
    {
        PlayerLock lock(m_lock);
        ended = m_lastStep == static_cast<int32_t>(Step::kEnd) && m_frames.IsEmpty() &&
                (!m_pcm.IsAttached() || m_pcm.Size() == 0);
        end = m_stream->EndTime();
    }
    // Empty queues are not the end yet: the last picture still has its time to run, so the clock
    // must also reach the stream's end time. It is read afresh here, not taken from m_now.
    if (ended && m_soundStarted && MasterTime() >= end) {
        m_status = MVEASY_STATUS_PLAYEND;
        Release();
    }
}

bool CriMvEasyPlayer::IsNextFrameOnTime()
{
    if (m_status != MVEASY_STATUS_PLAYING)
        return false;
    PlayerLock lock(m_lock);
    return !m_frames.IsEmpty() && m_frames.Front().time <= m_now;
}

bool CriMvEasyPlayer::GetMovieInfo(CriMvMovieInfo& info)
{
    PlayerLock lock(m_lock);
    if (!m_stream->HasInfo())
        return false;
    info.width = m_stream->GetInfo().picture.width;
    info.height = m_stream->GetInfo().picture.height;
    return true;
}

bool CriMvEasyPlayer::GetFrameOnTimeAs32bitARGB(uint8_t* buffer, uint32_t pitch, uint32_t size, CriMvFrameInfo& info)
{
    if (m_status != MVEASY_STATUS_PLAYING || buffer == nullptr)
        return false;
    PlayerLock lock(m_lock);
    if (m_frames.IsEmpty() || m_frames.Front().time > m_now)
        return false;
    const MovieFramePool::Layout& layout = m_frames.GetLayout();
    // Dividing the size avoids a product that could overflow: a 640 x 480 picture needs pitch
    // 2560, and 1228800 / 2560 gives just the 480 rows. A refused frame stays in the pool.
    if (pitch != layout.width * 4 || size / pitch < layout.height)
        return false;
    // With frames at 0, 33000 and 66000 and m_now at 50000, the first is dropped, the second drawn
    // and the third kept.
    while (m_frames.Count() > 1 && m_frames.At(1).time <= m_now)
        m_frames.Pop();
    const MovieFramePool::Frame& frame = m_frames.Front();
    WriteMovieTiles(frame, layout, buffer);
    info.frame_id = frame.index;
    info.width = layout.width;
    info.height = layout.height;
    // The frame is popped only after its pixels are written out, since that frees its place for
    // the decoder.
    m_frames.Pop();
    return true;
}

bool CriMvEasyPlayer::ExecuteDecode()
{
    const int32_t status = m_status;
    if (!OnVirtualClock() && (status == MVEASY_STATUS_DECHDR || status == MVEASY_STATUS_PLAYING))
        Decode();
    return true;
}

// The sound output's refill: what is decoded, then silence.
uint32_t CriMvEasyPlayer::GiveSound(void* player, uint32_t channels, int16_t* const* buffers, uint32_t samples)
{
    auto* self = static_cast<CriMvEasyPlayer*>(player);
    uint32_t given = 0;
    {
        PlayerLock lock(self->m_lock);
        // A channel count other than the queue's gives silence and leaves the queued samples
        // alone.
        if (self->m_pcm.IsAttached() && self->m_pcm.Channels() == channels)
            given = self->m_pcm.Read(buffers, samples);
    }
    // If 100 of 256 samples were given, 100 to 255 are zeroed in each channel. The full count is
    // returned even so, so a late decoder is heard as a gap and not as a short refill.
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t i = given; i < samples; ++i)
            buffers[c][i] = 0;
    return samples;
}
