/*
 * Turns the service's request and reply structures into frames and back. Each message has one
 * Transfer overload that lists its fields in wire order; Encode runs it with an Encoder over a
 * KartdWriter, and Decode runs the same list with a Decoder over a KartdReader. The two classes
 * offer the same method names, which keeps both directions in step. A new message needs a kType, a
 * Transfer overload and a place in the Request or Reply variant.
 */
#include "platform/dwc/KartdMessages.h"

#include <cstring>
#include <string_view>

namespace kartd {
namespace {

// Encoding and decoding share each message's field list (the Transfer
// overloads below): the encoder only reads the fields, the decoder fills and
// checks them.
class Encoder {
public:
    explicit Encoder(KartdWriter& writer) : m_writer(writer) {}
    void U8(uint8_t v) { m_writer.U8(v); }
    void U16(uint16_t v) { m_writer.U16(v); }
    void U32(uint32_t v) { m_writer.U32(v); }
    // Signed values cross as their 32-bit two's complement pattern: -1 is sent as FF FF FF FF.
    void I32(int32_t v) { m_writer.U32(static_cast<uint32_t>(v)); }
    void Bytes(const void* data, size_t size) { m_writer.Bytes(data, size); }
    void Text(const char* text, size_t maxBytes)
    {
        // Looks at no more than maxBytes + 1 bytes. With a limit of 10, a text with no NUL among
        // the first 11 measures 11, and the writer then refuses it.
        m_writer.Text(std::string_view(text, strnlen(text, maxBytes + 1)), maxBytes);
    }
    // A count or block size beyond its limit fails the message on both sides.
    void Count(uint8_t n, size_t max) { n <= max ? m_writer.U8(n) : m_writer.Fail(); }
    void Block(uint16_t size, const void* data, size_t max)
    {
        if (size > max)
            return m_writer.Fail();
        m_writer.U16(size);
        m_writer.Bytes(data, size);
    }

private:
    KartdWriter& m_writer;
};

// Takes its fields by reference where Encoder takes values, so the same Transfer line stores here
// and only reads there.
class Decoder {
public:
    explicit Decoder(KartdReader& reader) : m_reader(reader) {}
    void U8(uint8_t& v) { v = m_reader.U8(); }
    void U16(uint16_t& v) { v = m_reader.U16(); }
    void U32(uint32_t& v) { v = m_reader.U32(); }
    void I32(int32_t& v) { v = static_cast<int32_t>(m_reader.U32()); }
    void Bytes(void* data, size_t size) { m_reader.Bytes(data, size); }
    void Text(char* text, size_t maxBytes) { m_reader.Text(text, maxBytes); }
    void Count(uint8_t& n, size_t max)
    {
        n = m_reader.U8();
        if (n > max) {
            // Cleared as well as failed, because the Transfer loops run up to this count and would
            // otherwise write past their arrays.
            n = 0;
            m_reader.Fail();
        }
    }
    void Block(uint16_t& size, void* data, size_t max)
    {
        // BlockSize answers 0 on failure, so the following copy never exceeds max. Bytes beyond
        // size keep the value they had.
        size = static_cast<uint16_t>(m_reader.BlockSize(max));
        m_reader.Bytes(data, size);
    }

private:
    KartdReader& m_reader;
};

// The order of these calls is the wire format, here and in the overloads below: moving, adding or
// removing one changes what both sides must send and expect.
template <class IO> void Transfer(IO& io, LoginRequest& m)
{
    io.U32(m.profileId);
    io.Bytes(m.publicKey.data(), kPublicKeyBytes);
    io.Bytes(m.signature.data(), kSignatureBytes);
    io.Bytes(m.gameProof.data(), kDigestBytes);
    io.Text(m.gameName, kMaxGameName);
    io.Text(m.screenName, kMaxScreenName);
}

template <class IO> void Transfer(IO& io, SetFriendsRequest& m)
{
    // The count has to come before the loop, because when decoding m.count is only known once this
    // line has read it.
    io.Count(m.count, kMaxFriends);
    for (uint8_t i = 0; i < m.count; ++i)
        io.U32(m.profileIds[i]);
}

template <class IO> void Transfer(IO& io, SetStatusRequest& m)
{
    io.U8(m.status);
    io.Text(m.text, kMaxStatusText);
}

template <class IO> void Transfer(IO& io, RankPutRequest& m)
{
    io.Bytes(m.rankProof.data(), kDigestBytes);
    io.U32(m.table);
    io.U8(m.region);
    io.I32(m.score);
    // Sends a 16-bit size and then only that many bytes, not the whole array.
    io.Block(m.dataSize, m.data.data(), kRankDataBytes);
}

template <class IO> void Transfer(IO& io, RankGetRequest& m)
{
    io.Bytes(m.rankProof.data(), kDigestBytes);
    io.U8(m.mode);
    io.U32(m.table);
    io.U8(m.region);
    io.U8(m.sort);
    io.U8(m.limit);
    io.U32(m.since);
    // Two friends, for example, take one count byte and eight bytes of ids. A request without ids
    // still carries the zero count.
    io.Count(m.count, kMaxRankRows);
    for (uint8_t i = 0; i < m.count; ++i)
        io.U32(m.profileIds[i]);
}

template <class IO> void Transfer(IO& io, ProfanityRequest& m)
{
    io.Count(m.count, kMaxProfanityWords);
    for (uint8_t i = 0; i < m.count; ++i)
        io.Text(m.words[i], kMaxProfanityWordBytes);
}

template <class IO> void Transfer(IO& io, ChallengeReply& m) { io.Bytes(m.nonce.data(), kDigestBytes); }

template <class IO> void Transfer(IO& io, LoginReply& m)
{
    io.U8(m.error);
    io.U32(m.profileId);
    io.U8(m.nameAccepted);
}

template <class IO> void Transfer(IO& io, FriendsReply& m)
{
    io.Count(m.count, kMaxFriends);
    // The two arrays are interleaved on the wire, one id and its flag per friend, so each entry
    // takes 5 bytes.
    for (uint8_t i = 0; i < m.count; ++i) {
        io.U32(m.profileIds[i]);
        io.U8(m.mutual[i]);
    }
}

template <class IO> void Transfer(IO& io, FriendStatusReply& m)
{
    io.U32(m.profileId);
    io.U8(m.status);
    io.Text(m.text, kMaxStatusText);
}

template <class IO> void Transfer(IO& io, RankPutReply& m) { io.U8(m.error); }

template <class IO> void Transfer(IO& io, RankRowsReply& m)
{
    io.U8(m.error);
    io.Count(m.count, kMaxRankRows);
    // A row takes 19 bytes plus its data, so ten rows without data make a body of 192 with the
    // error and count. The whole reply must stay within kMaxFrameBody, or Finish returns 0 and
    // nothing can be sent.
    for (uint8_t i = 0; i < m.count; ++i) {
        RankRow& row = m.rows[i];
        io.U32(row.order);
        io.U32(row.profileId);
        io.I32(row.score);
        io.U8(row.region);
        io.U32(row.updated);
        io.Block(row.dataSize, row.data.data(), kRankDataBytes);
    }
}

template <class IO> void Transfer(IO& io, ProfanityReply& m)
{
    io.Count(m.count, kMaxProfanityWords);
    for (uint8_t i = 0; i < m.count; ++i)
        io.U8(m.bad[i]);
}

template <class IO> void Transfer(IO& io, RefusedReply& m) { io.U8(m.error); }

template <class IO> void Transfer(IO& io, ClosedReply& m) { io.U8(m.reason); }

template <class IO> void Transfer(IO& io, MatchHostRequest& m)
{
    io.U8(m.maxMembers);
    io.U16(m.udpPort);
}

template <class IO> void Transfer(IO& io, MatchJoinRequest& m)
{
    io.U32(m.hostProfileId);
    io.U16(m.udpPort);
    io.Bytes(m.userData.data(), kConnectionUserData);
}

template <class IO> void Transfer(IO& io, AttemptAnswerRequest& m)
{
    io.U32(m.profileId);
    io.U8(m.accept);
}

// With no fields the frame is just its three header bytes. Decoding still checks the body: a stray
// byte leaves the reader short of its end and fails the message.
template <class IO> void Transfer(IO&, MatchLeaveRequest&) {}

template <class IO> void Transfer(IO&, KeepAliveRequest&) {}

// Not a message in itself but a record nested in MatchedReply and MemberReply, so a change here
// alters both.
template <class IO> void Transfer(IO& io, MemberRecord& m)
{
    io.U8(m.node);
    io.U32(m.profileId);
    io.U32(m.address);
    io.U16(m.port);
    io.Bytes(m.pairKey.data(), kDigestBytes);
}

template <class IO> void Transfer(IO& io, MatchedReply& m)
{
    io.U8(m.error);
    io.U32(m.matchId);
    io.U8(m.ownNode);
    io.U8(m.isServer);
    io.Count(m.count, kMaxMembers);
    for (uint8_t i = 0; i < m.count; ++i)
        Transfer(io, m.members[i]);
}

template <class IO> void Transfer(IO& io, AttemptReply& m)
{
    io.U32(m.profileId);
    io.Bytes(m.userData.data(), kConnectionUserData);
}

template <class IO> void Transfer(IO& io, MemberReply& m) { Transfer(io, m.member); }

template <class IO> void Transfer(IO& io, MemberGoneReply& m) { io.U8(m.node); }

template <class IO> void Transfer(IO& io, AnyStartRequest& m)
{
    io.U8(m.maxMembers);
    io.U32(m.filter);
    io.U16(m.udpPort);
    io.Bytes(m.userData.data(), kConnectionUserData);
}

template <class IO> void Transfer(IO& io, AnyChooseRequest& m) { io.U32(m.matchId); }

template <class IO> void Transfer(IO& io, AnyCandidatesReply& m)
{
    io.Count(m.count, kMaxCandidates);
    // Each candidate is a match id followed by its filter, 8 bytes in all; the same index joins
    // the two arrays.
    for (uint8_t i = 0; i < m.count; ++i) {
        io.U32(m.matchIds[i]);
        io.U32(m.filters[i]);
    }
}

// Visits the variant's active message, whose kType goes into the header. Returns the frame's size,
// or 0 when the buffer is too small, a field breaks its limit or the body is too long.
template <class Variant> size_t Encode(const Variant& message, uint8_t* buffer, size_t capacity)
{
    return std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            KartdWriter writer(buffer, capacity, M::kType);
            Encoder encoder(writer);
            // The encoder only reads: the field list is shared with decoding.
            Transfer(encoder, const_cast<M&>(m));
            return writer.Finish();
        },
        message);
}

// Tries the variant's alternatives in order, one template instance per index, until one has the
// frame's type. The first match wins, so types must be unique within a variant. An unknown type
// returns false and leaves message untouched.
template <class Variant, size_t I = 0> bool Decode(const Frame& frame, Variant& message)
{
    if constexpr (I == std::variant_size_v<Variant>) {
        return false;
    } else {
        using M = std::variant_alternative_t<I, Variant>;
        if (frame.type != M::kType)
            return Decode<Variant, I + 1>(frame, message);
        // Starts from a fresh message, so nothing of an earlier one remains. If decoding then
        // fails, message holds a partly filled value that the caller must not use.
        M& m = message.template emplace<I>();
        KartdReader reader(frame.body, frame.bodySize);
        Decoder decoder(reader);
        Transfer(decoder, m);
        // Rejects leftover bytes as well as missing ones.
        return reader.Done();
    }
}

} // namespace

size_t EncodeRequest(const Request& request, uint8_t* buffer, size_t capacity)
{
    return Encode(request, buffer, capacity);
}

size_t EncodeReply(const Reply& reply, uint8_t* buffer, size_t capacity) { return Encode(reply, buffer, capacity); }

bool DecodeRequest(const Frame& frame, Request& request) { return Decode(frame, request); }

bool DecodeReply(const Frame& frame, Reply& reply) { return Decode(frame, reply); }

const char* CloseReasonText(uint8_t reason)
{
    // Indexed by reason code, so the order matters. Too many texts would not compile, but too few
    // would leave null pointers, so a new reason needs its text at its own index.
    static constexpr const char* kTexts[kCloseReasons] = {
        "the online service closed the link",
        "the sign-in took too long",
        "nothing was said to the online service for too long",
        "a request to the online service stalled half sent",
        "the online service was full and made room for another sign-in",
        "the same player signed in elsewhere",
        "the online service stopped",
        "the online service is full",
    };
    // A code beyond the table, perhaps from a peer that knows more reasons, gets the general text.
    return kTexts[reason < kCloseReasons ? reason : uint8_t{kCloseUnsaid}];
}

// Lays out the label, the challenge and the profile id in fixed positions. A signature over these
// bytes holds only for that challenge and that id, and a verifier has to rebuild them exactly.
LoginMessage MakeLoginMessage(const Digest& challenge, uint32_t profileId)
{
    // Spelled out by character so that sizeof is 12 with the closing NUL included; the offsets
    // below depend on it.
    static constexpr char kLabel[12] = {'k', 'a', 'r', 't', 'd', ' ', 'l', 'o', 'g', 'i', 'n', '\0'};
    LoginMessage message{};
    std::memcpy(message.data(), kLabel, sizeof kLabel);
    std::memcpy(message.data() + sizeof kLabel, challenge.data(), challenge.size());
    // Writes the id high byte first whatever the machine's byte order: for 0x01020304 the shifts
    // 24, 16, 8 and 0 give 01 02 03 04.
    for (int i = 0; i < 4; ++i)
        message[sizeof kLabel + challenge.size() + static_cast<size_t>(i)] = static_cast<uint8_t>(profileId >> (24 - 8 * i));
    return message;
}

} // namespace kartd
