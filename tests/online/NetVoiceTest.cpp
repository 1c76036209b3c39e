/*
 * Checks how the voice manager shares one engine among several contexts and peers. Opening a
 * context registers its local pads, adding a peer registers its players' online ids, and a pad or
 * id used in two places stays registered once until its last user goes. CountingEngine keeps a
 * running count for each pad and id, which the tests compare with 1 or 0. The flags between locals
 * and players are read from the peer itself.
 */
#include <gtest/gtest.h>

#include <map>

#include "online/NetLocals.h"
#include "online/voice/NetVoiceManager.h"
#include "online/voice/NetVoicePeer.h"

namespace {

// Counts what is registered with it, to show each user is added once.
class CountingEngine final : public NetVoiceEngine {
public:
    void AddLocalUser(uint8_t pad) override { ++pads[pad]; }
    void RemoveLocalUser(uint8_t pad) override { --pads[pad]; }
    void AddRemoteUser(NetOnlineId id) override { ++ids[id]; }
    void RemoveRemoteUser(NetOnlineId id) override { --ids[id]; }

    // Counts show both kinds of error: a second registration would give 2, and one removal too
    // many -1. Reading a key that is absent creates it as 0, so a user never registered reads as
    // 0.
    std::map<uint8_t, int> pads;
    std::map<NetOnlineId, int> ids;
};

class NetVoiceTest : public ::testing::Test {
protected:
    NetVoiceTest()
    {
        EXPECT_TRUE(m_locals.Add(0));
        EXPECT_TRUE(m_locals.Add(1));
    }

    // The array of pointers behind the braces lasts only for this call, while the ids it points to
    // are fixture members and outlive it.
    void AddPeer(NetVoicePeer& peer, std::initializer_list<const NetOnlineId*> ids, uint32_t context = 0)
    {
        m_voice.AddPeer(ids.begin(), static_cast<uint32_t>(ids.size()), &peer, context);
    }

    const NetOnlineId m_a = 0xA, m_b = 0xB;
    NetLocals m_locals;
    CountingEngine m_engine;
    // The manager is built with the engine's address, so m_engine must stay declared above it: it
    // is then constructed first and destroyed later.
    NetVoiceManager m_voice{&m_engine};
    NetVoicePeer m_peer1{NetSequencePacket::MATCH_VOICE_HEADER};
    NetVoicePeer m_peer2{NetSequencePacket::MATCH_VOICE_HEADER};
};

TEST_F(NetVoiceTest, AnIdOnTwoPeersIsRegisteredOnceUntilTheLastGoes)
{
    m_voice.AddContext(0, m_locals);
    m_voice.AddContext(1, m_locals);
    AddPeer(m_peer1, {&m_a, &m_b});
    AddPeer(m_peer2, {&m_a}, 1);
    EXPECT_EQ(m_engine.ids[m_a], 1);
    EXPECT_EQ(m_engine.ids[m_b], 1);
    // The context's locals are attached to the peer's players.
    EXPECT_EQ(m_peer1.GetLocalFlags(1, 1), 0);
    EXPECT_EQ(m_peer1.GetUserFlags(1, 1), NetVoicePeer::VOICE_FLAG_UNATTACHED);

    m_voice.RemovePeer(&m_peer1, 0);
    EXPECT_FALSE(m_peer1.IsInitialised());
    EXPECT_EQ(m_engine.ids[m_a], 1);
    EXPECT_EQ(m_engine.ids[m_b], 0);
    m_voice.RemovePeer(&m_peer2, 1);
    EXPECT_EQ(m_engine.ids[m_a], 0);
    EXPECT_EQ(m_voice.GetContext(1).uNumPeers, 0u);
}

TEST_F(NetVoiceTest, APadInTwoContextsIsRegisteredOnceUntilTheLastCloses)
{
    m_voice.AddContext(0, m_locals);
    m_voice.AddContext(2, m_locals);
    m_voice.AddContext(0, m_locals); // again: only refreshes the copy
    EXPECT_EQ(m_engine.pads[0], 1);
    EXPECT_EQ(m_engine.pads[1], 1);
    AddPeer(m_peer1, {&m_a});

    m_voice.RemoveContext(0);
    EXPECT_FALSE(m_peer1.IsInitialised()); // its peers are reset
    EXPECT_EQ(m_engine.ids[m_a], 0);
    EXPECT_EQ(m_engine.pads[0], 1);
    // Were the pads taken off again here, their counts would end at -1 instead of 0.
    m_voice.RemoveContext(0); // closed: nothing
    m_voice.RemoveContext(2);
    EXPECT_EQ(m_engine.pads[0], 0);
    EXPECT_EQ(m_engine.pads[1], 0);
    EXPECT_TRUE(m_voice.GetContext(2).bEnabled); // never cleared
}

TEST_F(NetVoiceTest, ReconfiguringWithTheSamePlayersKeepsTheFlags)
{
    m_voice.AddContext(0, m_locals);
    AddPeer(m_peer1, {&m_a, &m_b});
    m_peer1.DisableVoice(0, 1);

    const NetOnlineId* same[] = {&m_a, &m_b};
    m_voice.ReconfigurePeer(same, 2, &m_peer1, 0);
    EXPECT_EQ(m_peer1.GetLocalFlags(0, 1), NetVoicePeer::VOICE_FLAG_USER_DISABLED);

    // The same two ids in another order count as a change. Flags go by slot, so the disable set
    // for m_b in slot 1 would otherwise fall on m_a.
    const NetOnlineId* swapped[] = {&m_b, &m_a};
    m_voice.ReconfigurePeer(swapped, 2, &m_peer1, 0);
    EXPECT_EQ(m_peer1.GetLocalFlags(0, 1), 0);
    EXPECT_EQ(m_peer1.GetOnlineId(0), m_b);
    EXPECT_EQ(m_voice.GetContext(0).uNumPeers, 1u);
    EXPECT_EQ(m_engine.ids[m_a], 1);
    EXPECT_EQ(m_engine.ids[m_b], 1);
}

TEST_F(NetVoiceTest, RemovingFromAClosedContextOnlyResetsThePeer)
{
    m_voice.AddContext(0, m_locals);
    AddPeer(m_peer1, {&m_a});
    AddPeer(m_peer2, {&m_b}, 1); // context 1 is closed: listed all the same
    EXPECT_EQ(m_voice.GetContext(1).uNumPeers, 1u);
    m_voice.RemovePeer(&m_peer2, 1);
    EXPECT_FALSE(m_peer2.IsInitialised());
    EXPECT_EQ(m_voice.GetContext(1).uNumPeers, 1u);

    // Context 0 is open but holds only m_peer1, so its peer count and the registration of m_a must
    // stay as they are.
    m_voice.RemovePeer(&m_peer2, 0); // not listed there
    EXPECT_EQ(m_voice.GetContext(0).uNumPeers, 1u);
    EXPECT_EQ(m_engine.ids[m_a], 1);
}

TEST_F(NetVoiceTest, DisableThenEnableRestoresTheFlagByte)
{
    m_voice.AddContext(0, m_locals);
    AddPeer(m_peer1, {&m_a});
    // This sets a flag of local 1 for player 0. With another flag added beforehand, the test shows
    // that enabling clears just the disabled bit and not the whole byte.
    m_peer1.AddVoiceFlag(1, 0, NetVoicePeer::VOICE_FLAG_MICROPHONE);
    const uint8_t before = m_peer1.GetLocalFlags(1, 0);
    m_peer1.DisableVoice(1, 0);
    EXPECT_EQ(m_peer1.GetLocalFlags(1, 0), before | NetVoicePeer::VOICE_FLAG_USER_DISABLED);
    m_peer1.EnableVoice(1, 0);
    EXPECT_EQ(m_peer1.GetLocalFlags(1, 0), before);
    EXPECT_EQ(m_peer1.GetLocalPacketNum(1), 0u);
}

TEST_F(NetVoiceTest, ThisConsolesEngineAnswersEveryQueryFalse)
{
    NetVoiceManager voice; // this console's engine
    voice.AddContext(0, m_locals);
    voice.AddPeer(std::initializer_list<const NetOnlineId*>{&m_a}.begin(), 1, &m_peer1, 0);
    EXPECT_FALSE(voice.IsTalking(0, m_a));
    EXPECT_FALSE(voice.IsTalking(0, 0u));
    EXPECT_FALSE(voice.IsMicrophone(0, 0u));
    EXPECT_FALSE(m_peer1.IsMuted(0));
    EXPECT_FALSE(m_peer1.IsMicrophone(0));
    EXPECT_FALSE(m_peer1.IsVoiceWriteRequired());
    // The false answers above thus come from a peer that was set up, not from one that was never
    // added.
    EXPECT_TRUE(m_peer1.IsInitialised());
}

} // namespace
