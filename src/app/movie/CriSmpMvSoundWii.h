#pragma once

#include <cstdint>

#include "platform/audio/AX.h"
#include "platform/movie/CriMovie.h"
#include "platform/os/OSMutex.h"

// The movie's sound output into the console's mixer: up to six channels,
// each a ring of 1440 16-bit samples that a looping voice plays. A sound
// thread (priority 12), woken by the mixer once per audio frame while an
// output exists, refills the rings of up to four outputs from the player's
// sample callback; the voices start once a ring is full, and the samples
// they have played are the player's master clock.
//
// Locks, always taken in this order: the sound system's mutex (the outputs
// in use), the mixer's lock (AX.h; the voices, and the handle table, which
// the voice-drop callback changes from inside the mixer), an output's own
// mutex (its ring and counters), the thread's wake-up.
class CriSmpMvSoundWii final : public CriMvSoundInterface {
public:
    static constexpr uint32_t kMaxChannels = 6;
    static constexpr uint32_t kMaxOutputs = 4;
    static constexpr uint32_t kRingSamples = 1440;

    // The shared sound system, counted: the first call starts the mixer's
    // channel library and the sound thread (false when the thread cannot be
    // made), the last Finalize ends them.
    static bool Initialize();
    static void Finalize();
    // A free object on the kit's heap; null (with a report) before
    // Initialize or when the heap has no room.
    static CriSmpMvSoundWii* Create(CriHeap heap);
    // Gives up its output, then frees the object.
    void Destroy();

    // 1 to 6 channels at `sampleRate` Hz; false (everything taken so far
    // given back) when no handle, ring or voice can be had.
    bool CreateOutput(CriHeap heap, uint32_t channels, uint32_t sampleRate) override;
    void DestroyOutput() override;
    PcmFormat GetPcmFormat() const override { return PCM_FORMAT_SINT16; }
    // The voices play 16-bit samples only: a float source is not taken.
    void SetCallbackGetFloat32PcmData(CriMvFloat32PcmCallback, void*) override {}
    void SetCallbackGetSint16PcmData(CriMvSint16PcmCallback function, void* object) override;
    void Start() override;
    void Stop() override;
    // STATUS_ERROR once the mixer has taken a voice away.
    Status GetStatus() override;
    // Holds or lets go the voices (while they are usable).
    void Pause(bool on) override;
    // The samples played at the output's rate.
    void GetTime(uint64_t& count, uint64_t& unit) override;

    // One refill of the rings: the sound thread's work for each output once
    // per audio frame.
    void ExecuteAudioFrame();
    // The mixer has taken one of the output's voices: it gives up all of
    // them and reports an error from then on.
    static void VoiceDropCallback(AXVPB* voice);

    // The voice of a channel; null when none.
    const AXVPB* GetVoice(uint32_t channel) const { return channel < kMaxChannels ? m_voices[channel] : nullptr; }

private:
    static constexpr int32_t kNoHandle = -1;

    explicit CriSmpMvSoundWii(CriHeap heap);
    // Stops every voice and gives back the mixer channels and voices; the
    // caller holds the mixer's lock and the output's mutex.
    void ReleaseVoices();
    void ReleaseRings();
    // Counts what was played, then fills the ring's free space; the caller
    // holds the mixer's lock and the output's mutex.
    // Counts what voice 0 has played since the last count as played and no
    // longer queued; the caller holds the mixer's lock and the output's mutex.
    void CountPlayed();
    void Refill();
    void SetVoicesState(uint16_t state);
    // Asks the sample callback for up to `count` samples at ring position
    // `at`; how many it gave.
    uint32_t Fetch(uint32_t at, uint32_t count);

    CriHeap m_heap;
    CriHeap m_ringHeap = nullptr; // where the rings came from
    AXVPB* m_voices[kMaxChannels] = {};
    int16_t* m_rings[kMaxChannels] = {};
    uint32_t m_readPos = 0; // ring positions, in samples
    uint32_t m_writePos = 0;
    uint32_t m_queued = 0; // samples in the ring not yet played
    uint32_t m_channels = 0;
    int32_t m_handle = kNoHandle;
    bool m_voicesUsable = false;
    OSMutex m_mutex{};
    Status m_status = STATUS_FREE;
    uint32_t m_sampleRate = 0;
    CriMvSint16PcmCallback m_function = nullptr;
    void* m_object = nullptr;
    bool m_paused = false;
    uint64_t m_played = 0;  // samples played since Start
    uint64_t m_got = 0;     // samples the callback gave since Start
    bool m_started = false; // the voices run
    bool m_voiceDropped = false;
};
