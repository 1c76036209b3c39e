/*
 * Brings the avatars stored on a remote into the library, one remote at a time and without
 * blocking. LoadControllerMiis only queues a channel; UpdateAsync ages the queue, takes its head
 * when nothing is loading, and moves ms_AsyncStatus from idle through start to loading and back.
 * The channel being served is kept in ms_CurrentControllerLoading, since its request has left the
 * queue by then and may be queued again.
 */
#include "app/avatars/Miis.h"
#include "app/avatars/MiisInternal.h"
#include "foundation/DebugTTY.h"
#include "platform/controllers/WPAD.h"

namespace {

// One load request per remote channel, reused for every connection.
MiiAsyncTaskRequest s_WiimoteLoadMii[RFL_CONTROLLER_MAX];

// A request not started within this many updates is dropped.
constexpr uint32_t kRequestLifeTime = 60;

// The request is unlinked first, so the list never holds a deleted one. The static per-channel
// requests are not deleteable and just become free to queue again.
void Leave(MiiAsyncTaskRequest* request)
{
    Miis::ms_AsyncTaskList.Remove(request);
    if (request->m_bDeleteable)
        delete request;
}

bool Queued(const MiiAsyncTaskRequest* request)
{
    for (const MiiAsyncTaskRequest* at = Miis::ms_AsyncTaskList.GetFirst(); at != nullptr;
         at = Miis::ms_AsyncTaskList.GetNext(at))
        if (at == request)
            return true;
    return false;
}

// Remotes, and devices the library can read avatars from.
bool RemoteAnswers(int32_t channel, bool checkType)
{
    uint32_t type = kWPADDevNone;
    return WPADProbe(channel, &type) == kWPADOk && (!checkType || type < 3);
}

Miis::AsyncTask StartLoading(int32_t channel)
{
    if (channel < 0 || !RemoteAnswers(channel, true))
        return Miis::eIdle;
    RFLUnloadController(channel);
    const RFLErrcode result = RFLLoadControllerAsync(channel);
    // Busy also goes on to polling, which keeps waiting while the library is busy; any other
    // failure drops back to idle with no retry.
    return result == RFLErrcode_Success || result == RFLErrcode_Busy ? Miis::eControllerLoading : Miis::eIdle;
}

void ListController(int32_t channel)
{
    DebugTTYPrint(tty::kSystem, "Controller Miis loaded for chan = %d\n", channel);
    DebugTTYPrint(tty::kSystem, "Searching for Controller Miis ....\n");
    // The controller sources follow one another in channel order, so channel 2 reads from
    // RFLDataSource_Controller1 + 2.
    const auto source = static_cast<RFLDataSource>(RFLDataSource_Controller1 + channel);
    const uint16_t count = RFLGetAvailableControllerDataNum(channel);
    RFLAdditionalInfo info;
    for (uint16_t i = 0; i < count; ++i) {
        if (RFLGetAdditionalInfo(&info, source, nullptr, i) == RFLErrcode_Success)
            miis_detail::LogAvatar(i, info);
    }
    DebugTTYPrint(tty::kSystem, "Searching for Coltroller Miis complete\n");
}

Miis::AsyncTask PollLoading(int32_t channel)
{
    if (channel < 0)
        return Miis::eIdle;
    switch (RFLGetAsyncStatus()) {
    case RFLErrcode_Success:
        ListController(channel);
        return Miis::eIdle;
    case RFLErrcode_Busy:
        return Miis::eControllerLoading;
    default:
        return Miis::eIdle;
    }
}

} // namespace

void Miis::LoadControllerMiis(int32_t channel)
{
    if (channel < 0 || channel >= RFL_CONTROLLER_MAX)
        return;
    MiiAsyncTaskRequest& request = s_WiimoteLoadMii[channel];
    if (Queued(&request))
        return; // keeps its place and its age
    request.m_eTask = MiiAsyncTaskRequest::eControllerStartLoading;
    // The request is in static storage, so Leave must not delete it.
    request.m_bDeleteable = false;
    request.m_uLifeTime = 0;
    request.m_WiimoteChannel = channel;
    ms_AsyncTaskList.AddTail(&request);
}

void Miis::UpdateAsync()
{
    // A remote that connects while the system files load waits, unaged,
    // until the library is up: a load started before it would fail for good.
    if (!ms_Initialised)
        return;
    for (MiiAsyncTaskRequest* request = ms_AsyncTaskList.GetFirst(); request != nullptr;) {
        // Taken before Leave, which may delete the request.
        MiiAsyncTaskRequest* next = ms_AsyncTaskList.GetNext(request);
        // Counted before the test: a request survives updates 1 to 60 and is dropped on the 61st.
        if (++request->m_uLifeTime > kRequestLifeTime)
            Leave(request);
        request = next;
    }

    // Only the head is tried, so a request whose remote does not answer holds back those behind it
    // until it ages out.
    MiiAsyncTaskRequest* head = ms_AsyncTaskList.GetFirst();
    if (ms_AsyncStatus == eIdle && head != nullptr && head->m_eTask == MiiAsyncTaskRequest::eControllerStartLoading &&
        RemoteAnswers(head->m_WiimoteChannel, false)) {
        ms_AsyncStatus = eControllerStartLoading;
        ms_CurrentControllerLoading = head->m_WiimoteChannel;
        Leave(head);
    }

    // A load taken from the queue just above starts in this same update; polling begins with the
    // next one.
    switch (ms_AsyncStatus) {
    case eControllerStartLoading:
        ms_AsyncStatus = StartLoading(ms_CurrentControllerLoading);
        break;
    case eControllerLoading:
        ms_AsyncStatus = PollLoading(ms_CurrentControllerLoading);
        break;
    case eIdle:
        break;
    default:
        ms_AsyncStatus = eIdle;
        break;
    }
}
