/*
 * Replaces the network between a debug target and its debugger, so that tests can inspect the
 * packets going each way. On the way out, a packet is collected between its begin and end calls
 * and then joins sent. On the way in, the front of incoming is lent out and popped afterwards.
 * Both ways are shut while connected is false, and a test can flip that flag or queue replies from
 * onUpdate. The builder writes packet bodies in network byte order, and Framed puts a header
 * before one for tests that work on raw bytes.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "script/debug/VrnScriptVMDebugPacketWriter.h"
#include "script/debug/VrnScriptVMDebugTransport.h"

// A debugger link in memory: records what the target sends and hands it
// queued packets, one burst per Update.
class MemoryTransport final : public VrnScriptVMDebugTransport {
public:
    struct Packet {
        std::string ident;
        uint64_t requestId = 0;
        std::vector<uint8_t> body;
    };

    bool Start() override { return true; }
    void Stop() override {}
    bool GetThisTargetName(char* buffer, int32_t size) override { return std::snprintf(buffer, size, "memory") > 0; }
    bool BeginSendPacket(VrnScriptVMDebugProtocolPacketIdent ident, uint64_t requestId, int32_t size) override
    {
        if (!connected)
            return false;
        // An ident of eight letters, such as "initdone", may fill chars without a terminator,
        // hence strnlen with a limit of 8. The empty body discards what an earlier packet
        // gathered.
        m_out = {std::string(ident.chars, strnlen(ident.chars, 8)), requestId, {}};
        m_announced = size;
        m_begun = true;
        return true;
    }
    bool SendPacketData(const uint8_t* data, int32_t size) override
    {
        m_out.body.insert(m_out.body.end(), data, data + size);
        return true;
    }
    void EndSendPacket() override
    {
        if (!m_begun)
            return; // a packet refused at its start is still ended
        m_begun = false;
        // One packet whose body differs from its announced size leaves this false from then on.
        announcedMatched = announcedMatched && m_announced == static_cast<int32_t>(m_out.body.size());
        sent.push_back(m_out);
    }
    bool BeginGetReceivedPacket(VrnScriptVMDebugProtocolPacketIdent* ident, uint64_t* requestId,
                                const uint8_t** data, int32_t* size) override
    {
        if (incoming.empty() || !connected)
            return false;
        // The data pointer handed out leads into this element, so it holds until
        // EndGetReceivedPacket pops it. A push_back on the deque meanwhile does not move the
        // element.
        const Packet& p = incoming.front();
        *ident = VrnScriptVMDebugProtocolPacketIdent(p.ident.c_str());
        *requestId = p.requestId;
        *data = p.body.data();
        *size = static_cast<int32_t>(p.body.size());
        return true;
    }
    // Must follow a successful begin, since pop_front needs a queue that is not empty.
    void EndGetReceivedPacket() override { incoming.pop_front(); }
    void Update() override
    {
        ++updates;
        if (onUpdate)
            onUpdate(*this);
    }
    bool IsConnected() override { return connected; }

    std::vector<std::string> SentIdents() const
    {
        std::vector<std::string> idents;
        for (const Packet& p : sent)
            idents.push_back(p.ident);
        return idents;
    }

    bool connected = true;
    bool announcedMatched = true; // every packet's body had its announced size
    int updates = 0;
    std::vector<Packet> sent;
    std::deque<Packet> incoming;
    std::function<void(MemoryTransport&)> onUpdate;

private:
    Packet m_out;
    int32_t m_announced = 0;
    bool m_begun = false;
};

// Builds a body the way the debugger's writer does.
class BodyBuilder {
public:
    BodyBuilder& U32(uint32_t v)
    {
        uint8_t b[4];
        VrnScriptVMDebugMakeNetworkByteOrder32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
        return *this;
    }
    BodyBuilder& U64(uint64_t v)
    {
        uint8_t b[8];
        VrnScriptVMDebugMakeNetworkByteOrder64(b, v);
        bytes.insert(bytes.end(), b, b + 8);
        return *this;
    }
    BodyBuilder& Str(const char* text)
    {
        // The + 1 copies the terminating NUL too: "score" adds six bytes.
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
        return *this;
    }
    BodyBuilder& Raw(const std::vector<uint8_t>& raw)
    {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// One packet as a debugger puts it on the wire: mark, body length, ident,
// request id, body.
inline std::vector<uint8_t> Framed(const char* ident, const std::vector<uint8_t>& body, const char* mark = "bin.")
{
    // The header comes to 24 bytes: 4 of mark, 4 of length, 8 of ident and 8 of request id, which
    // is 0 here. The mark must have at least four characters.
    std::vector<uint8_t> bytes(mark, mark + 4);
    BodyBuilder header;
    header.U32(static_cast<uint32_t>(body.size()));
    const VrnScriptVMDebugProtocolPacketIdent id(ident);
    header.Raw(std::vector<uint8_t>(id.chars, id.chars + 8)).U64(0);
    bytes.insert(bytes.end(), header.bytes.begin(), header.bytes.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}
