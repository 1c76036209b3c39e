/*
 * Holds one user's data in a match and moves it over the wire in two parts: identity (name,
 * nationality, online id) and lobby data (character, flags, miles). Each writer and its reader
 * must keep the same fields, order and widths, since nothing in the packet marks them. A local
 * user's entry is filled from the console's locals, its character through set_character, whose
 * round check read_lobby_data does not apply.
 */
#include "online/match/NetMatchPlayer.h"

#include <cstring>

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"
#include "online/NetLocals.h"
#include "online/NetLog.h"
#include "online/match/NetTeam.h"

void NetMatchPlayer::Reset()
{
    std::memset(mName, 0, sizeof mName);
    mNationality = 0;
    mOnlineId = 0;
    mID.Reset();
    m_Character.Reset();
    m_LobbyMatchFlags = 0;
    m_uiVexaMiles = 0;
    m_bMicrophone = false;
    m_uTalkTime = 0;
    m_uSelectedMiiIndex = 0;
    m_uSelectedDBIndex = 0;
    m_bRankingRecords = false;
    m_RankingRecords = NetBoardRecord();
}

void NetMatchPlayer::init_my_data(const NetLocals& locals, uint32_t localIndex, const NetTeam* team, bool roundStarted)
{
    net_printf("NetMatchPlayer::init_my_data %d\n", static_cast<int>(localIndex));
    mOnlineId = locals.GetOnlineId(localIndex);
    std::memset(mName, 0, sizeof mName);
    // Copies at most 21 of the 22 bytes, so the last zero from the memset stays as terminator;
    // strncpy adds none when the name fills its limit.
    std::strncpy(mName, locals.GetName(localIndex), kWireNameBytes);
    mNationality = locals.GetNationality(localIndex);
    set_character(team != nullptr ? team->GetCharacter(false) : locals.GetCharacter(localIndex), roundStarted);
}

void NetMatchPlayer::set_character(const NetCharacter& character, bool roundStarted)
{
    // After the round has started the call is ignored without notice.
    if (!roundStarted)
        m_Character = character;
}

void NetMatchPlayer::write_player(NetOutPacket& packet) const
{
    packet.WriteBytes(reinterpret_cast<const uint8_t*>(mName), kWireNameBytes);
    packet.Write(static_cast<uint32_t>(mNationality), 8);
    packet.Write64(mOnlineId);
}

void NetMatchPlayer::read_player(NetInPacket& packet)
{
    packet.ReadBytes(reinterpret_cast<uint8_t*>(mName), kWireNameBytes);
    mName[kWireNameBytes] = '\0';
    mNationality = static_cast<int32_t>(packet.Read(8));
    mOnlineId = packet.Read64();
}

void NetMatchPlayer::write_lobby_data(NetOutPacket& packet) const
{
    m_Character.Write(packet);
    packet.Write(m_LobbyMatchFlags, 8);
    packet.Write(m_uiVexaMiles, 32);
}

void NetMatchPlayer::read_lobby_data(NetInPacket& packet)
{
    m_Character.Read(packet);
    m_LobbyMatchFlags = static_cast<uint8_t>(packet.Read(8));
    m_uiVexaMiles = packet.Read(32);
}

void NetMatchPlayer::SetComPlayer(bool com)
{
    // Only bit 7 changes: 0x40 becomes 0xC0 when set and 0x40 again when cleared.
    m_LobbyMatchFlags = static_cast<uint8_t>(com ? (m_LobbyMatchFlags | kComPlayerFlag)
                                                 : (m_LobbyMatchFlags & ~kComPlayerFlag));
}
