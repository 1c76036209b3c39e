#pragma once

#include <cstdint>
#include <memory>

class NetBoardsLocalStore;
class NetBoardsRankings;
class NetEvents;
class NetGraph;
class NetMatch;
class NetMatchesBlocked;
class NetMatchInviteJoin;
class NetMatchSearch;
class NetQuickMatch;
class NetSignIn;
class NetVoiceManager;
class ProfileAchievements;
class ProfilePresence;
struct NetProfile;

// The network library's single entry point: it owns every network service
// and runs them on the main thread, one network frame per logic step, in a
// fixed order. The platform initialises it once at start-up; before that
// Update and Render do nothing.
class NetManager {
public:
    NetManager();
    ~NetManager();
    NetManager(const NetManager&) = delete;
    NetManager& operator=(const NetManager&) = delete;

    // Creates the services, once.
    void Init();
    // Creates the match search; the platform calls it right after Init.
    void CreateMatchSearch();
    // A fresh idle driver in place of any before it (which, unless idle or
    // done, leaves the match); the caller starts it.
    NetQuickMatch* CreateQuickMatch();
    NetMatchInviteJoin* CreateInviteJoin();
    // One network frame, bracketed by the bandwidth graph.
    void Update();
    // The match's notices.
    void Render();
    // Back to the front end: every service forgets the session, and the
    // match search and the drivers that exist are made afresh; the match is
    // left without the quit broadcast.
    void SoftReset();
    // Destroys the services and stops the online layer; the destructor does
    // it when nobody did before.
    void Release();

    bool IsInitialised() const { return m_bInitialised; }
    NetVoiceManager* GetVoiceManager() const { return m_pVoiceManager.get(); }
    NetEvents* GetEvents() const { return m_pEvents.get(); }
    NetSignIn* GetSignIn() const { return m_pSignIn.get(); }
    NetMatch* GetMatch() const { return m_pMatch.get(); }
    NetGraph* GetNetGraph() const { return m_pNetGraph.get(); }
    NetMatchSearch* GetMatchSearch() const { return m_pMatchSearch.get(); }
    NetMatchesBlocked* GetMatchesBlocked() const { return m_pMatchesBlocked.get(); }
    NetQuickMatch* GetQuickMatch() const { return m_pQuickMatch.get(); }
    NetMatchInviteJoin* GetInviteJoin() const { return m_pInviteJoin.get(); }
    NetBoardsRankings* GetBoardsRankings() const { return m_pLeadboardsRankings.get(); }
    // Slot 0 is the only one; null for any other.
    ProfileAchievements* GetProfileAchievements(uint32_t index) const;
    static NetBoardsLocalStore* GetBoardsLocalStore();

private:
    // The console half: the online-service layer under the library.
    void PlatformClear();
    void PlatformInit();
    void PlatformUpdate();
    void PlatformRelease();

    bool m_bInitialised = false;
    std::unique_ptr<NetVoiceManager> m_pVoiceManager;
    std::unique_ptr<NetEvents> m_pEvents;
    std::unique_ptr<NetSignIn> m_pSignIn;
    std::unique_ptr<NetMatch> m_pMatch;
    std::unique_ptr<NetGraph> m_pNetGraph;
    std::unique_ptr<NetMatchesBlocked> m_pMatchesBlocked;
    std::unique_ptr<NetBoardsRankings> m_pLeadboardsRankings;
    std::unique_ptr<ProfileAchievements> m_pAchievements;
    std::unique_ptr<ProfilePresence> m_pPresence;
    std::unique_ptr<NetProfile> m_pProfile;
    std::unique_ptr<NetMatchSearch> m_pMatchSearch; // may be absent
    std::unique_ptr<NetQuickMatch> m_pQuickMatch;   // may be absent
    std::unique_ptr<NetMatchInviteJoin> m_pInviteJoin; // may be absent
};

extern NetManager g_NetManager;
