/*
 * Keeps a short list of timed on-screen messages and works out which to add from changes among the
 * match's peers. Update ages the messages, then WatchPeers compares the live peers with the
 * snapshot it took last time, adds notices through AddNotification, tells the race about
 * departures and takes a new snapshot. Render only reads the list, so how long a notice stays
 * visible depends on how often Update runs.
 */
#include "online/match/NetNotifications.h"

#include <cstring>

#include "engine/debug/KoDebugPrint.h"
#include "online/NetGameLogic.h"
#include "online/match/NetMatch.h"
#include "race/manager/RaceManager.h"

void NetNotifications::Reset()
{
    // AddNotification increments before it assigns, so the first notice after a reset gets id 0.
    m_iCurrentID = -1;
    for (sNotification& notification : m_Notifications)
        notification = sNotification{};
    m_uNumPeers = 0;
    for (sPeerStatuc& status : m_PeerStatus)
        status = sPeerStatuc{};
}

void NetNotifications::Update(const NetMatch& match)
{
    // Ageing comes before WatchPeers, so a notice added in this update still has its full 200
    // frames.
    for (sNotification& notification : m_Notifications)
        if (notification.timer != 0)
            --notification.timer;
    if (match.IsRunning() && !match.IsError())
        WatchPeers(match);
}

namespace {

void TellRaceLeft(NetId id)
{
    if (RaceManager* race = RaceManager::s_pInstance; race != nullptr)
        race->NetworkPlayerLeftGame(id);
}

} // namespace

void NetNotifications::WatchPeers(const NetMatch& match)
{
    const NetMatchSetup& setup = match.GetSetup();
    // Looks for snapshot entries whose peer is gone. The rebuild at the end drops them, so a
    // departure is reported once.
    for (uint32_t i = 0; i < m_uNumPeers; ++i) {
        const sPeerStatuc& was = m_PeerStatus[i];
        if (match.BinarySearchPeer(was.m_Id) != nullptr || was.m_Id == match.GetMyPeerId())
            continue;
        TellRaceLeft(was.m_Id);
        // "Left the game" needs all three conditions: a playing peer that had already asked to
        // return to the lobby counts as leaving the lobby.
        AddNotification(was.m_bInSetup && was.m_bInGame && !was.m_bLobbyReturn ? kNotify_PlayersLeftGame
                                                                               : kNotify_PlayersLeftLobby,
                        was.mName);
    }
    for (uint32_t p = 0; p < match.GetNumPeers(); ++p) {
        const NetMatchPeer& peer = *match.GetPeer(p);
        const char* name = peer.GetPlayer(0).GetName();
        if (&peer == match.GetMyPeer() || name[0] == '\0')
            continue;
        const sPeerStatuc* was = nullptr;
        for (uint32_t i = 0; i < m_uNumPeers && was == nullptr; ++i)
            if (m_PeerStatus[i].m_Id == peer.GetId())
                was = &m_PeerStatus[i];
        // A peer without an entry is new or has only now got a name, since nameless peers are not
        // stored.
        if (was == nullptr) {
            if (!setup.IsPeerPlayerPresent(peer))
                AddNotification(kNotify_PlayersJoined, name);
        } else if (!was->m_bLobbyReturn && peer.IsLobbyReturnRequested()) {
            AddNotification(kNotify_PlayerReturnedToLobby, name);
            TellRaceLeft(peer.GetPlayer(0).GetId());
        }
    }
    // The rebuild has to come last, because both comparisons above read the old entries.
    m_uNumPeers = 0;
    for (uint32_t p = 0; p < match.GetNumPeers(); ++p) {
        const NetMatchPeer& peer = *match.GetPeer(p);
        if (peer.GetPlayer(0).GetName()[0] == '\0')
            continue;
        sPeerStatuc& status = m_PeerStatus[m_uNumPeers++];
        status = sPeerStatuc{};
        std::memcpy(status.mName, peer.GetPlayer(0).GetName(), sizeof status.mName);
        status.m_Id = peer.GetId();
        status.m_bLobbyReturn = peer.IsLobbyReturnRequested();
        status.m_bInGame = peer.GetGameLogicState() == NetGameLogic::kGameLogicState_Playing;
        status.m_bInSetup = setup.IsPeerPlayerPresent(peer);
    }
}

void NetNotifications::AddNotification(eNetNotifications type, const char* name)
{
    // Expired notices move along too, so the last slot holds the newest whatever the timers say.
    for (uint32_t i = 0; i + 1 < kMaxNotifications; ++i)
        m_Notifications[i] = m_Notifications[i + 1];
    sNotification& newest = m_Notifications[kMaxNotifications - 1];
    newest = sNotification{};
    newest.iNotificationID = ++m_iCurrentID;
    newest.kType = type;
    newest.timer = kShowFrames;
    // Copies at most 21 bytes; the entry was just cleared, so the 22nd stays zero and ends the
    // name.
    std::memcpy(newest.mName, name, strnlen(name, sizeof(newest.mName) - 1));
}

const sNotification* NetNotifications::GetNotificationFromID(uint32_t id) const
{
    for (uint32_t i = kMaxNotifications; i-- > 0;)
        if (static_cast<uint32_t>(m_Notifications[i].iNotificationID) == id)
            return &m_Notifications[i];
    return nullptr;
}

void NetNotifications::Render() const
{
    static constexpr const char* kTexts[] = {
        "%s has joined the match\n", "%s has left the game\n",         "%s has left the lobby\n",
        "%s has ended the match\n",  "%s has returned to the lobby\n", "Host has changed to %s\n",
    };
    int row = 50;
    // With two live notices the newer is drawn on row 50 and the older on row 49; expired ones
    // take no row.
    for (uint32_t i = kMaxNotifications; i-- > 0;) {
        const sNotification& notification = m_Notifications[i];
        if (notification.timer == 0)
            continue;
        if (notification.kType < sizeof(kTexts) / sizeof(kTexts[0]))
            KoDebugPrint(40, row, kTexts[notification.kType], notification.mName);
        --row;
    }
}
