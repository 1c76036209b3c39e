#pragma once

#include <cstdint>

#include "online/transport/NetSequencePacket.h"
#include "online/NetTypes.h"

// The voice state of one remote console of a match: its players, and the
// flags of each pair of one of its players and one local user (who has
// switched voice off towards whom). A flag byte is open when none of its
// low four bits is set; the microphone bit does not close it.
class NetVoicePeer {
public:
    static constexpr uint32_t kMaxUsers = 2;  // remote players of one console
    static constexpr uint32_t kMaxLocals = 2; // local users it sees

    enum VoiceFlag : uint8_t {
        VOICE_FLAG_UNATTACHED = 0x01,
        VOICE_FLAG_MUTED = 0x02,
        VOICE_FLAG_CONTEXT_DISABLED = 0x04,
        VOICE_FLAG_USER_DISABLED = 0x08,
        VOICE_FLAG_MICROPHONE = 0x10,
    };

    explicit NetVoicePeer(NetSequencePacket::Type type) : m_LocalVoiceFlagsPacket(type) {}
    NetVoicePeer(const NetVoicePeer&) = delete;
    NetVoicePeer& operator=(const NetVoicePeer&) = delete;

    // Takes the players' ids (at most 2) with every flag unattached.
    void Init(const NetOnlineId* const* ids, uint32_t count);
    // Uninitialised; flags and ids stay as they were.
    void Reset();

    bool IsInitialised() const { return m_uNumUsers != 0; }
    bool IsVoiceWriteRequired() const { return m_uVoiceTime >= 5; }
    uint32_t GetNumUsers() const { return m_uNumUsers; }
    NetOnlineId GetOnlineId(uint32_t remote) const { return m_Users[remote].onlineId; }
    // Both towards local user 0.
    bool IsMuted(uint32_t remote) const { return (m_Users[remote].uVoiceFlags[0] & VOICE_FLAG_MUTED) != 0; }
    bool IsMicrophone(uint32_t remote) const
    {
        return (m_Users[remote].uVoiceFlags[0] & VOICE_FLAG_MICROPHONE) != 0;
    }

    // Sets `flag` on local user `local`'s byte towards player `remote`; the
    // local user's voice stream ends unless one of its bytes and one of the
    // players' bytes towards it are still open.
    void AddVoiceFlag(uint32_t local, uint32_t remote, uint8_t flag);
    void RemoveVoiceFlag(uint32_t local, uint32_t remote, uint8_t flag)
    {
        m_LocalVoices[local].uFlags[remote] &= static_cast<uint8_t>(~flag);
    }
    void DisableVoice(uint32_t local, uint32_t remote) { AddVoiceFlag(local, remote, VOICE_FLAG_USER_DISABLED); }
    // Does not restart a stream that DisableVoice ended.
    void EnableVoice(uint32_t local, uint32_t remote) { RemoveVoiceFlag(local, remote, VOICE_FLAG_USER_DISABLED); }

    uint8_t GetLocalFlags(uint32_t local, uint32_t remote) const { return m_LocalVoices[local].uFlags[remote]; }
    uint8_t GetUserFlags(uint32_t remote, uint32_t local) const { return m_Users[remote].uVoiceFlags[local]; }
    uint8_t GetLocalPacketNum(uint32_t local) const { return m_LocalVoices[local].uPacketNum; }

private:
    static bool IsOpen(uint8_t flags) { return (flags & 0x0F) == 0; }

    // One remote player.
    struct User {
        NetOnlineId onlineId = 0;
        uint8_t uVoiceFlags[kMaxLocals] = {}; // towards each local user
        uint8_t uVoicePacketNum = 0;
    };
    // One local user as this peer sees it.
    struct LocalVoice {
        uint8_t uFlags[kMaxUsers] = {}; // towards each remote player
        uint8_t uPacketNum = 0;         // 0: no voice stream
    };

    User m_Users[kMaxUsers];
    uint8_t m_uNumUsers = 0;
    uint8_t m_uVoiceTime = 0;
    LocalVoice m_LocalVoices[kMaxLocals];
    NetSizedOutSequencePacket<256> m_LocalVoiceFlagsPacket;
};
