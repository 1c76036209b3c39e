/*
 * Builds the network services in Init, runs them once a frame in Update and takes them down in
 * Release, each in a fixed order because services depend on one another. The match is the hub: the
 * quick match and invite drivers are built on it, and its update runs before theirs. The
 * achievement hooks are plain functions that find the record through g_NetManager at each call, so
 * they keep no pointer to it. The match search and the two drivers may be absent, so Update and
 * SoftReset test them for null first.
 */
#include "online/NetManager.h"

#include "online/NetEvents.h"
#include "online/NetGraph.h"
#include "online/NetSignIn.h"
#include "online/boards/NetBoardsRankings.h"
#include "online/match/NetMatch.h"
#include "online/match/NetMatchInviteJoin.h"
#include "online/match/NetMatchSearch.h"
#include "online/match/NetMatchesBlocked.h"
#include "online/match/NetQuickMatch.h"
#include "online/profile/NetProfile.h"
#include "online/profile/ProfileAchievements.h"
#include "online/profile/ProfilePresence.h"
#include "online/voice/NetVoiceManager.h"
#include "progress/achievements/AchievementManager.h"

NetManager g_NetManager;

namespace {

// The achievement manager's awards go to the profile's record.
bool AwardToProfile(uint32_t slot, const char* text)
{
    ProfileAchievements* achievements = g_NetManager.GetProfileAchievements(0);
    return achievements != nullptr && achievements->AwardAchievement(slot, text);
}

// A new current profile: the record restarts from that profile's awards.
void ResetProfileAwards(uint32_t user)
{
    // Only user 0 has a record; for another index the getter gives null and nothing happens.
    if (ProfileAchievements* achievements = g_NetManager.GetProfileAchievements(user))
        achievements->ProfileChanged();
}

} // namespace

NetManager::NetManager() { PlatformClear(); }

NetManager::~NetManager() { Release(); }

void NetManager::Release()
{
    if (!m_bInitialised)
        return;
    // The hooks go first, so that no award or profile change is routed here while the services are
    // being destroyed.
    AchievementManager::SetAwardHook(nullptr);
    AchievementManager::SetProfileResetHook(nullptr);
    m_pProfile.reset();
    m_pNetGraph.reset();
    m_pPresence.reset();
    m_pAchievements.reset();
    m_pEvents.reset();
    m_pLeadboardsRankings.reset(); // drops its streams from the match's peers
    m_pQuickMatch.reset(); // the drivers leave the match first
    m_pInviteJoin.reset();
    m_pMatchesBlocked.reset();
    m_pMatch.reset(); // ends its connection before the layer stops
    m_pSignIn.reset(); // logs out before the layer stops
    m_pVoiceManager.reset();
    PlatformRelease();
    m_bInitialised = false;
}

void NetManager::Init()
{
    if (m_bInitialised)
        return;
    // Set before the services are built, so a second call returns at once instead of replacing
    // live services.
    m_bInitialised = true;
    m_pVoiceManager = std::make_unique<NetVoiceManager>();
    m_pMatch = std::make_unique<NetMatch>();
    PlatformInit();
    m_pSignIn = std::make_unique<NetSignIn>();
    m_pMatchesBlocked = std::make_unique<NetMatchesBlocked>();
    m_pLeadboardsRankings = std::make_unique<NetBoardsRankings>();
    m_pEvents = std::make_unique<NetEvents>();
    m_pAchievements = std::make_unique<ProfileAchievements>();
    // The hooks are set once the record they forward to exists.
    AchievementManager::SetAwardHook(AwardToProfile);
    AchievementManager::SetProfileResetHook(ResetProfileAwards);
    m_pPresence = std::make_unique<ProfilePresence>();
    m_pNetGraph = std::make_unique<NetGraph>();
    m_pProfile = std::make_unique<NetProfile>();
}

void NetManager::CreateMatchSearch() { m_pMatchSearch = std::make_unique<NetMatchSearch>(); }

NetQuickMatch* NetManager::CreateQuickMatch()
{
    if (!m_bInitialised)
        return nullptr;
    // Assignment alone would build the new driver while the old one still existed; resetting first
    // lets the old one leave the match before its successor is built on it.
    m_pQuickMatch.reset();
    m_pQuickMatch = std::make_unique<NetQuickMatch>(m_pMatchesBlocked.get(), m_pMatch.get());
    return m_pQuickMatch.get();
}

NetMatchInviteJoin* NetManager::CreateInviteJoin()
{
    if (!m_bInitialised)
        return nullptr;
    m_pInviteJoin.reset();
    m_pInviteJoin = std::make_unique<NetMatchInviteJoin>(m_pMatchesBlocked.get(), m_pMatch.get());
    return m_pInviteJoin.get();
}

void NetManager::Update()
{
    if (!m_bInitialised)
        return;
    m_pNetGraph->OnStatsFrameStart();
    // The match reads and writes its datagrams before anything looks at it.
    m_pMatch->Update();
    if (m_pMatchSearch)
        m_pMatchSearch->Update();
    m_pAchievements->Update();
    m_pPresence->Update();
    if (m_pQuickMatch)
        m_pQuickMatch->Update();
    if (m_pInviteJoin)
        m_pInviteJoin->Update();
    m_pLeadboardsRankings->Update();
    m_pEvents->Update();
    PlatformUpdate();
    m_pNetGraph->OnStatsFrameEnd();
}

void NetManager::SoftReset()
{
    if (m_pMatchSearch)
        m_pMatchSearch = std::make_unique<NetMatchSearch>();
    // The drivers are replaced before the match is reset below, so an active one leaves a match
    // that still holds its session.
    if (m_pQuickMatch)
        CreateQuickMatch();
    if (m_pInviteJoin)
        CreateInviteJoin();
    if (!m_bInitialised)
        return;
    m_pVoiceManager->Reset();
    m_pSignIn->Reset();
    m_pMatch->Reset(false);
}

ProfileAchievements* NetManager::GetProfileAchievements(uint32_t index) const
{
    return index == 0 ? m_pAchievements.get() : nullptr;
}

NetBoardsLocalStore* NetManager::GetBoardsLocalStore() { return &s_BoardsLocalStore; }

void NetManager::Render()
{
    // Before Init and after Release there is no match to ask for notices.
    if (m_bInitialised)
        m_pMatch->GetNotifications().Render();
}
