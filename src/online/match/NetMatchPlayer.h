#pragma once

#include <cstdint>

#include "foundation/bits/NetId.h"
#include "online/NetTypes.h"
#include "online/boards/NetBoardRecord.h"
#include "online/match/NetCharacter.h"

class NetInPacket;
class NetLocals;
class NetOutPacket;
class NetTeam;

// One user of one console of a match: who it is, its character and its
// lobby and voice flags.
class NetMatchPlayer {
public:
    static constexpr uint32_t kNameChars = 22;     // with the terminator
    static constexpr uint32_t kWireNameBytes = 21; // what the wire carries
    static constexpr uint8_t kComPlayerFlag = 0x80;
    static constexpr uint8_t kCharacterSelectingFlag = 0x40;
    static constexpr uint8_t kTalkFrames = 30;

    NetMatchPlayer() { Reset(); }
    void Reset();

    // From local user `localIndex`; the character (the team's when there is
    // one) is taken only while no round has started.
    void init_my_data(const NetLocals& locals, uint32_t localIndex, const NetTeam* team, bool roundStarted);
    void set_character(const NetCharacter& character, bool roundStarted);
    const NetCharacter& get_character() const { return m_Character; }
    bool is_character() const { return m_Character.IsInitialised(); }

    // Name (21 bytes), nationality (8 bits), online id (64 bits). The read
    // name is terminated in its field whatever arrives.
    void write_player(NetOutPacket& packet) const;
    void read_player(NetInPacket& packet);
    // Character (8 bytes), lobby flags (8 bits), miles (32 bits).
    void write_lobby_data(NetOutPacket& packet) const;
    void read_lobby_data(NetInPacket& packet);

    void SetComPlayer(bool com);
    bool IsComPlayer() const { return (m_LobbyMatchFlags & kComPlayerFlag) != 0; }
    void SetVexaMiles(uint32_t miles) { m_uiVexaMiles = miles; }
    uint32_t GetVexaMiles() const { return m_uiVexaMiles; }
    void SetMicrophone(bool microphone) { m_bMicrophone = microphone; }
    void SetTalking() { m_uTalkTime = kTalkFrames; }
    bool IsTalking() const { return m_bMicrophone && m_uTalkTime > 0; }
    void Update()
    {
        if (m_uTalkTime > 0)
            --m_uTalkTime;
    }

    const char* GetName() const { return mName; }
    int32_t GetNationality() const { return mNationality; }
    const NetOnlineId& GetOnlineId() const { return mOnlineId; }
    NetId GetId() const { return mID; }
    void SetId(NetId id) { mID = id; }
    uint8_t GetLobbyMatchFlags() const { return m_LobbyMatchFlags; }
    uint8_t GetSelectedMiiIndex() const { return m_uSelectedMiiIndex; }
    uint8_t GetSelectedDBIndex() const { return m_uSelectedDBIndex; }
    void SetSelectedMii(uint8_t miiIndex, uint8_t dbIndex)
    {
        m_uSelectedMiiIndex = miiIndex;
        m_uSelectedDBIndex = dbIndex;
    }
    // The ranking record the player's console sent in this match.
    void SetRankingRecords(const NetBoardRecord& record)
    {
        m_RankingRecords = record;
        m_bRankingRecords = true;
    }
    bool HasRankingRecords() const { return m_bRankingRecords; }
    const NetBoardRecord& GetRankingRecords() const { return m_RankingRecords; }

private:
    char mName[kNameChars];
    int32_t mNationality;
    NetOnlineId mOnlineId;
    NetId mID;
    NetCharacter m_Character;
    uint8_t m_LobbyMatchFlags;
    uint32_t m_uiVexaMiles;
    bool m_bMicrophone;
    uint8_t m_uTalkTime;
    uint8_t m_uSelectedMiiIndex;
    uint8_t m_uSelectedDBIndex;
    bool m_bRankingRecords;
    NetBoardRecord m_RankingRecords;
};
