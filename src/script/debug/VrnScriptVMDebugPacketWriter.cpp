/*
 * Encodes a packet body, including script values, with the same calls for measuring and for
 * sending. During S_SIZE the writes add up m_dataSize; Update then announces that total to the
 * transport and enters S_SEND, where the repeated writes hand over their bytes, and the next
 * Update ends the packet. Integers and strings all go through WriteBytes, so the state is tested
 * in one place.
 */
#include "script/debug/VrnScriptVMDebugPacketWriter.h"

#include <cstring>

#include "script/VrnScriptVM_TypeHandler.h"
#include "script/debug/VrnScriptVMDebugTransport.h"

void VrnScriptVMDebugPacketWriter::Update()
{
    switch (m_state) {
    case S_SIZE:
        if (m_transport == nullptr) {
            m_state = S_ERROR;
        } else if (m_transport->BeginSendPacket(m_ident, m_requestId, m_dataSize)) {
            m_state = S_SEND;
        } else {
            // Every packet begun is ended, failed or not: ending a failed one
            // is what lets the transport drop a link that is out of step.
            m_transport->EndSendPacket();
            m_state = S_ERROR;
        }
        break;
    case S_SEND:
        m_transport->EndSendPacket();
        // A failure during the pass shows up only here, so the body code can run to its end
        // without testing each write.
        m_state = m_sendFailed ? S_ERROR : S_DONE;
        break;
    default:
        break;
    }
}

void VrnScriptVMDebugPacketWriter::WriteBytes(const void* data, int32_t size)
{
    if (m_state == S_SIZE) {
        m_dataSize += size;
    } else if ((m_state == S_SEND || m_state == S_MANUAL_SEND) && !m_sendFailed) {
        // The first failure sticks: sending later pieces after a lost one would shift the rest of
        // the body.
        m_sendFailed = !m_transport->SendPacketData(static_cast<const uint8_t*>(data), size);
    }
}

void VrnScriptVMDebugPacketWriter::Write32(uint32_t v)
{
    uint8_t bytes[4];
    VrnScriptVMDebugMakeNetworkByteOrder32(bytes, v);
    WriteBytes(bytes, 4);
}

void VrnScriptVMDebugPacketWriter::Write64(uint64_t v)
{
    uint8_t bytes[8];
    VrnScriptVMDebugMakeNetworkByteOrder64(bytes, v);
    WriteBytes(bytes, 8);
}

void VrnScriptVMDebugPacketWriter::WriteString(const char* text)
{
    // The NUL is part of the string on the wire, so "abc" takes 4 bytes and "" takes 1.
    WriteBytes(text, static_cast<int32_t>(std::strlen(text)) + 1);
}

// Runs in both passes, so the value must not change between them. With depth 1, a collection of
// two integers is written as its type, 1, 2, then two key and value pairs; a collection nested in
// it gets depth 0 and stops after its count.
void WriteVMValue(VrnScriptVMDebugPacketWriter& writer, const VrnScriptVM::VMValue& value, int32_t depth)
{
    writer.Write32(value.m_type);
    switch (value.m_type) {
    case SCVT_NULL:
    case SCVT_FLOAT:
    case SCVT_INT:
    case SCVT_UINT:
    case SCVT_FUNCPTR:
    case SCVT_UNKNOWN:
        writer.Write32(value.m_data.valu);
        return;
    case SCVT_STRING:
    case SCVT_CONSTSTRING: {
        const char* text = value.m_data.vals.get();
        // WriteString calls strlen, so a null string has to be sent as an empty one.
        writer.WriteString(text != nullptr ? text : "");
        return;
    }
    default:
        break;
    }
    const VrnScriptVM_TypeHandler* h = VrnScriptVM::GetTypeHandler(value.m_type);
    // The ordinary collection interface wins; the Debug one serves types that are collections only
    // to the debugger.
    const bool plain = h != nullptr && h->IsCollectionType();
    const bool debug = !plain && h != nullptr && h->DebugIsCollectionType();
    if (!plain && !debug) {
        // Keeps the two-word shape of an unexpanded collection, with the raw value where the count
        // would be. A type without a handler ends up here too.
        writer.Write32(0);
        writer.Write32(value.m_data.valu);
        return;
    }
    writer.Write32(depth > 0 ? 1 : 0);
    int count = 0;
    if (!(plain ? h->GetCollectionSize(value.m_data, &count) : h->DebugGetCollectionSize(value.m_data, &count)))
        count = 0;
    writer.Write32(static_cast<uint32_t>(count));
    // Also bounds the recursion, even for a collection that contains itself.
    if (depth <= 0)
        return;
    void* it = plain ? h->GetCollectionIterator(value.m_data) : h->DebugGetCollectionIterator(value.m_data);
    for (;;) {
        VrnScriptVM::VMValue key;
        VrnScriptVM::VMValue element;
        const bool got = plain ? h->GetCollectionItem(value.m_data, it, &key, &element)
                               : h->DebugGetCollectionItem(value.m_data, it, &key, &element);
        if (!got)
            break;
        WriteVMValue(writer, key, depth - 1);
        WriteVMValue(writer, element, depth - 1);
        if (plain)
            h->NextCollectionItem(value.m_data, &it);
        else
            h->DebugNextCollectionItem(value.m_data, &it);
    }
}
