/*
 * Checks, without a running server, the byte format kartd speaks and the DWC helpers for Base64
 * text and user data. Sample requests and replies go through one shared template, which encodes,
 * peeks at the frame, decodes and encodes again, then tries bodies of the wrong length. The other
 * tests feed in values just past a limit, hand-made frames and damaged text, and expect a refusal.
 * An encoder refuses by returning 0, a decoder by returning false, and the Base64 functions by
 * returning -1.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dwc/DWC.h"
#include "fuzz/KartdSamples.h"
#include "platform/dwc/KartdMessages.h"

namespace {

// Encodes, decodes and encodes again: the same bytes; every cut short fails.
template <class Message, class Encode, class Decode>
void CheckRoundTrip(const Message& message, Encode encode, Decode decode)
{
    uint8_t bytes[kartd::kMaxFrameBytes];
    const size_t size = encode(message, bytes, sizeof bytes);
    // A failed ASSERT leaves this helper alone, so the calling test still goes on to its next
    // sample.
    ASSERT_GT(size, 0u);
    kartd::Frame frame;
    ASSERT_EQ(kartd::PeekFrame(bytes, size, frame), kartd::FrameStatus::Ready);
    ASSERT_EQ(frame.frameSize, size);
    Message decoded;
    ASSERT_TRUE(decode(frame, decoded));
    uint8_t again[kartd::kMaxFrameBytes];
    // Comparing the two encodings finds a field lost on the way without the message types needing
    // a comparison of their own.
    ASSERT_EQ(encode(decoded, again, sizeof again), size);
    EXPECT_EQ(std::memcmp(bytes, again, size), 0);
    // One byte short is Incomplete and not Bad: the rest may still arrive, so a reader should
    // wait.
    EXPECT_EQ(kartd::PeekFrame(bytes, size - 1, frame), kartd::FrameStatus::Incomplete);
    for (size_t body = 0; body + kartd::kFrameHeaderBytes < size; ++body) {
        // The frame is built by hand with a body size that agrees with the cut, so PeekFrame has
        // no part in it and the decoder itself must notice the missing bytes. With a 10-byte frame
        // and a 3-byte header, the bodies tried are 0 to 6 bytes of the real 7.
        const kartd::Frame cut{bytes[2], bytes + kartd::kFrameHeaderBytes, body, body + kartd::kFrameHeaderBytes};
        EXPECT_FALSE(decode(cut, decoded)) << "body cut to " << body;
    }
    // A byte too many is refused too.
    bytes[size] = 0;
    const kartd::Frame longer{bytes[2], bytes + kartd::kFrameHeaderBytes, size - kartd::kFrameHeaderBytes + 1, size + 1};
    EXPECT_FALSE(decode(longer, decoded));
}

TEST(KartdCodec, EveryMessageRoundTripsAndRefusesShortAndLongBodies)
{
    for (const kartd::Request& request : SampleRequests())
        CheckRoundTrip(request, kartd::EncodeRequest, kartd::DecodeRequest);
    for (const kartd::Reply& reply : SampleReplies())
        CheckRoundTrip(reply, kartd::EncodeReply, kartd::DecodeReply);
}

TEST(KartdCodec, LimitsHoldOnBothSides)
{
    uint8_t bytes[kartd::kMaxFrameBytes];
    // Writers refuse what breaks a limit.
    kartd::SetFriendsRequest friends;
    // One past the limit, the smallest count that must be refused.
    friends.count = kartd::kMaxFriends + 1;
    EXPECT_EQ(kartd::EncodeRequest(friends, bytes, sizeof bytes), 0u);
    kartd::RankPutRequest put;
    put.dataSize = kartd::kRankDataBytes + 1;
    EXPECT_EQ(kartd::EncodeRequest(put, bytes, sizeof bytes), 0u);
    kartd::LoginRequest login;
    EXPECT_EQ(kartd::EncodeRequest(login, bytes, 10), 0u); // buffer too small

    // Readers refuse hand-made frames past a limit or with a NUL in a name.
    const std::vector<std::vector<uint8_t>> bodies = {
        {kartd::kMaxFriends + 1},               // friends count
        {kartd::kMaxProfanityWords + 1},        // word count
        {1, 3, 'a', 0, 'b'},                    // NUL inside a word
        {1, kartd::kMaxProfanityWordBytes + 1}, // word longer than its limit
    };
    // Runs parallel to bodies: the type at an index says how the body at that index is to be read,
    // so the two lists must be changed together.
    const uint8_t types[] = {kartd::kSetFriends, kartd::kProfanity, kartd::kProfanity, kartd::kProfanity};
    for (size_t i = 0; i < bodies.size(); ++i) {
        const kartd::Frame frame{types[i], bodies[i].data(), bodies[i].size(), bodies[i].size() + 3};
        kartd::Request request;
        EXPECT_FALSE(kartd::DecodeRequest(frame, request)) << "case " << i;
    }
    // Frame lengths of 0 and past the largest frame are bad at once.
    const uint8_t empty[] = {0, 0};
    // Just the two length bytes are given, so a bad length has to be seen before a type or body
    // has come in.
    const uint8_t huge[] = {0x10, 0x02};
    kartd::Frame frame;
    EXPECT_EQ(kartd::PeekFrame(empty, sizeof empty, frame), kartd::FrameStatus::Bad);
    EXPECT_EQ(kartd::PeekFrame(huge, sizeof huge, frame), kartd::FrameStatus::Bad);
}

TEST(KartdCodec, Base64RoundTripsAndRefusesBadText)
{
    // Holds a NUL and a byte with the high bit set, so code that stops at a NUL or trips over
    // signed characters would fail here.
    const char data[] = {'\0', '\x01', '\xFF', 'k', 'a'};
    for (uint32_t length = 0; length <= sizeof data; ++length) {
        char text[16];
        const int textSize = DWC_Base64Encode(data, length, text, sizeof text);
        // Each started group of three bytes becomes four characters: length 0 gives 0, 1 to 3 give
        // 4, and 4 or 5 give 8. The loop thus meets both kinds of padding and none.
        ASSERT_EQ(textSize, static_cast<int>((length + 2) / 3 * 4));
        char back[8];
        ASSERT_EQ(DWC_Base64Decode(text, static_cast<uint32_t>(textSize), back, sizeof back), static_cast<int>(length));
        EXPECT_EQ(std::memcmp(back, data, length), 0);
    }
    char out[8];
    EXPECT_EQ(DWC_Base64Decode("AAE", 3, out, sizeof out), -1);      // not a whole group
    EXPECT_EQ(DWC_Base64Decode("A=AA", 4, out, sizeof out), -1);     // padding inside
    EXPECT_EQ(DWC_Base64Decode("AA*A", 4, out, sizeof out), -1);     // not in the alphabet
    // Eight characters without padding hold six bytes, one more than the five allowed.
    EXPECT_EQ(DWC_Base64Decode("AAAAAAAA", 8, out, 5), -1);          // longer than the room
    // The padding does not count towards the room: "AAA=" holds two bytes and fits exactly.
    EXPECT_EQ(DWC_Base64Decode("AAA=", 4, out, 2), 2);
}

TEST(KartdCodec, UserDataIsCheckedAndTokensDiffer)
{
    DWCUserData a{}, b{};
    EXPECT_FALSE(DWC_CheckUserData(&a));
    DWC_CreateUserData(&a, 1);
    // Both are made with the same argument, so the difference below has to come from the creation
    // itself.
    DWC_CreateUserData(&b, 1);
    EXPECT_TRUE(DWC_CheckUserData(&a));
    EXPECT_NE(std::memcmp(a.bytes, b.bytes, sizeof a.bytes), 0);
    EXPECT_TRUE(DWC_CheckDirtyFlag(&a));
    DWC_ClearDirtyFlag(&a);
    EXPECT_FALSE(DWC_CheckDirtyFlag(&a));
    // Clearing the flag must leave the data passing its check, or a save made afterwards would be
    // refused when loaded.
    EXPECT_TRUE(DWC_CheckUserData(&a));
    // Not yet registered: no friend key.
    EXPECT_EQ(DWC_CreateFriendKey(&a), 0u);
    // One flipped bit must be noticed. It comes last, because the data no longer passes its check
    // from here on.
    a.bytes[10] ^= 1;
    EXPECT_FALSE(DWC_CheckUserData(&a));
}

} // namespace
