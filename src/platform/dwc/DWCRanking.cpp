/*
 * Runs the game's leaderboard calls as a small state machine kept in the shared dwc::Context.
 * DWC_RnkInitialize stores the key and allocates the row buffer; a put or get then sends one
 * request and moves rnkState to its ASYNC state. DWC_RnkProcess has to be called repeatedly to
 * pump the connection until OnRankPut or OnRankRows settles the request as COMPLETED or ERROR.
 * Rows are then read out of the buffer, which lives until DWC_RnkShutdown. One request runs at a
 * time, because Ready refuses another while either ASYNC state holds.
 */
#include <cstring>
#include <new>

#include "platform/dwc/DWC.h"
#include "platform/dwc/DWCContext.h"
#include "platform/dwc/KartdCrypto.h"

namespace {

// The ranking key is proven, never sent: each request carries the HMAC of
// this connection's login challenge keyed by it.
kartd::Digest RankProof(const dwc::Context& context)
{
    // The key is a C string, so its length stops at the NUL that DWC_RnkInitialize makes room for;
    // the array's unused tail does not enter the HMAC.
    return kartd::HmacSha256(context.rankingKey, std::strlen(context.rankingKey), context.challenge.data(),
                             context.challenge.size());
}

// Whether a new request may start now.
DWCRnkError Ready(const dwc::Context* context, DWCRnkError notReady)
{
    // The null test has to come first, since the others dereference context. COMPLETED and ERROR
    // both pass, so a new request can follow a finished one without another DWC_RnkInitialize.
    if (!context || context->rnkState == DWC_RNK_STATE_NOTREADY || context->rnkState == DWC_RNK_STATE_PUT_ASYNC ||
        context->rnkState == DWC_RNK_STATE_GET_ASYNC || context->phase != dwc::Phase::Online)
        return notReady;
    return DWC_RNK_SUCCESS;
}

} // namespace

namespace dwc {

void OnRankPut(Context& context, const kartd::RankPutReply& reply)
{
    // A put reply counts only while a put is pending; after a shutdown, for instance, the state is
    // NOTREADY and the reply is dropped.
    if (context.rnkState != DWC_RNK_STATE_PUT_ASYNC)
        return;
    context.rnkResult = static_cast<DWCRnkError>(reply.error);
    context.rnkState = reply.error == DWC_RNK_SUCCESS ? DWC_RNK_STATE_COMPLETED : DWC_RNK_STATE_ERROR;
}

void OnRankRows(Context& context, const kartd::RankRowsReply& reply)
{
    // This test also guards the copy below: DWC_RnkShutdown leaves rnkRows null, and the state is
    // then NOTREADY.
    if (context.rnkState != DWC_RNK_STATE_GET_ASYNC)
        return;
    *context.rnkRows = reply;
    context.rnkResult = static_cast<DWCRnkError>(reply.error);
    context.rnkState = reply.error == DWC_RNK_SUCCESS ? DWC_RNK_STATE_COMPLETED : DWC_RNK_STATE_ERROR;
}

} // namespace dwc

DWCRnkError DWC_RnkInitialize(const char* initData, const DWCUserData* userData)
{
    dwc::Context* context = dwc::Get();
    if (!context)
        return DWC_RNK_IN_ERROR;
    if (context->rnkState != DWC_RNK_STATE_NOTREADY)
        return DWC_RNK_ERROR_INIT_ALREADYINITIALIZED;
    // The upper bound keeps one byte for the NUL, which is what lets the strcpy below fit: an
    // array of 32 would take 31 characters and refuse 32.
    if (!initData || std::strlen(initData) == 0 || std::strlen(initData) >= sizeof context->rankingKey)
        return DWC_RNK_ERROR_INIT_INVALID_INITDATASIZE;
    if (!DWC_CheckHasProfile(userData))
        return DWC_RNK_ERROR_INIT_INVALID_USERDATA;
    // Allocation comes before the key and state are touched, so a failure leaves the module
    // NOTREADY and initialization can be tried again.
    void* block = context->alloc(DWC_ALLOCTYPE_BASE, sizeof(kartd::RankRowsReply), alignof(kartd::RankRowsReply));
    if (!block)
        return DWC_RNK_IN_ERROR;
    context->rnkRows = new (block) kartd::RankRowsReply();
    std::strcpy(context->rankingKey, initData);
    context->rnkState = DWC_RNK_STATE_INITIALIZED;
    context->rnkResult = DWC_RNK_SUCCESS;
    return DWC_RNK_SUCCESS;
}

DWCRnkError DWC_RnkShutdown()
{
    dwc::Context* context = dwc::Get();
    if (!context || context->rnkState == DWC_RNK_STATE_NOTREADY)
        return DWC_RNK_IN_ERROR;
    // The buffer came from placement new, so it needs an explicit destructor call and then a free
    // with the same type and size as the allocation.
    context->rnkRows->~RankRowsReply();
    context->free(DWC_ALLOCTYPE_BASE, context->rnkRows, sizeof(kartd::RankRowsReply));
    context->rnkRows = nullptr;
    std::memset(context->rankingKey, 0, sizeof context->rankingKey);
    context->rnkState = DWC_RNK_STATE_NOTREADY;
    return DWC_RNK_SUCCESS;
}

DWCRnkError DWC_RnkPutScoreAsync(uint32_t category, uint8_t region, int32_t score, const void* data, uint32_t size)
{
    dwc::Context* context = dwc::Get();
    // Testing the error as a condition works because DWC_RNK_SUCCESS is zero.
    if (const DWCRnkError error = Ready(context, DWC_RNK_ERROR_PUT_NOTREADY))
        return error;
    // This bound comes before size is narrowed to 16 bits and copied into the fixed array. A null
    // data pointer is accepted when size is 0.
    if (size > kartd::kRankDataBytes || (size != 0 && !data))
        return DWC_RNK_ERROR_PUT_INVALID_SIZE;
    kartd::RankPutRequest request;
    request.rankProof = RankProof(*context);
    request.table = category;
    request.region = region;
    request.score = score;
    request.dataSize = static_cast<uint16_t>(size);
    if (size)
        std::memcpy(request.data.data(), data, size);
    if (!dwc::SendRequest(*context, request))
        return DWC_RNK_IN_ERROR;
    // Set only once the request was sent; otherwise DWC_RnkProcess would wait for a reply that
    // cannot come.
    context->rnkState = DWC_RNK_STATE_PUT_ASYNC;
    return DWC_RNK_SUCCESS;
}

DWCRnkError DWC_RnkGetScoreAsync(DWCRnkGetMode mode, uint32_t category, uint8_t region, const DWCRnkGetParam* param)
{
    dwc::Context* context = dwc::Get();
    if (const DWCRnkError error = Ready(context, DWC_RNK_ERROR_GET_NOTREADY))
        return error;
    if (mode > DWC_RNK_GET_MODE_FRIENDS)
        return DWC_RNK_ERROR_INVALID_MODE;
    // The caller must fill in param->size with the structure's own size, or the request is refused
    // before its other fields are used.
    if (!param || param->size != sizeof(DWCRnkGetParam) || (param->sort != DWC_RNK_ORDER_ASC && param->sort != DWC_RNK_ORDER_DES))
        return DWC_RNK_ERROR_INVALID_PARAMETER;
    if (param->limit == 0 || param->limit > kartd::kMaxRankRows)
        return DWC_RNK_ERROR_INVALID_LIMIT;
    kartd::RankGetRequest request;
    request.rankProof = RankProof(*context);
    request.mode = static_cast<uint8_t>(mode);
    request.table = category;
    request.region = region;
    request.sort = static_cast<uint8_t>(param->sort);
    request.limit = static_cast<uint8_t>(param->limit);
    request.since = param->since;
    // The friend list ends at the first id that is not positive: 5, 9, 0, 7 sends 5 and 9 with a
    // count of 2. Other modes ignore the list.
    if (mode == DWC_RNK_GET_MODE_FRIENDS)
        for (int id : param->friends) {
            if (id <= 0)
                break;
            request.profileIds[request.count++] = static_cast<uint32_t>(id);
        }
    if (!dwc::SendRequest(*context, request))
        return DWC_RNK_IN_ERROR;
    context->rnkState = DWC_RNK_STATE_GET_ASYNC;
    return DWC_RNK_SUCCESS;
}

DWCRnkError DWC_RnkProcess()
{
    dwc::Context* context = dwc::Get();
    if (!context || context->rnkState == DWC_RNK_STATE_NOTREADY)
        return DWC_RNK_IN_ERROR;
    if (context->rnkState == DWC_RNK_STATE_PUT_ASYNC || context->rnkState == DWC_RNK_STATE_GET_ASYNC)
        dwc::Pump(*context);
    // The state is read after pumping, so a reply handled during this call already shows in its
    // result. COMPLETED and INITIALIZED both answer NOTASK; DWC_RnkGetState tells them apart.
    switch (context->rnkState) {
    case DWC_RNK_STATE_PUT_ASYNC:
    case DWC_RNK_STATE_GET_ASYNC:
        return DWC_RNK_SUCCESS;
    case DWC_RNK_STATE_ERROR:
        return context->rnkResult != DWC_RNK_SUCCESS ? context->rnkResult : DWC_RNK_IN_ERROR;
    default:
        return DWC_RNK_PROCESS_NOTASK;
    }
}

DWCRnkState DWC_RnkGetState()
{
    const dwc::Context* context = dwc::Get();
    return context ? context->rnkState : DWC_RNK_STATE_NOTREADY;
}

DWCRnkError DWC_RnkResGetRowCount(uint32_t* count)
{
    const dwc::Context* context = dwc::Get();
    if (!count)
        return DWC_RNK_ERROR_INVALID_PARAMETER;
    if (!context || context->rnkState != DWC_RNK_STATE_COMPLETED)
        return DWC_RNK_ERROR_NOTCOMPLETED;
    *count = context->rnkRows->count;
    return DWC_RNK_SUCCESS;
}

DWCRnkError DWC_RnkResGetRow(DWCRnkData* out, uint32_t index)
{
    dwc::Context* context = dwc::Get();
    if (!out)
        return DWC_RNK_ERROR_INVALID_PARAMETER;
    if (!context || context->rnkState != DWC_RNK_STATE_COMPLETED)
        return DWC_RNK_ERROR_NOTCOMPLETED;
    if (index >= context->rnkRows->count)
        return DWC_RNK_ERROR_INVALID_PARAMETER;
    kartd::RankRow& row = context->rnkRows->rows[index];
    out->order = row.order;
    out->pid = static_cast<int>(row.profileId);
    out->score = row.score;
    out->region = row.region;
    out->lastupdate = row.updated;
    out->size = row.dataSize;
    // Points into the shared row buffer, so the caller must copy the data before another get's
    // reply overwrites it or DWC_RnkShutdown frees it.
    out->userdata = row.data.data();
    return DWC_RNK_SUCCESS;
}
