/*
 * Sets up and clears the flags between one console's players and the local users, and ends a local
 * user's stream once flags close it. Each direction of a pair has its own byte.
 */
#include "online/voice/NetVoicePeer.h"

void NetVoicePeer::Init(const NetOnlineId* const* ids, uint32_t count)
{
    count = count < kMaxUsers ? count : kMaxUsers;
    for (uint32_t r = 0; r < count; ++r) {
        User& user = m_Users[r];
        user.onlineId = *ids[r];
        user.uVoiceFlags[0] = user.uVoiceFlags[1] = VOICE_FLAG_UNATTACHED;
        user.uVoicePacketNum = 0;
        m_LocalVoices[0].uFlags[r] = m_LocalVoices[1].uFlags[r] = VOICE_FLAG_UNATTACHED;
    }
    m_LocalVoices[0].uPacketNum = m_LocalVoices[1].uPacketNum = 0;
    m_uNumUsers = static_cast<uint8_t>(count);
}

void NetVoicePeer::Reset()
{
    m_LocalVoiceFlagsPacket.Reset();
    m_uNumUsers = 0;
    m_uVoiceTime = 0;
}

void NetVoicePeer::AddVoiceFlag(uint32_t local, uint32_t remote, uint8_t flag)
{
    LocalVoice& voice = m_LocalVoices[local];
    voice.uFlags[remote] |= flag;
    if (voice.uPacketNum == 0)
        return;
    // The two open bytes may belong to different players: with two players, muting one leaves the
    // stream running while the other's byte is open.
    bool localOpen = false;
    bool remoteOpen = false;
    for (uint32_t r = 0; r < m_uNumUsers; ++r) {
        localOpen = localOpen || IsOpen(voice.uFlags[r]);
        remoteOpen = remoteOpen || IsOpen(m_Users[r].uVoiceFlags[local]);
    }
    if (!localOpen || !remoteOpen)
        voice.uPacketNum = 0;
}
