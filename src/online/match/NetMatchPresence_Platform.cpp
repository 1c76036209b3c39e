/*
 * Turns a request to host, join or pair up into one command for the online service and follows it
 * to its end. Host, Join and JoinAnyone each pass CanStart, record the request in Start, then post
 * and hand the result to Posted. Update must be called repeatedly: it polls until the service is
 * no longer busy, then moves to active or error. From there only Reset leads back to idle, which a
 * new start requires.
 */
#include "online/NetLog.h"
#include "online/match/NetMatch.h"
#include "online/match/NetMatchFound.h"
#include "online/match/NetMatchPresence.h"
#include "online/wfc/Any.h"
#include "online/wfc/Wfc.h"

namespace {

constexpr uint32_t kPresenceLocalsLog = 64;
constexpr int32_t kPresenceMaxPlayers = 8;
constexpr int32_t kPresenceAnyFilter = 0;
constexpr uint8_t kPresenceAnyUserData[4] = {1, 2, 3, 4};

NetMatchPresence::Service s_consolePresenceService;
// One pointer serves every presence, so installing another service also redirects those already
// running.
NetMatchPresence::Service* s_presenceService = &s_consolePresenceService;

} // namespace

int32_t NetMatchPresence::Service::CreateServer(const uint8_t* gameData, int32_t length, int32_t maxPlayers)
{
    return wfcCreateServer(0, gameData, length, maxPlayers);
}

int32_t NetMatchPresence::Service::JoinServer(int32_t friendSlot) { return wfcJoinServer(friendSlot); }

int32_t NetMatchPresence::Service::AnyStart(int32_t players, int32_t filter, const uint8_t* userData4)
{
    return wfcAnyStart(players, filter, userData4);
}

void NetMatchPresence::Service::End()
{
    // The running command is cancelled before the connection it works on is taken down.
    wfcCancel();
    wfcCleanup();
}

bool NetMatchPresence::Service::IsBusy() { return wfcIsBusy(nullptr); }
int32_t NetMatchPresence::Service::GetError() { return wfcGetError(); }
uint8_t NetMatchPresence::Service::GetMyNode() { return wfcGetMyAid(); }
void NetMatchPresence::Service::SetAcceptConnections(bool accept) { anySetAcceptConnections(accept); }

NetMatchPresence::Service& NetMatchPresence::GetService() { return *s_presenceService; }

void NetMatchPresence::SetService(Service* service)
{
    s_presenceService = service != nullptr ? service : &s_consolePresenceService;
}

NetMatchPresence::NetMatchPresence()
{
    net_printf("NetMatchPresence::Clear (%d)\n", static_cast<int>(kPresenceLocalsLog));
}

NetMatchPresence::~NetMatchPresence()
{
    // An error state counts as not idle, so a start that failed is cleaned up here as well.
    if (m_eState != STATE_IDLE)
        GetService().End();
}

void NetMatchPresence::Reset()
{
    net_printf("NetMatchPresence::Reset\n");
    m_Locals.Reset();
    m_AddrNegotiator.Reset();
    // Only a presence that started something has a connection to end; an
    // idle one leaves the worker's other commands alone.
    if (m_eState != STATE_IDLE)
        GetService().End();
    // Cleared only after the test above, which needs the old state to tell whether there is
    // something to end.
    m_eState = STATE_IDLE;
    m_pMatch = nullptr;
    m_Id = 0;
    m_bHidden = false;
    m_bHost = false;
    m_IsBusy = false;
    net_printf("NetMatchPresence::Clear (%d)\n", static_cast<int>(kPresenceLocalsLog));
}

// A refusal is not neutral: it puts the presence in the error state, even one that was hosting or
// active. The number of locals is tested first, so user 0 is looked at only when there is one.
bool NetMatchPresence::CanStart(const NetLocals& locals, const char* errorLine)
{
    if (m_eState == STATE_IDLE && locals.GetNumLocals() > 0 && !locals.IsGuest(0))
        return true;
    net_printf("%s", errorLine);
    GotoError();
    return false;
}

// Must run before the command is posted: if posting fails, Posted clears the busy flag and
// replaces the state set here. In the other order a failed start would look like a running one.
void NetMatchPresence::Start(const NetLocals& locals, NetMatch* match, bool hidden, StateType state)
{
    m_Locals = locals;
    m_pMatch = match;
    m_bHidden = hidden;
    m_bHost = state == STATE_HOSTING;
    m_IsBusy = true;
    m_eState = state;
}

// A command that could not be posted would never report back.
void NetMatchPresence::Posted(int32_t result)
{
    if (result == 0)
        return;
    m_IsBusy = false;
    GotoError();
}

// Resets the negotiator but leaves the service's connection as it is; ending that waits for Reset
// or the destructor.
void NetMatchPresence::GotoError()
{
    m_eState = STATE_ERROR;
    m_AddrNegotiator.Reset();
    net_printf("NetMatchPresence::GotoError()\n");
}

void NetMatchPresence::Host(const NetLocals& locals, NetMatch* match, bool hidden)
{
    net_printf("NetMatchPresence::Host\n");
    if (!CanStart(locals, "NetMatchPresence: Join error\n"))
        return;
    Start(locals, match, hidden, STATE_HOSTING);
    // Friends see the options in the status this server publishes.
    uint8_t data[kNetMatchOptionsGameDataBytes];
    // The match is read at once, so it must not be null here or in JoinAnyone, although Update
    // accepts a null one.
    NetWriteOptionsGameData(match->GetOptions(), data);
    Posted(GetService().CreateServer(data, sizeof data, kPresenceMaxPlayers));
}

void NetMatchPresence::Join(const NetLocals& locals, NetMatch* match, NetMatchId id, bool hidden)
{
    net_printf("NetMatchPresence::Join\n");
    if (!CanStart(locals, "NetMatchPresence: Join error\n"))
        return;
    Start(locals, match, hidden, STATE_JOINING);
    m_Id = id;
    // The match id doubles as the friend slot that the service is asked to join.
    Posted(GetService().JoinServer(id));
}

void NetMatchPresence::JoinAnyone(const NetLocals& locals, NetMatch* match, bool hidden)
{
    net_printf("NetMatchPresence::JoinAnyone\n");
    if (!CanStart(locals, "NetMatchPresence: JoinAny error\n"))
        return;
    Start(locals, match, hidden, STATE_JOINING_ANY);
    Posted(GetService().AnyStart(static_cast<int32_t>(match->GetOptions().GetTotalPlayers()), kPresenceAnyFilter,
                                 kPresenceAnyUserData));
}

void NetMatchPresence::Update()
{
    switch (m_eState) {
    case STATE_HOSTING:
    case STATE_JOINING:
    case STATE_JOINING_ANY:
        // The error is read only once the command has ended, so an unfinished command is never
        // taken for a success.
        if (GetService().IsBusy())
            return;
        m_IsBusy = false;
        if (GetService().GetError() != 0) {
            GotoError();
            return;
        }
        if (m_eState != STATE_HOSTING)
            net_printf("NetMatchPresence: STATE_ACTIVE\n");
        m_eState = STATE_ACTIVE;
        return;
    case STATE_ACTIVE:
        // Repeated on every update while active: connections are accepted only while the options
        // say lobby, so the door closes when a round starts and opens again afterwards. With no
        // match, or one in error, the last setting stands.
        if (m_pMatch != nullptr && !m_pMatch->IsError())
            GetService().SetAcceptConnections(m_pMatch->GetOptions().GetRoundState() == NetMatchOptions::ROUND_STATE_LOBBY);
        return;
    default:
        return;
    }
}

bool NetMatchPresence::IsHost() const
{
    // The role comes from the node number, not from m_bHost, which only records that Host was
    // called: after a match-anyone search this console can be node 0 while m_bHost is false.
    const bool host = GetService().GetMyNode() == 0;
    net_printf(host ? "NetMatchPresence::GetId-is host\n" : "NetMatchPresence::GetId-client\n");
    return host;
}

NetAddr NetMatchPresence::GetMyAddr() const
{
    NetAddr addr;
    addr.SetAid(GetService().GetMyNode());
    return addr;
}

NetMatchId NetMatchPresence::GetId() const
{
    net_printf("NetMatchPresence::GetId\n");
    return m_Id;
}

void NetMatchPresence::AddRecentPlayer(NetOnlineId) { net_printf("NetMatchPresence::AddRecentPlayer\n"); }

void NetMatchPresence::StartMigrationClient(const NetAddr&, bool) {}
