#include "platform/audio/AX.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/audio/AI.h"
#include "platform/audio/AXCompressor.h"
#include "platform/audio/DSPADPCM.h"
#include "platform/os/HostArena.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSMutex.h"

namespace {

constexpr uint32_t kRecords = host_ax::kVoiceRecords;
constexpr uint32_t kFixedOne = 0x10000;
constexpr float kMaxRatio = 8.0f;
constexpr uint32_t kMaxFixedRatio = 8 * kFixedOne;
// Inputs a voice takes in a frame at most.
constexpr uint32_t kMaxInputs = AX_SAMPLES_PER_FRAME * (kMaxFixedRatio / kFixedOne);
// Inputs past a frame's last that the windowed sample loops read.
constexpr uint32_t kInputsPastEnd = 8;
constexpr int32_t kFoldGain = 23170; // 0.7071 in 1.15: a surround channel folded into its side
constexpr uint32_t kRemoteRing = 1024; // remote samples kept per remote (170 ms)
constexpr uint32_t kGuardBytes = 0x10000; // the arena's first bytes are never game memory

enum class Record : uint8_t { Free, Bound, Dropped };

// What the mixer keeps of a voice between samples.
struct Playback {
    bool ended;          // the decoder has played the last sample
    uint8_t pastEnd;     // inputs taken since then (silence)
    bool primed;
    int16_t s0; // the interpolation's two input samples
    int16_t s1;
    uint32_t frac; // 16.16 position between them
    // The ADPCM frame whose first sample is at nibble address frameAt (0:
    // none) was entered with history frameYn1, frameYn2: a frame split
    // between two mixed frames finishes from the decoded frames.
    uint32_t frameAt;
    int16_t frameYn1;
    int16_t frameYn2;
    // Unheard, an ADPCM voice moves on without decoding: `behind` inputs
    // taken since its history (still in its parameter block) and the pair
    // s0, s1 were last known, at nibble address knownAt with
    // predictor/scale knownPredScale. They are decoded only once something
    // needs them (Settle).
    uint32_t behind;
    uint32_t knownAt;
    uint16_t knownPredScale;
    // Unheard, an ADPCM voice's usual frame moves it `step` (16.16) on and
    // may take `room` more inputs before its end address or game memory's:
    // planned where it stands and kept until something it rests on changes
    // (zero room: not planned). See MoveUnheard.
    uint32_t step;
    uint32_t room;
};

AXVPB s_records[kRecords];
Record s_recordState[kRecords];
// Whether a voice may have been dropped since the last frame's callbacks ran:
// most frames drop none, and the records are not looked through for them.
bool s_dropped = false;
uint64_t s_acquired[kRecords]; // acquisition order, for ties when dropping
Playback s_playback[kRecords];
AXVPB* s_voices[AX_MAX_VOICES];
Playback* s_voicePlayback[AX_MAX_VOICES]; // s_voices[v]'s, set with it
// Bit v: s_voices[v] holds a voice. A frame visits only those, a few of the
// 64 slots.
uint64_t s_boundSlots = 0;
static_assert(AX_MAX_VOICES <= 64);
uint64_t s_acquisitions = 0;
uint32_t s_mode = AX_MODE_STEREO;
uint32_t s_compressor = 0;
host_ax::Compressor s_compression;
OSAlarm s_frameAlarm;
uint64_t s_framesMixed = 0;
AXFrameCallback s_frameCallback = nullptr;

// Set up on first use: AX may be called before anything runs at start-up.
struct MixerMutex {
    OSMutex mutex;
    MixerMutex() { OSInitMutex(&mutex); }
};
OSMutex& Mixer()
{
    static MixerMutex s_mixer;
    return s_mixer.mutex;
}

int16_t s_remote[AX_REMOTES][kRemoteRing];
uint32_t s_remoteStart = 0;
uint32_t s_remoteCount = 0;
// Silent samples written to each ring since the last frame that was not
// silence, counted up to the ring's length: the rings then hold only zeros,
// which a silent frame leaves as they are.
uint32_t s_remoteSilence = kRemoteRing;

uint32_t RecordIndex(const AXVPB* voice) { return static_cast<uint32_t>(voice - s_records); }

bool Bound(const AXVPB* voice)
{
    return voice != nullptr && voice >= s_records && voice < s_records + kRecords &&
           s_recordState[RecordIndex(voice)] == Record::Bound;
}

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// Game memory as the voices read it, taken once a frame.
struct GameMemory {
    const uint8_t* base;
    uint64_t size;

    static GameMemory Now() { return {host_arena::Base(), host_arena::GetLayout().size}; }

    // The byte at arena address `address`, or false outside game memory.
    bool Read(uint64_t address, uint8_t* byte) const
    {
        if (address < kGuardBytes || address >= size)
            return false;
        *byte = base[address];
        return true;
    }
};

// Ends the voice where it stands: what it would have read is silence.
int16_t EndNow(Playback& play)
{
    play.ended = true;
    play.pastEnd = 1;
    return 0;
}

// Decodes the DSP-ADPCM sample at `address` (moved past a frame header);
// false outside game memory or past the end address.
bool DecodeAdpcm(const GameMemory& memory, AXPB& pb, uint32_t& address, int16_t& sample)
{
    uint8_t byte = 0;
    if (address % kDSPNibblesPerFrame < 2) {
        if (!memory.Read(address / 2, &byte))
            return false;
        pb.adpcm.pred_scale = byte;
        address = address - address % kDSPNibblesPerFrame + 2;
    }
    if (address > pb.addr.endAddress || !memory.Read(address / 2, &byte))
        return false;
    const int32_t nibble = address % 2 == 0 ? byte >> 4 : byte & 0xF;
    sample = DSPDecodeSample(nibble, static_cast<uint8_t>(pb.adpcm.pred_scale), &pb.adpcm.a[0][0], pb.adpcm.yn1,
                             pb.adpcm.yn2);
    return true;
}

// The big-endian 16-bit sample at sample address `address`.
bool ReadPcm16(const GameMemory& memory, const AXPB& pb, uint32_t address, int16_t& sample)
{
    uint8_t high = 0;
    uint8_t low = 0;
    if (address > pb.addr.endAddress || !memory.Read(uint64_t{address} * 2, &high) ||
        !memory.Read(uint64_t{address} * 2 + 1, &low))
        return false;
    sample = static_cast<int16_t>(high << 8 | low);
    return true;
}

// Reads the voice's next input sample and moves its address on; 0 once
// the voice has ended.
int16_t NextSample(const GameMemory& memory, AXVPB& voice, Playback& play)
{
    if (play.ended) {
        play.pastEnd = play.pastEnd < 2 ? play.pastEnd + 1 : 2;
        return 0;
    }
    AXPB& pb = voice.pb;
    uint32_t address = pb.addr.currentAddress;
    int16_t sample = 0;
    const bool adpcm = pb.addr.format == kDSPFormatADPCM;
    if (!(adpcm ? DecodeAdpcm(memory, pb, address, sample) : ReadPcm16(memory, pb, address, sample)))
        return EndNow(play);
    if (address == pb.addr.endAddress) {
        if (pb.addr.loopFlag != 0) {
            address = pb.addr.loopAddress;
            if (adpcm) {
                pb.adpcm.pred_scale = pb.adpcmLoop.loop_pred_scale;
                if (pb.type == AX_PB_TYPE_NORMAL) {
                    pb.adpcm.yn1 = pb.adpcmLoop.loop_yn1;
                    pb.adpcm.yn2 = pb.adpcmLoop.loop_yn2;
                }
            }
        } else {
            play.ended = true;
        }
    } else {
        ++address;
    }
    pb.addr.currentAddress = address;
    return sample;
}

// Decoded ADPCM frames, kept by all that decoding one depends on: its seven
// data bytes, its predictor/scale, the history before it and the
// coefficient pair it names. Looping sounds restart their history at the
// loop, so every pass decodes the same frames, and racers share sounds.
struct DecodedFrame {
    uint64_t key[2];
    int16_t samples[kDSPSamplesPerFrame];
};
// Two frames a set, the one used last first: a sound's first pass (its
// history from before) and its loops (their own) keep a frame each. The
// sets map 128 KB of sample data: what a race keeps playing at once fits,
// where half as many sets had its sounds push each other's frames out.
constexpr uint32_t kDecodedSets = 16384;
using DecodedSet = DecodedFrame[2];
// Mapped by AXInit, all zero: the key of zero bytes, history and
// coefficients, whose samples are zero. The sets are met all over within a
// race's first seconds, so they lie in huge pages.
DecodedSet* s_decoded = nullptr;

// A history yn1, yn2 in one word as a frame's last two samples lie in
// memory: yn2 in bits 0 to 15, yn1 above.
uint32_t HistoryWord(int16_t yn1, int16_t yn2)
{
    return uint32_t{static_cast<uint16_t>(yn2)} | uint32_t{static_cast<uint16_t>(yn1)} << 16;
}

// A set's frames after a miss: the one used last makes way for the frame
// keyed key0, key1 (the one before, when that is it; else it is decoded
// from `data` now). Out of line: hits are what the mixer runs on.
[[gnu::noinline]] const int16_t* DecodeMissed(DecodedFrame (&set)[2], const uint8_t* data, uint64_t key0, uint64_t key1,
                                              const int16_t coef[16])
{
    std::swap(set[0], set[1]);
    DecodedFrame& frame = set[0];
    if (frame.key[0] != key0 || frame.key[1] != key1) {
        const auto predScale = static_cast<uint8_t>(key0 >> 56);
        auto yn1 = static_cast<int16_t>(key1 >> 16);
        auto yn2 = static_cast<int16_t>(key1);
        for (uint32_t i = 0; i < kDSPSamplesPerFrame; ++i) {
            const uint8_t byte = data[i / 2];
            frame.samples[i] = DSPDecodeSample(i % 2 == 0 ? byte >> 4 : byte & 0xF, predScale, coef, yn1, yn2);
        }
        frame.key[0] = key0;
        frame.key[1] = key1;
    }
    return frame.samples;
}

// The frame of seven data bytes at `data`, decoded from `history`
// (HistoryWord); `bytes` holds those bytes in its bits 0 to 55 and the
// predictor/scale in 56 to 63.
[[gnu::always_inline]] inline const int16_t* DecodeKeyedFrame(const uint8_t* data, uint64_t bytes,
                                                              const int16_t coef[16], uint32_t history)
{
    const uint32_t pair = (bytes >> 60) & 7;
    uint32_t coefPair = 0; // the pair in one read, the first in bits 0 to 15
    std::memcpy(&coefPair, coef + 2 * pair, sizeof coefPair);
    const uint64_t key1 = history | uint64_t{coefPair} << 32;
    // Placed by the frame's address: a sound's frames lie side by side.
    DecodedFrame(&set)[2] = s_decoded[reinterpret_cast<uintptr_t>(data) / kDSPFrameBytes % kDecodedSets];
    if (set[0].key[0] == bytes && set[0].key[1] == key1)
        return set[0].samples;
    return DecodeMissed(set, data, bytes, key1, coef);
}

// The same for a frame whose predictor/scale is not read from its header.
[[gnu::always_inline]] inline const int16_t* DecodeFrame(const uint8_t* data, uint8_t predScale,
                                                         const int16_t coef[16], int16_t yn1, int16_t yn2)
{
    // The seven bytes as two words of four that share the middle one: each
    // read straight into a register, where a run of seven would be stored
    // and read back.
    uint32_t low = 0;
    uint32_t high = 0;
    std::memcpy(&low, data, sizeof low);
    std::memcpy(&high, data + 3, sizeof high);
    static_assert(std::endian::native == std::endian::little); // bytes 0 to 6 in bits 0 to 55
    return DecodeKeyedFrame(data, uint64_t{low} | uint64_t{high} << 24 | uint64_t{predScale} << 56, coef,
                            HistoryWord(yn1, yn2));
}

// Where a voice's ADPCM decoding stands: the address of its next sample,
// its predictor/scale and its history.
struct AdpcmPlace {
    uint32_t address;
    uint16_t predScale;
    int16_t yn1;
    int16_t yn2;
};

// The decoded frame holding the voice's next samples (from `place`, inside a
// frame), or null when it cannot be used: a frame that the end address cuts
// short, or whose bytes are not all game memory, is decoded sample by
// sample. A frame is used from its first sample, whose history is the
// voice's, or later on when the history it was entered with gives, at that
// sample, the voice's history: decoding on from there depends on nothing
// else. Out of line: off TakeDecoded's usual step, whose loop then keeps its
// values in registers.
[[gnu::noinline]] const int16_t* FrameFromDecoded(const GameMemory& memory, const AXPB& pb, Playback& play,
                                                  AdpcmPlace place)
{
    const uint32_t at = place.address % kDSPNibblesPerFrame - 2;
    const uint32_t first = place.address - at;
    if (first + kDSPSamplesPerFrame - 1 > pb.addr.endAddress || first / 2 < kGuardBytes ||
        uint64_t{first / 2} + kDSPFrameBytes - 1 > memory.size)
        return nullptr;
    if (at == 0) {
        play.frameAt = first;
        play.frameYn1 = place.yn1;
        play.frameYn2 = place.yn2;
    } else if (play.frameAt != first) {
        return nullptr;
    }
    const int16_t* samples = DecodeFrame(memory.base + first / 2, static_cast<uint8_t>(place.predScale),
                                         &pb.adpcm.a[0][0], play.frameYn1, play.frameYn2);
    if (at > 0 && (samples[at - 1] != place.yn1 || (at >= 2 ? samples[at - 2] : play.frameYn1) != place.yn2))
        return nullptr;
    return samples;
}

// Takes the voice's inputs k onwards into `out`, as NextSample would one by
// one, for as long as the decoded frames serve them, reading the header of
// each frame it enters; returns where it stopped: at `count`, at the end
// address, at a header outside game memory or at a frame FrameFromDecoded
// refuses. Unless `Keep`, only the last two samples are written, each to
// out[0] or out[1] by its parity. The voice's place is held in locals
// meanwhile, not in its parameter block, which stores to `out` could alias.
template <bool Keep>
uint32_t TakeDecoded(const GameMemory& memory, AXPB& pb, Playback& play, uint32_t k, uint32_t count, int32_t* out)
{
    if (pb.addr.format != kDSPFormatADPCM || play.ended)
        return k;
    const uint32_t end = pb.addr.endAddress;
    AdpcmPlace place = {pb.addr.currentAddress, pb.adpcm.pred_scale, pb.adpcm.yn1, pb.adpcm.yn2};
    const uint32_t from = k;
    const auto take = [&](const int16_t* samples, uint32_t at, uint32_t run) {
        if constexpr (Keep)
            std::copy_n(samples + at, run, out + k);
        place.yn2 = at + run >= 2 ? samples[at + run - 2] : place.yn1;
        place.yn1 = samples[at + run - 1];
        place.address += run;
        k += run;
    };
    // The usual step enters a frame at its header, and the frame, header and
    // samples, lies in game memory before the end address: what
    // FrameFromDecoded checks then holds, and only the frame's place is
    // checked, against bounds taken once. The frames after it up to those
    // bounds lie so too: the step takes as many as the inputs still wanted
    // reach, all but the last whole, in one counted loop.
    const uint64_t wholeFrom = uint64_t{kGuardBytes} * 2;
    const uint64_t wholeTo = std::min<uint64_t>(end, memory.size * 2);
    const uint8_t* const base = memory.base;
    const int16_t* const coef = &pb.adpcm.a[0][0];
    while (k < count) {
        const uint32_t inFrame = place.address % kDSPNibblesPerFrame;
        const uint64_t frame = place.address - inFrame;
        if (inFrame < 2 && frame >= wholeFrom && frame + kDSPNibblesPerFrame <= wholeTo) {
            const uint64_t frames = std::min<uint64_t>((count - k + kDSPSamplesPerFrame - 1) / kDSPSamplesPerFrame,
                                                       (wholeTo - frame) / kDSPNibblesPerFrame);
            auto header = static_cast<uint32_t>(frame);
            uint32_t history = HistoryWord(place.yn1, place.yn2);
            for (uint64_t f = 1; f < frames; ++f, header += kDSPNibblesPerFrame) {
                uint64_t bytes = 0; // the header in bits 0 to 7, the data bytes above it
                std::memcpy(&bytes, base + header / 2, sizeof bytes);
                const int16_t* samples = DecodeKeyedFrame(base + header / 2 + 1, std::rotr(bytes, 8), coef, history);
                if constexpr (Keep)
                    std::copy_n(samples, kDSPSamplesPerFrame, out + k);
                std::memcpy(&history, samples + kDSPSamplesPerFrame - 2, sizeof history);
                k += kDSPSamplesPerFrame;
            }
            place.yn1 = static_cast<int16_t>(history >> 16);
            place.yn2 = static_cast<int16_t>(history);
            uint64_t bytes = 0;
            std::memcpy(&bytes, base + header / 2, sizeof bytes);
            place.predScale = static_cast<uint8_t>(bytes);
            place.address = header + 2;
            play.frameAt = place.address;
            play.frameYn1 = place.yn1;
            play.frameYn2 = place.yn2;
            take(DecodeKeyedFrame(base + header / 2 + 1, std::rotr(bytes, 8), coef, history), 0,
                 std::min(count - k, kDSPSamplesPerFrame));
            continue;
        }
        if (inFrame < 2) {
            uint8_t header = 0;
            if (!memory.Read(place.address / 2, &header))
                break;
            place.predScale = header;
            place.address = place.address - inFrame + 2;
        }
        if (place.address >= end)
            break;
        const int16_t* samples = FrameFromDecoded(memory, pb, play, place);
        if (samples == nullptr)
            break;
        const uint32_t at = place.address % kDSPNibblesPerFrame - 2;
        take(samples, at, std::min({count - k, kDSPSamplesPerFrame - at, end - place.address}));
    }
    // The inputs taken here follow each other in the voice's history: the
    // last two are the history it is left with.
    if constexpr (!Keep) {
        if (k - from >= 1)
            out[(k - 1) & 1] = place.yn1;
        if (k - from >= 2)
            out[(k - 2) & 1] = place.yn2;
    }
    pb.addr.currentAddress = place.address;
    pb.adpcm.pred_scale = place.predScale;
    pb.adpcm.yn1 = place.yn1;
    pb.adpcm.yn2 = place.yn2;
    return k;
}

// Fills `out` with the voice's next `count` input samples, as NextSample
// would one by one: from the decoded frames where they can be; the samples
// of a frame they cannot serve that lie before the end address in a run;
// the rest one at a time. Unless `Keep`, only the last sample of each
// parity is written, to out[0] and out[1]: a voice whose samples nobody
// mixes needs only the last two.
template <bool Keep>
void TakeInputs(const GameMemory& memory, AXVPB& voice, Playback& play, uint32_t count, int32_t* out)
{
    const auto slot = [](uint32_t k) { return Keep ? k : k & 1; };
    AXPB& pb = voice.pb;
    const bool adpcm = pb.addr.format == kDSPFormatADPCM;
    for (uint32_t k = TakeDecoded<Keep>(memory, pb, play, 0, count, out); k < count;
         k = TakeDecoded<Keep>(memory, pb, play, k, count, out)) {
        const uint32_t address = pb.addr.currentAddress;
        const uint32_t inFrame = address % kDSPNibblesPerFrame;
        const uint32_t end = pb.addr.endAddress;
        if (!adpcm || play.ended || inFrame < 2 || address >= end) {
            out[slot(k++)] = NextSample(memory, voice, play);
            continue;
        }
        const uint32_t run = std::min({count - k, kDSPNibblesPerFrame - inFrame, end - address});
        const uint64_t last = (uint64_t{address} + run - 1) / 2;
        if (address / 2 < kGuardBytes || last >= memory.size) {
            out[slot(k++)] = NextSample(memory, voice, play);
            continue;
        }
        const uint8_t predScale = static_cast<uint8_t>(pb.adpcm.pred_scale);
        int16_t yn1 = pb.adpcm.yn1;
        int16_t yn2 = pb.adpcm.yn2;
        for (uint32_t a = address; a < address + run; ++a) {
            const uint8_t byte = memory.base[a / 2];
            out[slot(k++)] =
                DSPDecodeSample(a % 2 == 0 ? byte >> 4 : byte & 0xF, predScale, &pb.adpcm.a[0][0], yn1, yn2);
        }
        pb.adpcm.yn1 = yn1;
        pb.adpcm.yn2 = yn2;
        pb.addr.currentAddress = address + run;
    }
}

// Inputs an unheard voice may fall behind by before it is settled: the
// replay that settles it then stays one call.
constexpr uint32_t kMaxBehind = 1u << 30;

// The place of the sample at nibble address `address` (not a header's) in
// a sound's run of samples, and back.
uint64_t SampleIndex(uint64_t address)
{
    return address / kDSPNibblesPerFrame * kDSPSamplesPerFrame + address % kDSPNibblesPerFrame - 2;
}
uint64_t SampleAddress(uint64_t index)
{
    return index / kDSPSamplesPerFrame * kDSPNibblesPerFrame + 2 + index % kDSPSamplesPerFrame;
}

// Moves an ADPCM voice `count` inputs on as NextSample would, reading only
// the header of the frame it stops in: its address and predictor/scale
// move, its history does not. False, with nothing moved, where decoding one
// by one would end the voice (the end address without a loop, a header or
// data byte outside game memory) or the end address is a header's: the
// ordinary path then takes those inputs.
bool SkipUndecoded(const GameMemory& memory, AXPB& pb, uint32_t count)
{
    uint32_t address = pb.addr.currentAddress;
    uint16_t predScale = pb.adpcm.pred_scale;
    const uint32_t end = pb.addr.endAddress;
    if (end % kDSPNibblesPerFrame < 2)
        return false;
    // The usual step: from a sample to one before the end address.
    if (address % kDSPNibblesPerFrame >= 2) {
        const uint64_t lastIndex = SampleIndex(address) + count - 1;
        if (count > 0 && lastIndex < SampleIndex(end)) {
            const uint64_t last = SampleAddress(lastIndex);
            if (address / 2 < kGuardBytes || last / 2 >= memory.size)
                return false;
            if (last / kDSPNibblesPerFrame != address / kDSPNibblesPerFrame)
                pb.adpcm.pred_scale = memory.base[last / kDSPNibblesPerFrame * kDSPFrameBytes];
            pb.addr.currentAddress = static_cast<uint32_t>(last + 1);
            return true;
        }
    }
    while (count > 0) {
        const uint32_t inFrame = address % kDSPNibblesPerFrame;
        const uint32_t first = inFrame < 2 ? address - inFrame + 2 : address; // past a header to read
        if (first > end)
            return false;
        const uint64_t run = std::min<uint64_t>(count, SampleIndex(end) - SampleIndex(first) + 1);
        const uint64_t last = SampleAddress(SampleIndex(first) + run - 1);
        // What it reads lies from the first header (or sample) to the last sample.
        if ((inFrame < 2 ? address - inFrame : first) / 2 < kGuardBytes || last / 2 >= memory.size)
            return false;
        if (inFrame < 2 || last / kDSPNibblesPerFrame != first / kDSPNibblesPerFrame)
            predScale = memory.base[last / kDSPNibblesPerFrame * kDSPFrameBytes];
        count -= static_cast<uint32_t>(run);
        if (last != end) {
            address = static_cast<uint32_t>(last + 1);
            continue;
        }
        if (pb.addr.loopFlag == 0)
            return false;
        address = pb.addr.loopAddress;
        predScale = pb.adpcmLoop.loop_pred_scale;
    }
    pb.addr.currentAddress = address;
    pb.adpcm.pred_scale = predScale;
    return true;
}

// Decodes what an unheard voice skipped, from where its history was last
// known, so that its history and its last two inputs are what decoding all
// along would have left.
void Settle(const GameMemory& memory, AXVPB& voice, Playback& play)
{
    const uint32_t n = play.behind;
    if (n == 0)
        return;
    play.behind = 0;
    voice.pb.addr.currentAddress = play.knownAt;
    voice.pb.adpcm.pred_scale = play.knownPredScale;
    int32_t last[2] = {};
    TakeInputs<false>(memory, voice, play, n, last);
    play.s0 = static_cast<int16_t>(n >= 2 ? last[(n - 2) & 1] : play.s1);
    play.s1 = static_cast<int16_t>(last[(n - 1) & 1]);
}

// Takes an unheard voice's `count` inputs: skipped undecoded where it can
// be, else (settled first) one by one.
void TakeUnheard(const GameMemory& memory, AXVPB& voice, Playback& play, uint32_t count, int32_t* last)
{
    AXPB& pb = voice.pb;
    if (pb.addr.format == kDSPFormatADPCM && !play.ended && count > 0 && play.behind <= kMaxBehind - count) {
        const uint32_t knownAt = pb.addr.currentAddress;
        const uint16_t knownPredScale = pb.adpcm.pred_scale;
        if (SkipUndecoded(memory, pb, count)) {
            if (play.behind == 0) {
                play.knownAt = knownAt;
                play.knownPredScale = knownPredScale;
            }
            play.behind += count;
            return;
        }
    }
    Settle(memory, voice, play);
    TakeInputs<false>(memory, voice, play, count, last);
}

// Outputs of a frame: the main mix and the two auxiliary buses, each in
// four channels (left, right, left and right surround).
constexpr uint32_t kMain = 0, kAuxA = 1, kBuses = 3;
constexpr uint32_t kLeft = 0, kRight = 1, kSurroundLeft = 2, kSurroundRight = 3, kBusChannels = 4;

// What no voice reached stays zero, and costs nothing: a bus or the
// remotes' outputs are cleared, added and read only while `used`.
struct FrameMix {
    int32_t bus[kBuses][kBusChannels][AX_SAMPLES_PER_FRAME];
    int32_t remote[AX_REMOTES][AX_SAMPLES_PER_FRAME];
    bool busUsed[kBuses];
    bool remoteUsed;
};

// Zeros every output a previous frame left behind.
void ClearUsed(FrameMix& mix)
{
    for (uint32_t b = 0; b < kBuses; ++b) {
        if (mix.busUsed[b])
            std::memset(mix.bus[b], 0, sizeof mix.bus[b]);
        mix.busUsed[b] = false;
    }
    if (mix.remoteUsed)
        std::memset(mix.remote, 0, sizeof mix.remote);
    mix.remoteUsed = false;
}

// Whether any of `count` samples is not zero.
bool AnySound(const int32_t* samples, uint32_t count)
{
    int32_t any = 0;
    for (uint32_t i = 0; i < count; ++i)
        any |= samples[i];
    return any != 0;
}

// Where a voice's gains go, and the mixer-control bit that opens each send
// (0: always open).
struct Send {
    uint16_t AXPBMIX::*gain;
    uint32_t bit;
};
constexpr Send kSends[kBuses][kBusChannels] = {
    {{&AXPBMIX::vL, 0}, {&AXPBMIX::vR, 0}, {&AXPBMIX::vS, AX_MIXCTRL_S}, {&AXPBMIX::vAuxCL, AX_MIXCTRL_C_SURROUND}},
    {{&AXPBMIX::vAuxAL, AX_MIXCTRL_A},
     {&AXPBMIX::vAuxAR, AX_MIXCTRL_A},
     {&AXPBMIX::vAuxAS, AX_MIXCTRL_A_S},
     {&AXPBMIX::vAuxCR, AX_MIXCTRL_A_C_SURROUND}},
    {{&AXPBMIX::vAuxBL, AX_MIXCTRL_B},
     {&AXPBMIX::vAuxBR, AX_MIXCTRL_B},
     {&AXPBMIX::vAuxBS, AX_MIXCTRL_B_S},
     {&AXPBMIX::vAuxCS, AX_MIXCTRL_B_C_SURROUND}},
};

struct AuxBus {
    AXAuxCallback callback;
    void* context;
    uint16_t returnVolume;
};
AuxBus s_aux[2];

int32_t Gain(int32_t sample, uint16_t gain) { return static_cast<int32_t>((int64_t{sample} * gain) >> 15); }

// Adds Gain(samples[i], gain) to target[i] over a frame. A voice's samples
// hold 17 bits (16-bit input through a volume below 2.0), so the gain's top
// bit is taken apart: s * (g >> 15) + (s * (g & 0x7FFF) >> 15) gives the same
// value in 32-bit arithmetic, and the loop runs over vectors.
[[gnu::always_inline]] inline void AddSendLoop(int32_t* __restrict target, const int32_t* __restrict samples,
                                               uint16_t gain)
{
    const int32_t top = -static_cast<int32_t>(gain >> 15); // all ones or zero
    const int32_t low = gain & 0x7FFF;
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i)
        target[i] += (samples[i] & top) + ((samples[i] * low) >> 15);
}

// A voice's samples of a frame: output i lies between inputs k and k + 1 at
// 16-bit fraction f (the whole and fraction parts of `start` plus i steps
// of `ratio`), at a volume that moves by a fixed step between the bounds,
// where it then stays. In 32-bit arithmetic with the same values: the
// difference of two inputs (17 bits) times the fraction is taken in two
// 8-bit halves, floor((256 a + b) / 65536) being (a + (b >> 8)) >> 8, and an
// input times a volume fits.
[[gnu::always_inline]] inline void SamplesLoop(const int32_t* __restrict inputs, uint32_t start, uint32_t ratio,
                                               int32_t volume, int32_t delta, int32_t* __restrict samples)
{
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
        const uint32_t position = start + i * ratio;
        const int32_t s0 = inputs[position >> 16];
        const int32_t d = inputs[(position >> 16) + 1] - s0;
        const int32_t f = static_cast<int32_t>(position & 0xFFFF);
        const int32_t in = s0 + ((d * (f >> 8) + ((d * (f & 0xFF)) >> 8)) >> 8);
        const int32_t v = volume + static_cast<int32_t>(i) * delta;
        samples[i] = (in * (v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v))) >> 15;
    }
}

// The loops over wider vectors where the processor has them: integer
// arithmetic, so every machine computes the same values.
template <auto Loop, typename... Args>
[[gnu::target("avx2")]] void Wide(Args... args)
{
    Loop(args...);
}
template <auto Loop, typename... Args>
void Narrow(Args... args)
{
    Loop(args...);
}
// Whether the processor has 256-bit integer vectors; read while statics are
// set up, which may come before the run-time library has read its features.
const bool s_wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

template <auto Loop, typename... Args>
auto Widest(void (*)(Args...))
{
    return s_wide ? Wide<Loop, Args...> : Narrow<Loop, Args...>;
}
void (*const AddSend)(int32_t*, const int32_t*, uint16_t) = Widest<AddSendLoop>(AddSendLoop);
void (*const ComputeSamples)(const int32_t*, uint32_t, uint32_t, int32_t, int32_t, int32_t*) =
    Widest<SamplesLoop>(SamplesLoop);

[[gnu::target("avx2")]] inline __m256i Load8(const int32_t* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// SamplesLoop at a ratio of at most `Windows` (1 or 2), for processors with
// 256-bit vectors: eight outputs at a time lie within 8 x Windows + 1
// inputs, which loads of eight and permutes hand to their lanes. Up to
// kInputsPastEnd inputs past the frame's last are read, and not used.
template <uint32_t Windows>
[[gnu::target("avx2")]] void SamplesWindowed(const int32_t* inputs, uint32_t start, uint32_t ratio, int32_t volume,
                                             int32_t delta, int32_t* samples)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i steps = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(ratio)));
    const __m256i volumeSteps = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(delta));
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    const __m256i fraction = _mm256_set1_epi32(0xFFFF);
    const __m256i seven = _mm256_set1_epi32(7);
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; i += 8) {
        const uint32_t first = start + i * ratio;
        const int32_t* window = inputs + (first >> 16);
        const __m256i position = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(first)), steps);
        const __m256i lane =
            _mm256_sub_epi32(_mm256_srli_epi32(position, 16), _mm256_set1_epi32(static_cast<int32_t>(first >> 16)));
        __m256i s0 = _mm256_permutevar8x32_epi32(Load8(window), lane);
        __m256i s1 = _mm256_permutevar8x32_epi32(Load8(window + 1), lane);
        if constexpr (Windows == 2) {
            // The permutes take a lane's low three bits. Selected by masks:
            // the byte blend's mask test reads chars, unsigned in this build.
            const __m256i second = _mm256_cmpgt_epi32(lane, seven);
            s0 = _mm256_or_si256(_mm256_andnot_si256(second, s0),
                                 _mm256_and_si256(second, _mm256_permutevar8x32_epi32(Load8(window + 8), lane)));
            s1 = _mm256_or_si256(_mm256_andnot_si256(second, s1),
                                 _mm256_and_si256(second, _mm256_permutevar8x32_epi32(Load8(window + 9), lane)));
        }
        const __m256i d = _mm256_sub_epi32(s1, s0);
        const __m256i f = _mm256_and_si256(position, fraction);
        const __m256i high = _mm256_mullo_epi32(d, _mm256_srli_epi32(f, 8));
        const __m256i low = _mm256_srai_epi32(_mm256_mullo_epi32(d, _mm256_and_si256(f, lowByte)), 8);
        const __m256i in = _mm256_add_epi32(s0, _mm256_srai_epi32(_mm256_add_epi32(high, low), 8));
        const __m256i v = _mm256_add_epi32(_mm256_set1_epi32(volume + static_cast<int32_t>(i) * delta), volumeSteps);
        const __m256i gain = _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), fraction);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + i), _mm256_srai_epi32(_mm256_mullo_epi32(in, gain), 15));
    }
}

// The end of a voice's frame: its place between inputs (`end`, 16.16, the
// frame's last position) and its volume envelope move on.
void EndFrame(AXPB& pb, Playback& play, uint32_t end)
{
    play.frac = end & 0xFFFF;
    if (pb.ve.currentDelta != 0) { // most voices hold their level
        const int32_t volume = pb.ve.currentVolume + static_cast<int32_t>(AX_SAMPLES_PER_FRAME) * pb.ve.currentDelta;
        pb.ve.currentVolume = static_cast<uint16_t>(volume < 0 ? 0 : (volume > 0xFFFF ? 0xFFFF : volume));
    }
    pb.src.currentAddressFrac = static_cast<uint16_t>(play.frac);
}

// Plans an unheard voice's usual frames (Playback::step, room): the inputs
// it may take from where it stands, each in game memory (whose size is
// fixed for the run) before its end address, and while it falls behind by
// no more than kMaxBehind. No room where those frames do not apply: a voice
// of another format, not yet primed, ended, at a frame header, or whose end
// address is a header's. Out of line: a plan lasts many frames.
[[gnu::noinline]] void PlanUnheard(const GameMemory& memory, const AXPB& pb, Playback& play)
{
    play.step = AX_SAMPLES_PER_FRAME * std::min(uint32_t{pb.src.ratioHi} << 16 | pb.src.ratioLo, kMaxFixedRatio);
    play.room = 0;
    const uint32_t address = pb.addr.currentAddress;
    const uint32_t endAddress = pb.addr.endAddress;
    if (pb.addr.format != kDSPFormatADPCM || !play.primed || play.ended || address % kDSPNibblesPerFrame < 2 ||
        endAddress % kDSPNibblesPerFrame < 2 || address / 2 < kGuardBytes)
        return;
    // The sample addresses below the first one it may not read, counted as
    // SampleIndex counts them.
    const uint64_t limit = std::min<uint64_t>(endAddress, memory.size * 2);
    const uint64_t below = limit / kDSPNibblesPerFrame * kDSPSamplesPerFrame +
                           std::max<uint64_t>(limit % kDSPNibblesPerFrame, 2) - 2;
    const uint64_t at = SampleIndex(address);
    if (below > at)
        play.room = static_cast<uint32_t>(std::min<uint64_t>(below - at, kMaxBehind - play.behind));
}

// An unheard frame of a playing ADPCM voice whose inputs all lie in game
// memory before its end address, most frames of most voices: it moves on
// without decoding, as the general frame's skip would, in a few steps of
// 32-bit arithmetic, within the room its plan left. False, with nothing
// changed but the plan, for any other frame.
[[gnu::always_inline]] inline bool MoveUnheard(const GameMemory& memory, AXPB& pb, Playback& play)
{
    uint32_t end = play.frac + play.step;
    uint32_t count = end >> 16;
    if (count - 1 >= play.room) { // no inputs, or more than the room
        PlanUnheard(memory, pb, play);
        end = play.frac + play.step;
        count = end >> 16;
        if (count - 1 >= play.room)
            return false;
    }
    const uint32_t address = pb.addr.currentAddress;
    const uint32_t inFrame = address % kDSPNibblesPerFrame;
    if (inFrame < 2)
        return false;
    play.room -= count;
    // The last input, counted in samples from its frame's first, and its
    // address: sample addresses grow with the samples they hold.
    const uint32_t last = inFrame - 2 + count - 1;
    const uint32_t lastAddress = address - inFrame + last / kDSPSamplesPerFrame * kDSPNibblesPerFrame + 2 +
                                 last % kDSPSamplesPerFrame;
    if (play.behind == 0) {
        play.knownAt = address;
        play.knownPredScale = pb.adpcm.pred_scale;
    }
    play.behind += count;
    if (last >= kDSPSamplesPerFrame)
        pb.adpcm.pred_scale = memory.base[lastAddress / kDSPNibblesPerFrame * kDSPFrameBytes];
    pb.addr.currentAddress = lastAddress + 1;
    EndFrame(pb, play, end);
    return true;
}

// One frame of a voice: it takes its inputs and moves on; its samples are
// worked out only when the frame's mix is heard and the voice feeds a send.
// A copy for a mix nobody hears keeps that frame, which only moves the
// voice on, short.
template <bool Heard>
void MixVoice(const GameMemory& memory, AXVPB& voice, Playback& play, FrameMix& mix)
{
    AXPB& pb = voice.pb;
    if constexpr (!Heard) {
        if (MoveUnheard(memory, pb, play))
            return;
    }
    play.room = 0; // this frame may move the voice anywhere
    if (pb.addr.format != kDSPFormatADPCM && pb.addr.format != AX_PB_FORMAT_PCM16 && !play.ended)
        EndNow(play);
    if (Heard || !play.primed)
        Settle(memory, voice, play);
    if (!play.primed) {
        play.s0 = NextSample(memory, voice, play);
        play.s1 = NextSample(memory, voice, play);
        play.primed = true;
    }
    // The sends this voice feeds in this frame: those with a gain, and none
    // while its envelope holds it at silence (they would add zeros) or
    // nobody hears the mix.
    int32_t* targets[kBuses * kBusChannels + AX_REMOTES];
    uint16_t gains[kBuses * kBusChannels + AX_REMOTES];
    uint32_t sends = 0;
    const bool silent = !Heard || (pb.ve.currentVolume == 0 && pb.ve.currentDelta <= 0);
    for (uint32_t b = 0; b < kBuses && !silent; ++b) {
        for (uint32_t c = 0; c < kBusChannels; ++c) {
            const Send& send = kSends[b][c];
            if ((send.bit != 0 && (pb.mix.mixerCtrl & send.bit) == 0) || pb.mix.*send.gain == 0)
                continue;
            targets[sends] = mix.bus[b][c];
            gains[sends++] = pb.mix.*send.gain;
            mix.busUsed[b] = true;
        }
    }
    if (pb.rmtOn != 0 && !silent) {
        const uint16_t remoteGains[AX_REMOTES] = {pb.rmtMix.vMain0, pb.rmtMix.vMain1, pb.rmtMix.vMain2,
                                                  pb.rmtMix.vMain3};
        for (uint32_t r = 0; r < AX_REMOTES; ++r) {
            if (remoteGains[r] == 0)
                continue;
            targets[sends] = mix.remote[r];
            gains[sends++] = remoteGains[r];
            mix.remoteUsed = true;
        }
    }
    // The frame takes its inputs first, then computes its samples.
    const uint32_t ratio = std::min(uint32_t{pb.src.ratioHi} << 16 | pb.src.ratioLo, kMaxFixedRatio);
    const uint32_t start = play.frac;
    const uint32_t end = start + AX_SAMPLES_PER_FRAME * ratio;
    const uint32_t taken = end >> 16;
    int32_t inputs[kMaxInputs + 2 + kInputsPastEnd];
    inputs[0] = play.s0;
    inputs[1] = play.s1;
    const bool keep = sends > 0;
    if (keep)
        TakeInputs<true>(memory, voice, play, taken, inputs + 2);
    else if (Heard)
        TakeInputs<false>(memory, voice, play, taken, inputs + 2);
    else
        TakeUnheard(memory, voice, play, taken, inputs + 2);
    if (keep) {
        int32_t samples[AX_SAMPLES_PER_FRAME];
        std::fill_n(inputs + taken + 2, kInputsPastEnd, 0); // read, not used, by the windowed loops
        if (s_wide && ratio <= kFixedOne)
            SamplesWindowed<1>(inputs, start, ratio, pb.ve.currentVolume, pb.ve.currentDelta, samples);
        else if (s_wide && ratio <= 2 * kFixedOne)
            SamplesWindowed<2>(inputs, start, ratio, pb.ve.currentVolume, pb.ve.currentDelta, samples);
        else
            ComputeSamples(inputs, start, ratio, pb.ve.currentVolume, pb.ve.currentDelta, samples);
        for (uint32_t s = 0; s < sends; ++s)
            AddSend(targets[s], samples, gains[s]);
    }
    // The last two inputs: taken ones where they were kept by parity; a
    // voice behind keeps the pair it had when its history was last known.
    const auto input = [&](uint32_t i) { return keep || i < 2 ? inputs[i] : inputs[2 + ((i - 2) & 1)]; };
    if (play.behind == 0) {
        play.s0 = static_cast<int16_t>(input(taken));
        play.s1 = static_cast<int16_t>(input(taken + 1));
    }
    EndFrame(pb, play, end);
    // Its last sample has gone out once both inputs come from past the end.
    if (play.pastEnd >= 2)
        pb.state = AX_PB_STATE_STOP;
}

// Each auxiliary bus through its callback and back into the main mix; a
// callback that returns silence adds nothing.
void ReturnAuxBuses(FrameMix& mix)
{
    for (uint32_t a = 0; a < 2; ++a) {
        const AuxBus& aux = s_aux[a];
        if (aux.callback == nullptr)
            continue;
        int32_t(&bus)[kBusChannels][AX_SAMPLES_PER_FRAME] = mix.bus[kAuxA + a];
        AXAuxBuffers buffers = {bus[kLeft], bus[kRight], bus[kSurroundLeft], bus[kSurroundRight]};
        aux.callback(&buffers, aux.context);
        // What it returned stays in the bus until the next frame clears it.
        mix.busUsed[kAuxA + a] = AnySound(&bus[0][0], kBusChannels * AX_SAMPLES_PER_FRAME);
        if (!mix.busUsed[kAuxA + a] || aux.returnVolume == 0)
            continue;
        mix.busUsed[kMain] = true;
        for (uint32_t c = 0; c < kBusChannels; ++c)
            for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i)
                mix.bus[kMain][c][i] += Gain(bus[c][i], aux.returnVolume);
    }
}

void PushRemote(const FrameMix& mix)
{
    // Nobody takes them: the oldest make room.
    const uint32_t over = std::max(s_remoteCount + AX_RMT_SAMPLES_PER_FRAME, kRemoteRing) - kRemoteRing;
    s_remoteStart = (s_remoteStart + over) % kRemoteRing;
    s_remoteCount -= over;
    if (!mix.remoteUsed) {
        // Silence, most frames: the frame's samples are at most two runs of the ring.
        if (s_remoteSilence < kRemoteRing) {
            const uint32_t at = (s_remoteStart + s_remoteCount) % kRemoteRing;
            const uint32_t first = std::min(AX_RMT_SAMPLES_PER_FRAME, kRemoteRing - at);
            for (int16_t(&ring)[kRemoteRing] : s_remote) {
                std::fill_n(ring + at, first, int16_t{0});
                std::fill_n(ring, AX_RMT_SAMPLES_PER_FRAME - first, int16_t{0});
            }
            s_remoteSilence += AX_RMT_SAMPLES_PER_FRAME;
        }
        s_remoteCount += AX_RMT_SAMPLES_PER_FRAME;
        return;
    }
    s_remoteSilence = 0;
    for (uint32_t j = 0; j < AX_RMT_SAMPLES_PER_FRAME; ++j) {
        const uint32_t at = (s_remoteStart + s_remoteCount + j) % kRemoteRing;
        const uint32_t lo = j * AX_SAMPLES_PER_FRAME / AX_RMT_SAMPLES_PER_FRAME;
        const uint32_t hi = (j + 1) * AX_SAMPLES_PER_FRAME / AX_RMT_SAMPLES_PER_FRAME;
        for (uint32_t r = 0; r < AX_REMOTES; ++r) {
            int32_t sum = 0;
            for (uint32_t i = lo; i < hi; ++i)
                sum += mix.remote[r][i];
            s_remote[r][at] = Clamp16(sum / static_cast<int32_t>(hi - lo));
        }
    }
    s_remoteCount += AX_RMT_SAMPLES_PER_FRAME;
}

// Callbacks of voices dropped before this frame, now that it is mixed.
void RunDropCallbacks()
{
    if (!s_dropped)
        return;
    // A callback that drops another voice sets it again.
    s_dropped = false;
    for (uint32_t i = 0; i < kRecords; ++i) {
        if (s_recordState[i] != Record::Dropped)
            continue;
        s_recordState[i] = Record::Free;
        if (s_records[i].callback != nullptr)
            s_records[i].callback(&s_records[i]);
    }
}

void RenderFrame(OSAlarm* /*alarm*/, OSContext* /*context*/)
{
    host_ax::MixerLock lock;
    static FrameMix mix; // zero, and kept clear of what a frame leaves behind
    ClearUsed(mix);
    const GameMemory memory = GameMemory::Now();
    // Unheard, the voices only move along: the effects on the auxiliary
    // buses have nothing to work on.
    const bool heard = host_ai::IsHeard();
    const auto mixVoices = [&](auto mixVoice) {
        for (uint64_t slots = s_boundSlots; slots != 0; slots &= slots - 1) {
            const int v = std::countr_zero(slots);
            AXVPB* voice = s_voices[v];
            if (voice->pb.state == AX_PB_STATE_RUN)
                mixVoice(memory, *voice, *s_voicePlayback[v], mix);
        }
    };
    if (heard)
        mixVoices(MixVoice<true>);
    else
        mixVoices(MixVoice<false>);
    if (heard)
        ReturnAuxBuses(mix);
    const auto& main = mix.bus[kMain];
    int16_t out[AX_SAMPLES_PER_FRAME * 2] = {};
    if (mix.busUsed[kMain]) {
        int32_t left[AX_SAMPLES_PER_FRAME];
        int32_t right[AX_SAMPLES_PER_FRAME];
        for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
            left[i] = main[kLeft][i] + Gain(main[kSurroundLeft][i], kFoldGain);
            right[i] = main[kRight][i] + Gain(main[kSurroundRight][i], kFoldGain);
        }
        if (s_compressor != 0)
            s_compression.Apply(left, right, AX_SAMPLES_PER_FRAME);
        for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
            out[2 * i] = Clamp16(left[i]);
            out[2 * i + 1] = Clamp16(right[i]);
        }
    } else if (s_compressor != 0) {
        s_compression.Rest(AX_SAMPLES_PER_FRAME);
    }
    host_ai::Output(out, AX_SAMPLES_PER_FRAME);
    PushRemote(mix);
    ++s_framesMixed;
    RunDropCallbacks();
    if (s_frameCallback != nullptr)
        s_frameCallback();
}

// The voice `priority` may take: a free one, else the lowest-priority voice
// below it (acquired first among equals); kAXNoVoice when none.
uint32_t FindVoice(uint32_t priority)
{
    uint32_t best = kAXNoVoice;
    for (uint32_t v = 0; v < AX_MAX_VOICES; ++v) {
        const AXVPB* voice = s_voices[v];
        if (voice == nullptr)
            return v;
        if (voice->priority >= priority)
            continue;
        const AXVPB* current = best != kAXNoVoice ? s_voices[best] : nullptr;
        if (current == nullptr || voice->priority < current->priority ||
            (voice->priority == current->priority &&
             s_acquired[RecordIndex(voice)] < s_acquired[RecordIndex(current)]))
            best = v;
    }
    return best;
}

// Settles a voice before a change to what decoding it follows (addresses,
// loop, type, predictor), which the skipped inputs were taken under.
void SettleBound(AXVPB* voice)
{
    Playback& play = s_playback[RecordIndex(voice)];
    Settle(GameMemory::Now(), *voice, play);
    play.room = 0;
}

} // namespace

void AXInit()
{
    host_ax::MixerLock lock;
    // Kept from an earlier start: its frames are known by what decoding
    // them depends on, not by the sounds of that start.
    if (s_decoded == nullptr)
        s_decoded = static_cast<DecodedSet*>(host_arena::MapHugeSideMemory(sizeof(DecodedSet) * kDecodedSets));
    for (uint32_t i = 0; i < kRecords; ++i) {
        s_records[i] = AXVPB{};
        s_records[i].index = kAXNoVoice;
        s_recordState[i] = Record::Free;
    }
    s_dropped = false;
    for (AXVPB*& voice : s_voices)
        voice = nullptr;
    s_boundSlots = 0;
    s_mode = AX_MODE_STEREO;
    s_compressor = 0;
    s_compression.Reset();
    s_framesMixed = 0;
    s_remoteStart = s_remoteCount = 0;
    for (AuxBus& aux : s_aux)
        aux = {nullptr, nullptr, 0x8000};
    s_frameCallback = nullptr;
    constexpr OSTime kFrameTicks = OSMicrosecondsToTicks(3000);
    OSCreateAlarm(&s_frameAlarm);
    OSSetPeriodicAlarm(&s_frameAlarm, OSGetTime() + kFrameTicks, kFrameTicks, RenderFrame);
}

void AXQuit()
{
    host_ax::MixerLock lock;
    OSCancelAlarm(&s_frameAlarm);
}

void AXSetMode(uint32_t mode)
{
    host_ax::MixerLock lock;
    s_mode = mode;
}
uint32_t AXGetMode()
{
    host_ax::MixerLock lock;
    return s_mode;
}
void AXSetCompressor(uint32_t on)
{
    host_ax::MixerLock lock;
    s_compressor = on;
}
uint32_t AXGetMaxVoices() { return AX_MAX_VOICES; }

AXFrameCallback AXRegisterCallback(AXFrameCallback callback)
{
    host_ax::MixerLock lock;
    const AXFrameCallback previous = s_frameCallback;
    s_frameCallback = callback;
    return previous;
}

AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, void* userContext)
{
    host_ax::MixerLock lock;
    uint32_t record = 0;
    while (record < kRecords && s_recordState[record] != Record::Free)
        ++record;
    const uint32_t v = FindVoice(priority);
    if (record == kRecords || v == kAXNoVoice)
        return nullptr;
    if (AXVPB* victim = s_voices[v]; victim != nullptr) {
        victim->index = kAXNoVoice;
        s_recordState[RecordIndex(victim)] = Record::Dropped;
        s_dropped = true;
    }
    AXVPB& voice = s_records[record];
    voice = AXVPB{};
    voice.index = v;
    voice.priority = priority;
    voice.callback = callback;
    voice.userContext = userContext;
    voice.pb.ve.currentVolume = 0x8000;
    voice.pb.src.ratioHi = 1;
    s_playback[record] = Playback{};
    s_recordState[record] = Record::Bound;
    s_acquired[record] = s_acquisitions++;
    s_voices[v] = &voice;
    s_voicePlayback[v] = &s_playback[record];
    s_boundSlots |= uint64_t{1} << v;
    return &voice;
}

void AXFreeVoice(AXVPB* voice)
{
    host_ax::MixerLock lock;
    if (voice == nullptr || voice < s_records || voice >= s_records + kRecords)
        return;
    const uint32_t record = RecordIndex(voice);
    if (s_recordState[record] == Record::Bound) {
        s_voices[voice->index] = nullptr;
        s_boundSlots &= ~(uint64_t{1} << voice->index);
    }
    // A dropped voice given up before its callback ran needs no callback.
    s_recordState[record] = Record::Free;
    voice->index = kAXNoVoice;
}

void AXSetVoicePriority(AXVPB* voice, uint32_t priority)
{
    host_ax::MixerLock lock;
    if (Bound(voice))
        voice->priority = priority;
}

void AXSetVoiceState(AXVPB* voice, uint16_t state)
{
    host_ax::MixerLock lock;
    if (Bound(voice))
        voice->pb.state = state;
}

void AXSetVoiceType(AXVPB* voice, uint16_t type)
{
    host_ax::MixerLock lock;
    if (!Bound(voice))
        return;
    SettleBound(voice);
    voice->pb.type = type;
}

void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr)
{
    host_ax::MixerLock lock;
    if (!Bound(voice))
        return;
    SettleBound(voice);
    voice->pb.addr = *addr;
    s_playback[RecordIndex(voice)] = Playback{};
}

void AXSetVoiceEndAddr(AXVPB* voice, uint32_t address)
{
    host_ax::MixerLock lock;
    if (!Bound(voice))
        return;
    SettleBound(voice);
    voice->pb.addr.endAddress = address;
}

void AXSetVoiceLoop(AXVPB* voice, uint16_t loop)
{
    host_ax::MixerLock lock;
    if (!Bound(voice))
        return;
    SettleBound(voice);
    voice->pb.addr.loopFlag = loop;
}

void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm)
{
    host_ax::MixerLock lock;
    if (!Bound(voice))
        return;
    SettleBound(voice);
    voice->pb.adpcm = *adpcm;
}

void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop)
{
    host_ax::MixerLock lock;
    if (!Bound(voice))
        return;
    SettleBound(voice);
    voice->pb.adpcmLoop = *loop;
}

void AXSetVoiceSrc(AXVPB* voice, const AXPBSRC* src)
{
    host_ax::MixerLock lock;
    if (!Bound(voice))
        return;
    SettleBound(voice);
    voice->pb.src = *src;
    Playback& play = s_playback[RecordIndex(voice)];
    play.frac = src->currentAddressFrac;
    play.primed = false;
}

void AXSetVoiceSrcType(AXVPB* voice, uint32_t type)
{
    host_ax::MixerLock lock;
    if (Bound(voice))
        voice->pb.srcSelect = static_cast<uint16_t>(type);
}

void AXSetVoiceSrcRatio(AXVPB* voice, float ratio)
{
    host_ax::MixerLock lock;
    if (!Bound(voice))
        return;
    const float clamped = ratio > 0.0f ? (ratio < kMaxRatio ? ratio : kMaxRatio) : 0.0f;
    const auto fixed = static_cast<uint32_t>(clamped * static_cast<float>(kFixedOne));
    voice->pb.src.ratioHi = static_cast<uint16_t>(fixed >> 16);
    voice->pb.src.ratioLo = static_cast<uint16_t>(fixed);
    // Pitch changes every frame or two: the unheard plan keeps its room.
    s_playback[RecordIndex(voice)].step = AX_SAMPLES_PER_FRAME * std::min(fixed, kMaxFixedRatio);
}

void AXSetVoiceMix(AXVPB* voice, const AXPBMIX* mix)
{
    host_ax::MixerLock lock;
    if (Bound(voice))
        voice->pb.mix = *mix;
}

void AXSetVoiceVe(AXVPB* voice, const AXPBVE* ve)
{
    host_ax::MixerLock lock;
    if (Bound(voice))
        voice->pb.ve = *ve;
}

void AXSetVoiceRmtOn(AXVPB* voice, uint16_t on)
{
    host_ax::MixerLock lock;
    if (Bound(voice))
        voice->pb.rmtOn = on;
}

void AXSetVoiceRmtMix(AXVPB* voice, const AXPBRMTMIX* mix)
{
    host_ax::MixerLock lock;
    if (Bound(voice))
        voice->pb.rmtMix = *mix;
}

void AXRegisterAuxACallback(AXAuxCallback callback, void* context)
{
    host_ax::MixerLock lock;
    s_aux[0] = {callback, context, s_aux[0].returnVolume};
}
void AXRegisterAuxBCallback(AXAuxCallback callback, void* context)
{
    host_ax::MixerLock lock;
    s_aux[1] = {callback, context, s_aux[1].returnVolume};
}
void AXSetAuxAReturnVolume(uint16_t volume)
{
    host_ax::MixerLock lock;
    s_aux[0].returnVolume = volume;
}
void AXSetAuxBReturnVolume(uint16_t volume)
{
    host_ax::MixerLock lock;
    s_aux[1].returnVolume = volume;
}

uint32_t AXRmtGetSamplesLeft()
{
    host_ax::MixerLock lock;
    return s_remoteCount;
}

uint32_t AXRmtGetSamples(uint32_t remote, int16_t* samples, uint32_t count)
{
    host_ax::MixerLock lock;
    if (remote >= AX_REMOTES)
        return 0;
    const uint32_t n = count < s_remoteCount ? count : s_remoteCount;
    // The oldest n of the ring, in at most two runs.
    const uint32_t first = std::min(n, kRemoteRing - s_remoteStart);
    std::copy_n(s_remote[remote] + s_remoteStart, first, samples);
    std::copy_n(s_remote[remote], n - first, samples + first);
    return n;
}

void AXRmtAdvancePtr(uint32_t count)
{
    host_ax::MixerLock lock;
    const uint32_t n = count < s_remoteCount ? count : s_remoteCount;
    s_remoteStart = (s_remoteStart + n) % kRemoteRing;
    s_remoteCount -= n;
}

namespace host_ax {

MixerLock::MixerLock() { OSLockMutex(&Mixer()); }
MixerLock::~MixerLock() { OSUnlockMutex(&Mixer()); }

uint64_t FramesRendered() { return s_framesMixed; }
uint16_t AuxReturnVolume(uint32_t bus) { return bus < 2 ? s_aux[bus].returnVolume : 0; }

} // namespace host_ax
