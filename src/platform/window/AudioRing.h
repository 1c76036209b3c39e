#pragma once

#include <cstdint>
#include <mutex>

// The bounded queue between the mixer, which fills it on the game's clock,
// and the sound device, which drains it on its own thread. Neither side ever
// waits for the other: a full queue lets its oldest samples go (the newest
// sound is the one that matches the picture), an empty one plays silence.
// Playing starts, and starts again after running dry, only once `startFill`
// frames are queued, so that the mixer's bursts (a video frame's worth at a
// time) do not leave the device short between them.
namespace host_window {

class AudioRing {
public:
    // Stereo frames the ring holds: 128 ms at 32 kHz, which bounds how far
    // the sound can lag the picture when the device plays slower than the
    // game's clock, and still takes the mixer's largest burst (the four
    // video frames a late retrace wait catches up) on top of the start fill.
    static constexpr uint32_t kCapacity = 4096;

    explicit AudioRing(uint32_t startFill);

    // Queues `frames` stereo frames (left, right interleaved).
    void Push(const int16_t* samples, uint32_t frames);
    // Fills `out` with `frames` stereo frames: queued ones while playing,
    // silence for what is missing.
    void Pull(int16_t* out, uint32_t frames);

    struct Counts {
        uint64_t dropped;   // frames let go because the ring was full
        uint64_t underruns; // times the ring ran dry while playing
        uint64_t silent;    // frames of silence played for lack of samples, start-up priming excepted
    };
    Counts GetCounts() const;
    uint32_t Fill() const;

private:
    mutable std::mutex m_mutex;
    int16_t m_samples[kCapacity * 2];
    uint32_t m_start = 0; // oldest queued frame
    uint32_t m_fill = 0;
    uint32_t m_startFill;
    bool m_playing = false;
    bool m_playedOnce = false;
    Counts m_counts{};
};

} // namespace host_window
