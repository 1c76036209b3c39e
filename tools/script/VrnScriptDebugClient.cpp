/*
 * Turns debugger commands into framed packets, and cuts the target's byte stream back into packets
 * and decodes them into messages. Received bytes go through DebugStreamReader::Feed, then Next is
 * called until it returns false, and each packet it yields goes to ReadDebugTargetMessage, which
 * picks a body layout by ident. In the other direction a command builder fills a body with
 * DebugBodyWriter and FrameDebugPacket puts the header before it. The decoding helpers return
 * false at the first read that fails, so a message that was refused may be partly filled in.
 */
#include "VrnScriptDebugClient.h"

#include <cstdio>
#include <cstring>

#include "VrnScriptAssembler.h"
#include "script/VrnScriptVM.h"
#include "script/debug/VrnScriptVMDebugPacketReader.h"
#include "script/debug/VrnScriptVMDebugProtocol.h"

namespace {

// Collections nest no deeper than this in what vrndbg reads: the target
// never expands further than asked, and a hostile stream cannot recurse
// without bound.
constexpr int kMaxValueNesting = 16;

// Reads one value by its type word and calls itself for the keys and elements of an expanded
// collection, one nesting level deeper. When it returns false, `v` may hold some fields already,
// so callers must drop it.
bool ReadValue(VrnScriptVMDebugPacketReader& r, DebugValue* v, int nesting)
{
    if (nesting > kMaxValueNesting || !r.Read32(&v->type))
        return false;
    switch (v->type) {
    case SCVT_NULL:
    case SCVT_FLOAT:
    case SCVT_INT:
    case SCVT_UINT:
    case SCVT_FUNCPTR:
    case SCVT_UNKNOWN:
        return r.Read32(&v->payload);
    case SCVT_STRING:
    case SCVT_CONSTSTRING: {
        const char* text = nullptr;
        if (!r.ReadStringInPlace(&text))
            return false;
        // The pointer leads into the packet's body, so the text is copied here to outlive it.
        v->text = text;
        return true;
    }
    default:
        break;
    }
    uint32_t expanded = 0;
    if (!r.Read32(&expanded))
        return false;
    v->expanded = expanded != 0;
    if (!v->expanded && v->type != SCVT_SARRAY && v->type != SCVT_MAP) {
        // A native value that is no collection: 0, then its payload. (A
        // collection sent unexpanded has its count there instead; the
        // debugger tells the two apart by the hello's type table, which for
        // the built-in collections is fixed.)
        return r.Read32(&v->payload);
    }
    v->collection = true;
    if (!r.Read32(&v->count))
        return false;
    if (!v->expanded)
        return true;
    // Every item takes at least 16 bytes: a count beyond that is a lie.
    if (v->count > static_cast<uint32_t>(r.Remaining()) / 16)
        return false;
    // The count was checked against the bytes left before this loop, so a small packet cannot ask
    // for a huge item list.
    for (uint32_t i = 0; i < v->count; ++i) {
        DebugValue key;
        DebugValue element;
        if (!ReadValue(r, &key, nesting + 1) || !ReadValue(r, &element, nesting + 1))
            return false;
        v->items.push_back({std::move(key), std::move(element)});
    }
    return true;
}

bool ReadState(VrnScriptVMDebugPacketReader& r, DebugVMState* s)
{
    uint32_t depth = 0;
    if (!r.Read32(&s->stopped) || !r.Read32(&s->reason) || !r.Read32(&s->pc) || !r.Read32(&s->fp) ||
        !r.Read32(&s->yield) || !r.Read32(&depth))
        return false;
    // Checked before the resize, so that memory is taken only in proportion to the bytes received:
    // with 24 bytes left, a depth of 3 passes and 4 is refused.
    if (depth > static_cast<uint32_t>(r.Remaining()) / 8)
        return false;
    s->stack.resize(depth);
    // Reading starts at the deepest level allowed, so a stack value that does carry items fails on
    // its first key instead of being expanded.
    for (DebugValue& v : s->stack) {
        if (!ReadValue(r, &v, kMaxValueNesting)) // stack values come unexpanded
            return false;
    }
    return true;
}

bool ReadString(VrnScriptVMDebugPacketReader& r, std::string* out)
{
    const char* text = nullptr;
    if (!r.ReadStringInPlace(&text))
        return false;
    *out = text;
    return true;
}

// Keeps only the three counts. The names and flags between them are read into locals and dropped,
// but they must still be read in order, because the next count is found only by walking past them.
bool ReadHello(VrnScriptVMDebugPacketReader& r, DebugTargetMessage* m)
{
    uint32_t bigEndian = 0, allowance = 0, fields = 0;
    // The loop below relies on four words per opcode; another number would mean a layout this
    // reader does not know.
    if (!r.Read32(&bigEndian) || !r.Read32(&allowance) || !r.Read32(&m->opcodeCount) || !r.Read32(&fields) ||
        fields != 4)
        return false;
    for (uint32_t i = 0; i < m->opcodeCount; ++i) {
        uint32_t number = 0, kind = 0;
        std::string mnemonic;
        if (!r.Read32(&number) || !ReadString(r, &mnemonic))
            return false;
        for (uint32_t f = 0; f < fields; ++f)
            if (!r.Read32(&kind))
                return false;
    }
    if (!r.Read32(&m->operatorCount))
        return false;
    for (uint32_t i = 0; i < m->operatorCount; ++i) {
        std::string symbol;
        if (!ReadString(r, &symbol))
            return false;
    }
    if (!r.Read32(&m->typeSlots))
        return false;
    for (uint32_t i = 0; i < m->typeSlots; ++i) {
        uint32_t present = 0, collection = 0, debugCollection = 0;
        std::string name;
        if (!r.Read32(&present))
            return false;
        // An empty slot is just its zero word; a name and two flags follow only for a slot in use.
        if (present != 0 && (!ReadString(r, &name) || !r.Read32(&collection) || !r.Read32(&debugCollection)))
            return false;
    }
    return true;
}

} // namespace

DebugBodyWriter& DebugBodyWriter::U32(uint32_t v)
{
    uint8_t b[4];
    VrnScriptVMDebugMakeNetworkByteOrder32(b, v);
    bytes.insert(bytes.end(), b, b + 4);
    return *this;
}

DebugBodyWriter& DebugBodyWriter::U64(uint64_t v)
{
    uint8_t b[8];
    VrnScriptVMDebugMakeNetworkByteOrder64(b, v);
    bytes.insert(bytes.end(), b, b + 8);
    return *this;
}

// The text must hold no NUL of its own, since a reader takes the first one as the end.
DebugBodyWriter& DebugBodyWriter::Str(const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return *this;
}

DebugBodyWriter& DebugBodyWriter::Raw(const std::vector<uint8_t>& raw)
{
    bytes.insert(bytes.end(), raw.begin(), raw.end());
    return *this;
}

// Layout: mark at 0, body size at 4, ident at 8, request id at 16, then the body. The size counts
// the body alone, so a packet of 24 bytes has size 0. DebugStreamReader::Next reads these same
// offsets, so the two must change together.
std::vector<uint8_t> FrameDebugPacket(const DebugClientPacket& packet)
{
    std::vector<uint8_t> out(kDebugPacketMark, kDebugPacketMark + 4);
    DebugBodyWriter header;
    header.U32(static_cast<uint32_t>(packet.body.size()));
    const VrnScriptVMDebugProtocolPacketIdent ident(packet.ident.c_str());
    header.bytes.insert(header.bytes.end(), ident.chars, ident.chars + 8);
    header.U64(packet.requestId);
    out.insert(out.end(), header.bytes.begin(), header.bytes.end());
    out.insert(out.end(), packet.body.begin(), packet.body.end());
    return out;
}

void DebugStreamReader::Feed(const uint8_t* data, size_t size)
{
    if (!m_broken)
        m_buffer.insert(m_buffer.end(), data, data + size);
}

bool DebugStreamReader::Next(DebugClientPacket* packet)
{
    // Nothing is judged before a whole header is there, so a wrong mark is noticed only once that
    // many bytes have come in.
    if (m_broken || m_buffer.size() < static_cast<size_t>(kDebugPacketHeaderSize))
        return false;
    uint32_t size = 0;
    VrnScriptVMDebugMakeHostByteOrder32(&size, m_buffer.data() + 4);
    // The size is tested before waiting for the body; otherwise a bad length would make the buffer
    // grow while Next kept reporting an incomplete packet.
    if (std::memcmp(m_buffer.data(), kDebugPacketMark, 4) != 0 || size > static_cast<uint32_t>(kDebugPacketMaxBody)) {
        m_broken = true;
        m_buffer.clear();
        return false;
    }
    // The header is known to be in the buffer, so the subtraction cannot go below zero. The packet
    // stays buffered until more bytes are fed.
    if (m_buffer.size() - kDebugPacketHeaderSize < size)
        return false;
    const auto* chars = reinterpret_cast<const char*>(m_buffer.data() + 8);
    // An ident of eight characters, such as "vmresume", fills its field and leaves no room for a
    // NUL, hence the bounded length.
    packet->ident.assign(chars, strnlen(chars, 8));
    VrnScriptVMDebugMakeHostByteOrder64(&packet->requestId, m_buffer.data() + 16);
    const auto body = m_buffer.begin() + kDebugPacketHeaderSize;
    packet->body.assign(body, body + size);
    // Removes just this packet, as the start of the next one may already follow it. The body has
    // to be copied first, because erasing moves the remaining bytes forward.
    m_buffer.erase(m_buffer.begin(), body + size);
    return true;
}

// The && chains read the fields in wire order and stop at the first failure, so reordering them
// would change the format accepted. Bytes left over after the last field are not looked at.
// `error` is written only when the result is false.
bool ReadDebugTargetMessage(const DebugClientPacket& packet, DebugTargetMessage* m, std::string* error)
{
    VrnScriptVMDebugPacketReader r(packet.body.data(), static_cast<int32_t>(packet.body.size()));
    m->ident = packet.ident;
    m->requestId = packet.requestId;
    const std::string& id = packet.ident;
    bool ok = false;
    if (id == "hello")
        ok = ReadHello(r, m);
    else if (id == "newvm")
        ok = r.Read64(&m->vmid) && ReadString(r, &m->debuggerName) && ReadString(r, &m->scriptName) &&
             ReadString(r, &m->packageName) && r.ReadBytes(m->packageKey, 16) && ReadState(r, &m->state);
    else if (id == "vmstop" || id == "vmresume")
        ok = r.Read64(&m->vmid) && ReadState(r, &m->state);
    else if (id == "sleepvm" || id == "delvm")
        ok = r.Read64(&m->vmid);
    else if (id == "print")
        ok = r.Read64(&m->vmid) && ReadString(r, &m->text);
    else if (id == "value")
        ok = ReadValue(r, &m->value, 0);
    else if (id == "error")
        ok = ReadString(r, &m->text);
    else if (id == "initdone")
        ok = true;
    else {
        *error = "unknown message \"" + id + "\"";
        return false;
    }
    if (!ok)
        *error = "malformed \"" + id + "\" message";
    return ok;
}

// Strings are quoted but not escaped. Function pointers, unknown types and native values that are
// no collection share the generic form with type number and payload in hex.
std::string FormatDebugValue(const DebugValue& v)
{
    char text[64];
    switch (v.type) {
    case SCVT_NULL: return "null";
    case SCVT_FLOAT: {
        float f;
        std::memcpy(&f, &v.payload, 4);
        std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
        return text;
    }
    case SCVT_INT: return std::to_string(static_cast<int32_t>(v.payload));
    case SCVT_UINT: return std::to_string(v.payload) + "u";
    case SCVT_STRING:
    case SCVT_CONSTSTRING: return "\"" + v.text + "\"";
    default: break;
    }
    if (!v.collection) {
        std::snprintf(text, sizeof text, "<type %u: 0x%08X>", v.type, v.payload);
        return text;
    }
    std::string out = std::string(v.type == SCVT_MAP ? "map" : v.type == SCVT_SARRAY ? "array" : "collection") + "[" +
                      std::to_string(v.count) + "]";
    // An expanded collection without items ends in "{}", while an unexpanded one shows just its
    // count, as in map[3].
    if (v.expanded) {
        out += " {";
        for (size_t i = 0; i < v.items.size(); ++i)
            out += (i ? ", " : "") + FormatDebugValue(v.items[i].key) + ": " + FormatDebugValue(v.items[i].element);
        out += "}";
    }
    return out;
}

// The body is the VM id, the number of offsets, then two words per offset, so two breakpoints take
// 8 + 4 + 16 = 28 bytes. An empty list is sent as a count of 0.
DebugClientPacket DebugBreakpoints(uint64_t vmid, const std::vector<int32_t>& offsets)
{
    DebugBodyWriter w;
    w.U64(vmid).U32(static_cast<uint32_t>(offsets.size()));
    for (int32_t offset : offsets)
        w.U32(static_cast<uint32_t>(offset)).U32(1);
    return {"brks", 0, w.bytes};
}

// The caller picks the command through `ident`; the body is the same three words for each, and
// holds no VM id.
DebugClientPacket DebugRunCommand(const char* ident, int32_t begin, int32_t end)
{
    DebugBodyWriter w;
    w.U32(static_cast<uint32_t>(begin)).U32(static_cast<uint32_t>(end)).U32(YM_CONTINUE);
    return {ident, 0, w.bytes};
}

// The global's name travels in the body and not in the code, which reads variable 0 whatever the
// name is. That is why one assembled image, built on the first call, serves all requests.
DebugClientPacket DebugEvalGlobal(uint64_t requestId, uint64_t vmid, const std::string& name, uint32_t depth)
{
    // The target runs the code one byte into its code part, and the code
    // part is the image less its first byte: a pad instruction comes first.
    static const std::vector<uint8_t> code = [] {
        const VrnScriptAssembly a = VrnScriptAssemble(".vars 1\nEND\nPUSH_GLOBAL_CO 0\nRETURN_SCRIPT_FUNCTION\n");
        return std::vector<uint8_t>(a.image.begin() + 1, a.image.end());
    }();
    DebugBodyWriter w;
    w.U64(vmid).U32(depth).U32(1).U32(EIK_GLOBAL).Str(name).Raw(code);
    return {"eval", requestId, w.bytes};
}
