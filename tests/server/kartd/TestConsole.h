#pragma once

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dwc/DWC.h"
#include "platform/dwc/DWCHost.h"

// One console's online-service library in a test: its user data, friend list
// and library state, made current while the test drives it.
class TestConsole {
public:
    static void* Alloc(DWCAllocType, uint32_t size, int align)
    {
        ++s_live;
        return std::aligned_alloc(static_cast<size_t>(align < 32 ? 32 : align), (size + 31) / 32 * 32);
    }
    static void Free(DWCAllocType, void* ptr, uint32_t)
    {
        if (ptr)
            --s_live;
        std::free(ptr);
    }
    // Blocks the library holds now, over every console.
    static int Live() { return s_live; }

    explicit TestConsole(uint16_t port, std::string gameKey = "test-game-key")
        : m_gameKey(std::move(gameKey))
    {
        DWCHostSetService("127.0.0.1", port);
        DWCHostDetach(); // another console's state stays with that console
        DWC_Init("kart", "KART", Alloc, Free);
        DWC_CreateUserData(&userData, 0x4B415254);
        m_state = DWCHostDetach();
    }
    ~TestConsole()
    {
        Use();
        DWC_Shutdown();
        DWCHostDetach();
    }
    TestConsole(const TestConsole&) = delete;
    TestConsole& operator=(const TestConsole&) = delete;

    // Makes this console's library the current one.
    void Use()
    {
        DWCHostDetach();
        DWCHostAttach(m_state);
    }

    // Runs the friends-match processing of this console and of `others`
    // until `done` holds or `limit` passes; this console is current after.
    bool PumpUntil(const std::function<bool()>& done, std::initializer_list<TestConsole*> others = {},
                   std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            for (TestConsole* other : others) {
                other->Use();
                DWC_ProcessFriendsMatch();
            }
            Use();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            DWC_ProcessFriendsMatch();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Signs in; the library's error class (DWC_ERROR_NONE on success).
    DWCError Login()
    {
        Use();
        DWC_ClearError();
        DWC_InitFriendsMatch(&userData, 11635, "kart", m_gameKey.c_str(), 0, 0, friends, 30);
        loginDone = false;
        if (!DWC_LoginAsync(screenName.empty() ? nullptr : reinterpret_cast<const uint16_t*>(screenName.c_str()), nullptr,
                            &TestConsole::OnLogin, this))
            return DWC_GetLastError(nullptr);
        if (!PumpUntil([&] { return loginDone; }))
            return DWC_ERROR_FATAL;
        return loginError;
    }

    // Sends the friend list and waits for the answer.
    bool Update()
    {
        Use();
        updateDone = false;
        if (!DWC_UpdateServersAsync(nullptr, &TestConsole::OnUpdate, this, &TestConsole::OnStatus, this,
                                    &TestConsole::OnDeleted, this))
            return false;
        DWC_SetBuddyFriendCallback(&TestConsole::OnBuddy, this);
        return PumpUntil([&] { return updateDone; });
    }

    // Hosts a friend server of `maxEntry` consoles; every attempt is accepted.
    bool Host(uint8_t maxEntry)
    {
        Use();
        InstallPeerCallbacks();
        if (!DWC_SetupGameServer(maxEntry, &TestConsole::OnMatched, this, &TestConsole::OnNewClient, this,
                                 &TestConsole::OnAttempt, nullptr, this))
            return false;
        return PumpUntil([] { return DWC_GetMyAID() == 0; });
    }

    // Joins the friend server of friend `slot` (the host among `others`,
    // which are served meanwhile); the matched callback's error.
    DWCError Join(int slot, std::initializer_list<TestConsole*> others = {})
    {
        Use();
        InstallPeerCallbacks();
        matched = false;
        DWC_ClearError();
        if (!DWC_ConnectToGameServerAsync(slot, &TestConsole::OnMatched, this, &TestConsole::OnNewClient, this,
                                          &TestConsole::OnAttempt, nullptr, this))
            return DWC_ERROR_FATAL;
        if (!PumpUntil([&] { return matched; }, others))
            return DWC_ERROR_FATAL;
        return matchedError;
    }

    // Starts a match-anyone search for groups of `players` with this filter.
    bool SearchAnyone(uint8_t players, int filter)
    {
        Use();
        InstallPeerCallbacks();
        matched = false;
        m_filter = filter;
        DWC_AddMatchKeyInt(0, "bkt_filter", &m_filter);
        return DWC_ConnectToAnybodyAsync(0, players, nullptr, &TestConsole::OnMatched, this, &TestConsole::OnNewClient,
                                         this, &TestConsole::OnEvaluate, this, &TestConsole::OnAttempt, nullptr, this);
    }

    void AddFriend(int slot, uint64_t key) { DWC_CreateFriendKeyToken(&friends[slot], key); }
    uint64_t FriendKey() const { return DWC_CreateFriendKey(&userData); }

    DWCUserData userData{};
    std::u16string screenName; // sent with the login when not empty
    DWCFriendData friends[30]{};
    bool loginDone = false;
    DWCError loginError = DWC_ERROR_NONE;
    int profileId = 0;
    bool updateDone = false;
    int buddies = 0;
    std::vector<std::pair<int, int>> deleted; // (deleted entry, entry kept)
    int statuses = 0;
    int lastStatusIndex = -1;
    uint8_t lastStatus = 0;
    std::string lastStatusText;
    bool matched = false;
    DWCError matchedError = DWC_ERROR_NONE;
    int newClients = 0;
    int attempts = 0; // consoles that asked to join this one's match
    std::vector<uint8_t> closedNodes;
    std::vector<std::string> received;
    uint8_t recvBuffer[4096] = {}; // room for any datagram of the game

private:
    static void OnLogin(DWCError error, int profileId, void* param)
    {
        auto* self = static_cast<TestConsole*>(param);
        self->loginDone = true;
        self->loginError = error;
        self->profileId = profileId;
    }
    static void OnUpdate(DWCError, BOOL, void* param) { static_cast<TestConsole*>(param)->updateDone = true; }
    static void OnStatus(int index, uint8_t status, const char* text, void* param)
    {
        auto* self = static_cast<TestConsole*>(param);
        ++self->statuses;
        self->lastStatusIndex = index;
        self->lastStatus = status;
        self->lastStatusText = text;
    }
    static void OnDeleted(int deletedIndex, int srcIndex, void* param)
    {
        static_cast<TestConsole*>(param)->deleted.emplace_back(deletedIndex, srcIndex);
    }
    static void OnBuddy(int, void* param) { ++static_cast<TestConsole*>(param)->buddies; }
    static void OnMatched(DWCError error, BOOL, BOOL self, BOOL, int, void* param)
    {
        auto* console = static_cast<TestConsole*>(param);
        if (self) {
            console->matched = true;
            console->matchedError = error;
        }
    }
    static void OnNewClient(int, void* param) { ++static_cast<TestConsole*>(param)->newClients; }
    static BOOL OnAttempt(uint8_t*, void* param)
    {
        ++static_cast<TestConsole*>(param)->attempts;
        return true;
    }
    // Equal filters only.
    static int OnEvaluate(int index, void* param)
    {
        return DWC_GetMatchIntValue(index, "bkt_filter", 0) == static_cast<TestConsole*>(param)->m_filter ? 100 : 0;
    }
    static void OnClosed(DWCError, BOOL, BOOL, uint8_t aid, int, void* param)
    {
        static_cast<TestConsole*>(param)->closedNodes.push_back(aid);
    }
    static void OnReceive(uint8_t, uint8_t* buffer, int size, void* param)
    {
        static_cast<TestConsole*>(param)->received.emplace_back(reinterpret_cast<char*>(buffer), size_t(size));
    }
    void InstallPeerCallbacks()
    {
        DWC_SetConnectionClosedCallback(&TestConsole::OnClosed, this);
        DWC_SetUserRecvCallback(&TestConsole::OnReceive, this);
        for (uint8_t aid = 0; aid < 8; ++aid)
            DWC_SetRecvBuffer(aid, recvBuffer, sizeof recvBuffer);
    }

    static inline int s_live = 0;
    std::string m_gameKey;
    int m_filter = 0;
    DWCHostState* m_state = nullptr;
};
