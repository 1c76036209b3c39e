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

} // namespace

NetMatchPresence::NetMatchPresence()
{
    net_printf("NetMatchPresence::Clear (%d)\n", static_cast<int>(kPresenceLocalsLog));
}

NetMatchPresence::~NetMatchPresence()
{
    wfcCancel();
    wfcCleanup();
}

void NetMatchPresence::Reset()
{
    net_printf("NetMatchPresence::Reset\n");
    m_Locals.Reset();
    m_AddrNegotiator.Reset();
    wfcCancel();
    wfcCleanup();
    m_eState = STATE_IDLE;
    m_pMatch = nullptr;
    m_Id = 0;
    m_bHidden = false;
    m_bHost = false;
    m_IsBusy = false;
    net_printf("NetMatchPresence::Clear (%d)\n", static_cast<int>(kPresenceLocalsLog));
}

bool NetMatchPresence::CanStart(const NetLocals& locals, const char* errorLine)
{
    if (m_eState == STATE_IDLE && locals.GetNumLocals() > 0 && !locals.IsGuest(0))
        return true;
    net_printf("%s", errorLine);
    GotoError();
    return false;
}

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
    NetWriteOptionsGameData(match->GetOptions(), data);
    Posted(wfcCreateServer(0, data, sizeof data, kPresenceMaxPlayers));
}

void NetMatchPresence::Join(const NetLocals& locals, NetMatch* match, NetMatchId id, bool hidden)
{
    net_printf("NetMatchPresence::Join\n");
    if (!CanStart(locals, "NetMatchPresence: Join error\n"))
        return;
    Start(locals, match, hidden, STATE_JOINING);
    m_Id = id;
    Posted(wfcJoinServer(id));
}

void NetMatchPresence::JoinAnyone(const NetLocals& locals, NetMatch* match, bool hidden)
{
    net_printf("NetMatchPresence::JoinAnyone\n");
    if (!CanStart(locals, "NetMatchPresence: JoinAny error\n"))
        return;
    Start(locals, match, hidden, STATE_JOINING_ANY);
    Posted(wfcAnyStart(static_cast<int32_t>(match->GetOptions().GetTotalPlayers()), kPresenceAnyFilter,
                       kPresenceAnyUserData));
}

void NetMatchPresence::Update()
{
    switch (m_eState) {
    case STATE_HOSTING:
    case STATE_JOINING:
    case STATE_JOINING_ANY:
        if (wfcIsBusy(nullptr))
            return;
        m_IsBusy = false;
        if (wfcGetError() != 0) {
            GotoError();
            return;
        }
        if (m_eState != STATE_HOSTING)
            net_printf("NetMatchPresence: STATE_ACTIVE\n");
        m_eState = STATE_ACTIVE;
        return;
    case STATE_ACTIVE:
        if (m_pMatch != nullptr && !m_pMatch->IsError())
            anySetAcceptConnections(m_pMatch->GetOptions().GetRoundState() == NetMatchOptions::ROUND_STATE_LOBBY);
        return;
    default:
        return;
    }
}

bool NetMatchPresence::IsHost() const
{
    const bool host = wfcGetMyAid() == 0;
    net_printf(host ? "NetMatchPresence::GetId-is host\n" : "NetMatchPresence::GetId-client\n");
    return host;
}

NetMatchId NetMatchPresence::GetId() const
{
    net_printf("NetMatchPresence::GetId\n");
    return m_Id;
}

void NetMatchPresence::AddRecentPlayer(NetOnlineId) { net_printf("NetMatchPresence::AddRecentPlayer\n"); }

void NetMatchPresence::StartMigrationClient(const NetAddr&, bool) {}
