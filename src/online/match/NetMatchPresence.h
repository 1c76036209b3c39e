#pragma once

#include <cstdint>

#include "online/transport/NetAddr.h"
#include "online/transport/NetAddrNegotiator.h"
#include "online/NetLocals.h"
#include "online/NetTypes.h"

class NetMatch;

// The match's place on the online service: hosting a friend server,
// joining one, or letting the service pair this console with others. It
// posts the worker's connection commands and reports when the one it
// posted has ended, well or not.
//
// In a virtual-clock run the frame pump waits for every posted command, so
// the outcome shows on the next frame, and a match-anyone search holds the
// frames until the service pairs this console (nothing can cancel it
// meanwhile); a real-time run keeps its frames going and can cancel.
class NetMatchPresence {
public:
    // The online service's connections as the presence uses them: the
    // console's layer unless another is installed (tests, fuzzing).
    class Service {
    public:
        virtual ~Service() = default;
        // Posters: 0 once posted.
        virtual int32_t CreateServer(const uint8_t* gameData, int32_t length, int32_t maxPlayers);
        virtual int32_t JoinServer(int32_t friendSlot);
        virtual int32_t AnyStart(int32_t players, int32_t filter, const uint8_t* userData4);
        // Cancels what runs and ends the connection.
        virtual void End();
        virtual bool IsBusy();
        // The first failure not yet cleared; 0 for none.
        virtual int32_t GetError();
        // This console's node in the connection (its host is node 0).
        virtual uint8_t GetMyNode();
        virtual void SetAcceptConnections(bool accept);
    };
    static Service& GetService();
    static void SetService(Service* service); // not owned; null: the console's

    enum StateType : uint32_t {
        STATE_IDLE = 0,
        STATE_HOSTING,
        STATE_JOINING,
        STATE_JOINING_ANY,
        STATE_ACTIVE,
        STATE_ERROR,
    };

    NetMatchPresence();
    // Cancels what runs and ends the connection, unless idle.
    ~NetMatchPresence();
    NetMatchPresence(const NetMatchPresence&) = delete;
    NetMatchPresence& operator=(const NetMatchPresence&) = delete;

    // Back to idle; what a start posted is cancelled and its connection ended.
    void Reset();
    // Each refuses (STATE_ERROR, nothing posted) unless idle with a first
    // local user who is not a guest.
    void Host(const NetLocals& locals, NetMatch* match, bool hidden);
    void Join(const NetLocals& locals, NetMatch* match, NetMatchId id, bool hidden);
    void JoinAnyone(const NetLocals& locals, NetMatch* match, bool hidden);
    void Update();

    // No command of the presence is running.
    bool IsRunning() const { return !m_IsBusy; }
    bool IsError() const { return m_eState == STATE_ERROR; }
    StateType GetState() const { return m_eState; }
    // This console is the connection's node 0.
    bool IsHost() const;
    // This console's node in the connection.
    NetAddr GetMyAddr() const;
    NetMatchId GetId() const;
    NetAddrNegotiator& GetAddrNegotiator() { return m_AddrNegotiator; }
    void AddRecentPlayer(NetOnlineId onlineId);
    void StartMigrationClient(const NetAddr& addr, bool flag);

private:
    bool CanStart(const NetLocals& locals, const char* errorLine);
    void Start(const NetLocals& locals, NetMatch* match, bool hidden, StateType state);
    void Posted(int32_t result);
    void GotoError();

    StateType m_eState = STATE_IDLE;
    NetMatch* m_pMatch = nullptr;
    NetLocals m_Locals;
    NetMatchId m_Id = 0;
    NetAddrNegotiator m_AddrNegotiator;
    bool m_bHidden = false;
    bool m_bHost = false;
    bool m_IsBusy = false;
};
