#pragma once

#include <cstdint>
#include <memory>

#include "race/GhostFormat.h"

class Racer;
class RacerInfo;
struct AnimLogicUpdateParams;

// A racer's ghost: either the recorder of its own racer's drive (the
// source) or the player that drives its racer from a recording: the best
// lap a source of the same race hands over, a compressed clip from the save
// data or the leaderboards, or a ghost file. Every racer owns one. The race
// manager updates it once per logic tick; the racer's lap record tells it of
// laps and of the race's end. A source records each tick into its current
// lap and keeps the fastest lap as its best lap, which the time-trial
// results compress into a clip of at most GhostClip::kMaxClipBytes.
//
// Life cycle: Init on a reset ghost (before its racer's set-up), Allocate
// from the racer's set-up, Update each tick, Reset at the racer's clean-up.
class GhostData {
public:
    static constexpr uint32_t kFileNameSize = 128;

    GhostData() = default;
    GhostData(const GhostData&) = delete;
    GhostData& operator=(const GhostData&) = delete;

    // The two recording buffers, when there are none in use yet and either
    // `force` or this ghost is a source; each gets a fresh header.
    void Allocate(bool force);
    // Sets the ghost up as `type` for `racer`. `other` is a source's ghost
    // racer, or the host whose lap clock paces a replay. `data` is a clip of
    // `dataSize` bytes (game-clip and leaderboard ghosts; accepted only for
    // this circuit and racer) or a ghost file's base name (file ghosts; null
    // for the file of this racer on this circuit). `hard` picks the hard
    // ghost files.
    void Init(eGhostType type, Racer* racer, Racer* other, const void* data, uint32_t dataSize, bool hard);
    // Unloads a file ghost's file, frees everything, back to type none.
    void Reset();

    // Once per logic tick: records (source) or plays back.
    void Update();
    // Puts the racer at the recorded pose for race time `raceTicks` (a race
    // ghost) or its host's lap clock (a lap ghost).
    void PlaybackData(uint32_t raceTicks);
    // The recorded animation inputs for now into `params`; false when this
    // ghost is not playing.
    bool PlaybackAnimationData(AnimLogicUpdateParams* params) const;

    // From the racer's lap record (source only): lap `lapIndex` (from 0)
    // took `lapTime`. True when it became the best lap and was handed to the
    // ghost racer. The race time is not used.
    bool UpdateLapCompleted(uint32_t lapIndex, uint32_t lapTime, uint32_t raceTime);
    void UpdateRaceCompleted(uint32_t raceTime);

    // Lap `lap`'s time (0 to 4) of the replayed recording, or of a source's
    // current one; 0 otherwise.
    uint32_t GetCurrentLapTime(uint32_t lap) const;
    // The best lap's time; 0 without a best lap.
    uint32_t GetBestLapTime() const;
    bool IsPlaying() const;
    // The racer's set-up hash; 0 without one.
    uint32_t GetRacerNameHash() const;
    void GetMiiCreateID(uint8_t* out) const;
    const uint8_t* GetMiiStoreData() const;

    // A file ghost's file, through the resource manager: requested, then
    // decoded once it has loaded, then released.
    void LoadData();
    void PostLoadData();
    void UnloadData();

    bool ValidData() const { return m_pMyRacer != nullptr; }
    // The best lap compressed into the clip buffer.
    void CompressGameClip();
    // The clip, when there is a best lap and a clip of some size; else null.
    const uint8_t* GetGameClip() const;
    uint32_t GetGameClipSize() const { return m_uiCompressedSize; }
    // Writes a source's clip to its ghost file.
    void RequestSaveData();

    eGhostType GetType() const { return m_eType; }
    eGhostMode GetMode() const { return m_eMode; }
    void SetMode(eGhostMode mode) { m_eMode = mode; }
    Racer* GetMyGhost() const { return m_pMyGhost; }
    bool IsLapCompleted() const { return m_bLapCompleted; }
    bool IsHardGhost() const { return m_bHardGhost; }
    bool IsCompressed() const { return m_bCompressed; }
    const char* GetSourceFile() const { return m_szSourceFile; }
    const sGhostData* GetBestLap() const { return ReplayedLap(); }
    const sGhostData* GetCurrentLap() const { return m_pCurrentLap; }

    // The ghost-file names: to read a racer's ghost on a circuit (hard or
    // easy), to read a named file, and to write a source's recording. False
    // (name empty) when the circuit has no "track_list" entry, a name is not
    // a plain base name, or the result does not fit.
    static bool ComposeReadName(char* out, uint32_t size, bool hard, uint32_t racerHash, uint32_t circuitHash);
    static bool ComposeNamedFile(char* out, uint32_t size, const char* name);
    static bool ComposeWriteName(char* out, uint32_t size, bool raceGhost, uint32_t racerHash, uint32_t circuitHash);
    // The unique name hash of the race's track set-up; 0 without one.
    static uint32_t CircuitHash();

private:
    // The recording buffers, made once with fresh headers.
    sGhostData* Buffers();
    // A clip decoded as the best lap; false (no best lap, idle) when refused.
    bool DecodeBestLap(const uint8_t* clip, uint32_t size);
    // The best lap goes to the ghost racer when it waits for one.
    void HandOverBestLap();
    // The replayed recording's clock now and its end, in ticks.
    void GetPlaybackTimes(uint32_t raceTicks, uint32_t& now, uint32_t& end) const;
    bool IsReplaying() const;
    const sGhostData* ReplayedLap() const;

    Racer* m_pMyRacer = nullptr;
    Racer* m_pMyGhost = nullptr;
    Racer* m_pMyHost = nullptr;
    RacerInfo* m_pMyInfo = nullptr;
    RacerInfo* m_pGhostInfo = nullptr;
    RacerInfo* m_pHostInfo = nullptr;
    eGhostType m_eType = GHOST_TYPE_NONE;
    eGhostMode m_eMode = GHOST_IDLE;
    sGhostData* m_pBestLap = nullptr;
    sGhostData* m_pCurrentLap = nullptr;
    std::unique_ptr<sGhostData[]> m_pBuffers; // [0] current lap, [1] best lap
    bool m_bCompressed = false;
    uint32_t m_uiCompressedSize = 0;
    std::unique_ptr<uint8_t[]> m_pCompressedGhostClip; // GhostClip::kMaxClipBytes
    bool m_bLapCompleted = false;
    bool m_bHardGhost = false;
    bool m_bFileRequested = false; // LoadData asked for the file; UnloadData releases it
    char m_szSourceFile[kFileNameSize] = {};
};
