#pragma once

#include <cstdint>

class NetInPacket;
class NetOutPacket;

// The settings of a match, which every console must read alike. The host
// owns the authoritative copy and sends it in its match state; every found
// match carries its host's copy.
//
// One 64-bit word of fields, bit 63 the top bit of the first byte:
//
//   63-60 users - 2        59-56 players          55-53 private slots
//   52-50 spectator slots  49-43 nationality      42    live channel
//   41-39 voice            38-36 round state      35    ranked
//   34-33 match mode       32-31 difficulty       30-27 laps
//   26-25 computer players 24    items            23    catch-up
//   22-15 stage            14-0  random seed
//
// On the wire: the word (big-endian), the miles (32 bits), 4 bytes of
// padding that readers ignore, then the lobby name's 21 bytes. The stage
// name is a scratch text of this console and is not sent.
class NetMatchOptions {
public:
    enum MatchMode : uint32_t {
        MATCH_MODE_SINGLE_RACE = 0,
        MATCH_MODE_GRAND_PRIX,
        MATCH_MODE_MISSIONS,
        MATCH_MODE_TIME_TRIAL,
        MATCH_MODE_MAX,
    };
    enum MatchDifficulty : uint32_t { MATCH_DIFFICULTY_EASY = 0, MATCH_DIFFICULTY_MEDIUM, MATCH_DIFFICULTY_HARD };
    enum RoundStateType : uint32_t {
        ROUND_STATE_LOBBY = 0,
        ROUND_STATE_CHARACTER_SELECT,
        ROUND_STATE_COURT_POSITION_SELECT,
        ROUND_STATE_CONTROL_METHOD,
        ROUND_STATE_PLAY,
    };

    static constexpr uint32_t kNameChars = 22; // with the terminator
    static constexpr uint32_t kWireNameBytes = kNameChars - 1;
    static constexpr uint32_t kWireBytes = 16 + kWireNameBytes;

    NetMatchOptions() { Reset(); }
    void Reset();

    void write(NetOutPacket& packet) const;
    // Takes the options from `packet`; the lobby name only when
    // `allowContent`, though its bytes are consumed either way. A packet
    // too short for all of it changes nothing and answers false.
    bool read(NetInPacket& packet, bool allowContent);

    void SetRanked(bool ranked) { Set(kRanked, ranked ? 1 : 0); }
    bool IsRanked() const { return Get(kRanked) != 0; }
    void SetMatchMode(MatchMode mode) { Set(kMatchMode, mode); }
    MatchMode GetMatchMode() const { return static_cast<MatchMode>(Get(kMatchMode)); }
    void SetMatchDifficulty(MatchDifficulty difficulty) { Set(kMatchDifficulty, difficulty); }
    MatchDifficulty GetMatchDifficulty() const { return static_cast<MatchDifficulty>(Get(kMatchDifficulty)); }
    void SetTotalUsers(uint32_t users) { Set(kTotalUsers, users - 2); }
    uint32_t GetTotalUsers() const { return Get(kTotalUsers) + 2; }
    void SetTotalPrivate(uint32_t slots) { Set(kTotalPrivate, slots); }
    uint32_t GetTotalPrivate() const { return Get(kTotalPrivate); }
    void SetTotalPlayers(uint32_t players) { Set(kTotalPlayers, players); }
    uint32_t GetTotalPlayers() const { return Get(kTotalPlayers); }
    void SetTotalSpectators(uint32_t slots) { Set(kTotalSpectators, slots); }
    uint32_t GetTotalSpectators() const { return Get(kTotalSpectators); }
    void SetNationality(uint32_t nationality) { Set(kNationality, nationality); }
    uint32_t GetNationality() const { return Get(kNationality); }
    void SetRoundState(RoundStateType state) { Set(kRoundState, state); }
    RoundStateType GetRoundState() const { return static_cast<RoundStateType>(Get(kRoundState)); }
    void SetLaps(uint32_t laps) { Set(kLaps, laps); }
    uint32_t GetLaps() const { return Get(kLaps); }
    void SetAiEnabled(uint32_t setting) { Set(kAiEnabled, setting); }
    uint32_t GetAiEnabled() const { return Get(kAiEnabled); }
    void SetItemsEnabled(bool enabled) { Set(kItemsEnabled, enabled ? 1 : 0); }
    bool GetItemsEnabled() const { return Get(kItemsEnabled) != 0; }
    void SetCatchupEnabled(bool enabled) { Set(kCatchUpEnabled, enabled ? 1 : 0); }
    bool GetCatchupEnabled() const { return Get(kCatchUpEnabled) != 0; }
    // The track set-up's network id; its low 8 bits are kept.
    void SetStage(uint32_t stage) { Set(kStage, stage); }
    uint32_t GetStage() const { return Get(kStage); }
    // The low 15 bits are kept.
    void SetRandomSeed(uint32_t seed) { Set(kRandom, seed); }
    uint32_t GetRandomSeed() const { return Get(kRandom); }
    void SetVexaMiles(uint32_t miles) { mVexaMiles = miles; }
    uint32_t GetVexaMiles() const { return mVexaMiles; }
    // Kept as UTF-8, at most 21 bytes of whole characters.
    void SetLobbyName(const char16_t* name);
    const char* GetLobbyName() const { return mLobbyName; }

    uint64_t GetPackedWord() const { return mPackedWord; }

    // Texts for the lobby.
    const char* GetMatchTypeString() const;
    const char* GetMatchModeString() const;
    // Null for difficulty 3, which has no name.
    const char* GetMatchDifficultyString() const;
    // The display name of the track whose set-up has the stage's network
    // id (at most 21 characters), or "*Unavailable*"; kept in this object.
    const char* GetStageString();
    const char* GetNationalityString() const;

private:
    // Each field by the shift of its lowest bit and its width.
    struct Field {
        uint32_t shift;
        uint32_t width;
    };
    static constexpr Field kTotalUsers{60, 4}, kTotalPlayers{56, 4}, kTotalPrivate{53, 3}, kTotalSpectators{50, 3},
        kNationality{43, 7}, kLiveChannel{42, 1}, kVoice{39, 3}, kRoundState{36, 3}, kRanked{35, 1},
        kMatchMode{33, 2}, kMatchDifficulty{31, 2}, kLaps{27, 4}, kAiEnabled{25, 2}, kItemsEnabled{24, 1},
        kCatchUpEnabled{23, 1}, kStage{15, 8}, kRandom{0, 15};

    uint32_t Get(Field field) const
    {
        return static_cast<uint32_t>((mPackedWord >> field.shift) & ((uint64_t{1} << field.width) - 1));
    }
    void Set(Field field, uint32_t value)
    {
        const uint64_t mask = ((uint64_t{1} << field.width) - 1) << field.shift;
        mPackedWord = (mPackedWord & ~mask) | ((uint64_t{value} << field.shift) & mask);
    }

    uint64_t mPackedWord = 0;
    uint32_t mVexaMiles = 0;
    char mLobbyName[kNameChars] = {};
    char mStageName[kNameChars] = {};
};
