#pragma once

#include <cstdint>

// The voice mixer. 64 voices play DSP-ADPCM sample data (DSPADPCM.h) from
// game memory, resampled, shaped by a volume envelope and mixed into the
// main output (handed to AI), two surround channels folded into their sides,
// two auxiliary buses whose callbacks (an effect, AXFX.h) return them to the
// main mix, and four remote-speaker outputs at 6 kHz.
//
// Time: the mixer renders 3-ms frames (96 samples at 32 kHz) from an alarm
// (OSAlarm.h) that fires every 3 ms of the time base from AXInit on, so a
// run on the virtual clock renders the same samples whatever the spacing of
// the retraces that deliver the alarms. Changes made between frames take
// effect at the next frame. A voice that reaches its end stops at the end of
// the frame in which it played its last sample.
//
// Addresses: a voice's addresses count nibbles of game memory: twice the
// arena address (HostArena.h) of a byte, plus 1 for its low nibble. The
// mixer reads only inside the arena; a voice that points outside it stops.
//
// Voices are acquired with a priority (1 lowest .. 31 highest). When all
// are taken, an acquisition drops the lowest-priority voice below its own
// (the one acquired first among equals); the dropped voice's callback runs
// after the next frame is mixed, never inside the mixer's walk over the
// voices, and until then the old owner's record of it is cut off from the
// mixer (calls on it do nothing), so it cannot disturb the new owner.
//
// Threads: every AX call and each mixed frame, with the callbacks it runs,
// hold the mixer's lock (host_ax::MixerLock), so any thread may call AX; a
// thread that needs the mixer to stand still across several calls holds the
// lock around them.

struct AXVPB;
using AXVoiceCallback = void (*)(AXVPB* voice);
// Runs once per audio frame, after the frame is mixed.
using AXFrameCallback = void (*)();

// One frame of an auxiliary bus: four channels of AX_SAMPLES_PER_FRAME
// samples at the mix's scale. The bus's callback gets them as `data` and
// replaces them with what returns to the main mix.
struct AXAuxBuffers {
    int32_t* left;
    int32_t* right;
    int32_t* surroundLeft;
    int32_t* surroundRight;
};
using AXAuxCallback = void (*)(void* data, void* context);

inline constexpr uint32_t AX_MAX_VOICES = 64;
inline constexpr uint32_t AX_SAMPLE_RATE = 32000;
inline constexpr uint32_t AX_SAMPLES_PER_FRAME = 96;    // one 3-ms frame
inline constexpr uint32_t AX_RMT_SAMPLES_PER_FRAME = 18; // 6 kHz
inline constexpr uint32_t AX_REMOTES = 4;
inline constexpr uint32_t AX_PRIORITY_MAX = 31;

inline constexpr uint16_t AX_PB_STATE_STOP = 0;
inline constexpr uint16_t AX_PB_STATE_RUN = 1;
inline constexpr uint16_t AX_PB_TYPE_NORMAL = 0; // a loop restores the loop history
inline constexpr uint16_t AX_PB_TYPE_STREAM = 1; // a loop keeps the running history
inline constexpr uint16_t AX_SRC_TYPE_LINEAR = 1;
// Sample formats of AXPBADDR::format besides DSP-ADPCM (DSPADPCM.h).
inline constexpr uint16_t AX_PB_FORMAT_PCM16 = 0x10;

inline constexpr uint32_t AX_MODE_STEREO = 0;
inline constexpr uint32_t AX_MODE_DPL2 = 2;

// Mixer-control bits the host mixer reads (the others are kept as set):
inline constexpr uint32_t AX_MIXCTRL_S = 0x00000008;         // vS feeds the left surround
inline constexpr uint32_t AX_MIXCTRL_C_SURROUND = 0x04000000; // vAuxCL feeds the right surround
inline constexpr uint32_t AX_MIXCTRL_A = 0x00010000;            // vAuxAL, vAuxAR feed aux A's left and right
inline constexpr uint32_t AX_MIXCTRL_A_S = 0x00020000;          // vAuxAS feeds aux A's left surround
inline constexpr uint32_t AX_MIXCTRL_A_C_SURROUND = 0x08000000; // vAuxCR feeds aux A's right surround
inline constexpr uint32_t AX_MIXCTRL_B = 0x00200000;            // vAuxBL, vAuxBR feed aux B's left and right
inline constexpr uint32_t AX_MIXCTRL_B_S = 0x00400000;          // vAuxBS feeds aux B's left surround
inline constexpr uint32_t AX_MIXCTRL_B_C_SURROUND = 0x20000000; // vAuxCS feeds aux B's right surround

// Gains are 0x8000 for 1.0.
struct AXPBMIX {
    uint16_t vL, vR, vS;
    uint16_t vAuxAL, vAuxAR, vAuxAS;
    uint16_t vAuxBL, vAuxBR, vAuxBS;
    uint16_t vAuxCL, vAuxCR, vAuxCS;
    uint32_t mixerCtrl;
};

// Volume envelope: a gain applied before the mix, moved by currentDelta
// every sample.
struct AXPBVE {
    uint16_t currentVolume;
    int16_t currentDelta;
};

// Addresses count nibbles for DSP-ADPCM, and 16-bit samples (half the arena
// address; big-endian, as the console's memory held them) for
// AX_PB_FORMAT_PCM16; other formats play nothing.
struct AXPBADDR {
    uint16_t loopFlag;
    uint16_t format;
    uint32_t loopAddress;
    uint32_t endAddress; // the last nibble or sample played
    uint32_t currentAddress;
};

struct AXPBADPCM {
    int16_t a[8][2]; // coefficient pairs
    uint16_t gain;
    uint16_t pred_scale;
    int16_t yn1;
    int16_t yn2;
};

struct AXPBADPCMLOOP {
    uint16_t loop_pred_scale;
    int16_t loop_yn1;
    int16_t loop_yn2;
};

// Resampling: input samples per output sample in 16.16 fixed point, 0 ..
// 8 (a higher ratio plays at 8).
struct AXPBSRC {
    uint16_t ratioHi;
    uint16_t ratioLo;
    uint16_t currentAddressFrac;
};

// Per-remote gains of the remote-speaker outputs.
struct AXPBRMTMIX {
    uint16_t vMain0, vAux0, vMain1, vAux1, vMain2, vAux2, vMain3, vAux3;
};

// The state of a voice as the game last set it; the mixer moves `state`
// and `addr.currentAddress` as it plays.
struct AXPB {
    uint16_t state;
    uint16_t type;
    uint16_t srcSelect;
    uint16_t rmtOn;
    AXPBADDR addr;
    AXPBADPCM adpcm;
    AXPBADPCMLOOP adpcmLoop;
    AXPBSRC src;
    AXPBMIX mix;
    AXPBVE ve;
    AXPBRMTMIX rmtMix;
};

struct AXVPB {
    uint32_t index; // the mixer's voice, or kAXNoVoice once dropped or freed
    uint32_t priority;
    void* userContext;
    AXVoiceCallback callback;
    AXPB pb;
};
inline constexpr uint32_t kAXNoVoice = 0xFFFFFFFFu;

// Starts the mixer: all voices free, frames from now on, outputs empty.
void AXInit();
// Stops the mixer (the console is being handed back to the system): no
// frame is mixed until the next AXInit.
void AXQuit();
void AXSetMode(uint32_t mode);
uint32_t AXGetMode();
// On, the main output passes the compressor (AXCompressor.h) before it is
// clamped to 16 bits. AXInit switches it off.
void AXSetCompressor(uint32_t on);
uint32_t AXGetMaxVoices();
// Sets the audio-frame callback (null: none) and returns the one it replaces.
// AXInit clears it.
AXFrameCallback AXRegisterCallback(AXFrameCallback callback);

// A voice, stopped and silent, or null when none can be had.
AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, void* userContext);
void AXFreeVoice(AXVPB* voice);
void AXSetVoicePriority(AXVPB* voice, uint32_t priority);
void AXSetVoiceState(AXVPB* voice, uint16_t state);
void AXSetVoiceType(AXVPB* voice, uint16_t type);
void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr);
void AXSetVoiceEndAddr(AXVPB* voice, uint32_t address);
// Whether the voice jumps to its loop address after its end address (else it stops there).
void AXSetVoiceLoop(AXVPB* voice, uint16_t loop);
void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm);
void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop);
void AXSetVoiceSrc(AXVPB* voice, const AXPBSRC* src);
void AXSetVoiceSrcType(AXVPB* voice, uint32_t type);
// Input samples per output sample, 0 .. 8.
void AXSetVoiceSrcRatio(AXVPB* voice, float ratio);
void AXSetVoiceMix(AXVPB* voice, const AXPBMIX* mix);
void AXSetVoiceVe(AXVPB* voice, const AXPBVE* ve);
void AXSetVoiceRmtOn(AXVPB* voice, uint16_t on);
void AXSetVoiceRmtMix(AXVPB* voice, const AXPBRMTMIX* mix);

// The auxiliary buses: a bus without a callback returns nothing; a return
// volume of 0x8000 adds the callback's output at full level (65535 is about
// twice). AXInit clears the callbacks and sets both volumes to 0x8000.
void AXRegisterAuxACallback(AXAuxCallback callback, void* context);
void AXRegisterAuxBCallback(AXAuxCallback callback, void* context);
void AXSetAuxAReturnVolume(uint16_t volume);
void AXSetAuxBReturnVolume(uint16_t volume);

// The remote-speaker outputs: samples waiting (the same for every remote),
// up to `count` of remote `remote`'s copied out (returns how many), and the
// oldest `count` of every remote consumed.
uint32_t AXRmtGetSamplesLeft();
uint32_t AXRmtGetSamples(uint32_t remote, int16_t* samples, uint32_t count);
void AXRmtAdvancePtr(uint32_t count);

namespace host_ax {

// Voice records: the mixer's voices plus room for dropped voices whose
// callbacks wait for the end of the next frame. Every AXVPB is one of them.
inline constexpr uint32_t kVoiceRecords = 2 * AX_MAX_VOICES;

// Holds the mixer's lock (recursive) while it lives.
class MixerLock {
public:
    MixerLock();
    ~MixerLock();
    MixerLock(const MixerLock&) = delete;
    MixerLock& operator=(const MixerLock&) = delete;
};

// Frames rendered since AXInit.
uint64_t FramesRendered();
// An auxiliary bus's return volume (0 A, 1 B).
uint16_t AuxReturnVolume(uint32_t bus);

} // namespace host_ax
