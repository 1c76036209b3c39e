/*
 * Pins the wire form of the gameplay events and the console that may send them. Golden writes an
 * event and returns its bytes as hex for comparison with a fixed text, while RoundTrip writes one
 * and reads it back into a new event. The packets begin with a 5-bit type, followed by fields
 * packed without gaps, highest bit first. Launch data needs two extra steps: compress before
 * writing and decompress after reading. The last test asks GetSender of events filled in by hand
 * and uses no packet.
 */
#include "framework/determinism/GameplayEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/VornHash.h"
#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/NetworkChangeNavLineEvent.h"
#include "framework/determinism/NetworkRacerPerformActionEvent.h"

namespace {

using namespace Determinism;

// Writes the high half of each byte first, so the text follows the order of the bits; the unused
// bits of the last byte are part of it.
std::string Hex(const NetOutPacket& packet)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint32_t i = 0; i < packet.GetByteSize(); ++i) {
        text += kDigits[packet.GetData()[i] >> 4];
        text += kDigits[packet.GetData()[i] & 15];
    }
    return text;
}

// Written, then read back into a fresh event of the type the packet names.
template <typename T>
std::unique_ptr<T> RoundTrip(const T& sent, uint32_t* bits = nullptr)
{
    NetSizedOutPacket<128> out;
    sent.Write(out);
    if (bits)
        *bits = out.GetBitSize();
    NetInPacket in(out.GetData(), out.GetBitSize(), false);
    const EventType type = DeterministicEvent::GetType(in);
    std::unique_ptr<T> received;
    // A class that serves several types takes the type in its constructor; one with a fixed type
    // is default-made, and the check below shows whether that type is the one sent.
    if constexpr (std::is_constructible_v<T, EventType>)
        received = std::make_unique<T>(type);
    else
        received = std::make_unique<T>();
    EXPECT_EQ(received->GetType(), sent.GetType());
    received->Read(in);
    EXPECT_TRUE(in.EndOfBits());
    return received;
}

template <typename T>
std::string Golden(const T& event, uint32_t bits)
{
    NetSizedOutPacket<128> out;
    event.Write(out);
    // The bytes can't tell trailing zero bits from padding: 13 bits and 16 bits both fill two
    // bytes, so the count is checked on its own.
    EXPECT_EQ(out.GetBitSize(), bits);
    return Hex(out);
}

TEST(GameplayEventWire, EachClassWritesItsFieldsInTheirOrderAndWidths)
{
    NetworkItemPickupEvent pickup;
    pickup.m_uRacerID = 3;
    pickup.m_uGadgetTypeHash = 0x12345678;
    pickup.m_uGadgetAmmoAlreadyUsed = 2;
    // 5 + 8 + 32 + 32 bits. Type 0 and racer 3 make 00000 00000011, and with the first three zeros
    // of the hash that gives the bytes 00 18.
    EXPECT_EQ(Golden(pickup, 77), "001891a2b3c000000010");

    // Ids, seed, indices, then respot, attack boost, jolt boost.
    NetworkCollidedEvent collided;
    collided.m_collidableID1 = 0x0802;
    collided.m_collidableID2 = 0xF801;
    collided.m_uRandSeed = 0xA5;
    collided.m_uCollisionObjectIndex1 = 5;
    collided.m_uCollisionObjectIndex2 = 2;
    collided.m_bInvulnerableFromRespot = true;
    collided.m_bInvulnerableAttackBoost = false;
    collided.m_bInvulnerableJoltBoost = true;
    // 5 + 16 + 16 + 8 + 3 + 3 + 1 + 1 + 1 bits. The last nine are 101 and 010 for the indices 5
    // and 2, then 101 for the flags.
    EXPECT_EQ(Golden(collided, 54), "284017c00d2d54");

    NetworkActivateTriggerEvent trigger;
    trigger.m_triggerItemID = 0xF805;
    trigger.m_triggeredByID = 0x1003;
    EXPECT_EQ(Golden(trigger, 37), "37c0288018");

    NetworkTransferTickingBombEvent bomb;
    bomb.m_uFromRacerID = 2;
    bomb.m_uToRacerID = 6;
    bomb.m_uCompressedTimeRemaining = 128;
    // The racers take 4 bits each here and the time 8: 00111 0010 0110 10000000 becomes 39 34 00.
    EXPECT_EQ(Golden(bomb, 21), "393400");

    NetworkOpenDoorEvent door(EVENT_CLOSE_DOOR);
    door.m_doorID = 0xF812;
    EXPECT_EQ(Golden(door, 21), "4fc090");

    NetworkItemChangeTargetRacerEvent target;
    target.m_itemID = 0x0804;
    target.m_targetID = 0x2000;
    target.m_bExpire = true;
    EXPECT_EQ(Golden(target, 38), "5040210004");

    NetworkChangeNavLineEvent line;
    line.m_uRacerID = 5;
    line.m_uNavLineIndex = 9;
    // Must run before Write, which sends just the packed byte: the line sits above the racer's
    // three bits, so 9 * 8 + 5 = 77 = 0x4D.
    line.PackData();
    EXPECT_EQ(line.m_uPackedData, 0x4D);
    EXPECT_EQ(Golden(line, 13), "6268");

    NetworkRacerPerformActionEvent spin(EVENT_RACER_ACTION_SPIN_OUT);
    spin.m_uRacerID = 6;
    EXPECT_EQ(Golden(spin, 13), "7030");

    NetworkRacerFinishedEvent finished;
    finished.m_uRacerID = 4;
    finished.m_uiTotalRaceTime = 123456;
    finished.m_uiReasonForFinish = 1;
    finished.m_uiFinishPosition = 2;
    EXPECT_EQ(Golden(finished, 61), "8020000f12000810");

    NetworkItemActivateEvent shield;
    shield.m_uRacerID = 2;
    shield.m_uGadgetTypeHash = Hash("Gadget_Shield");
    AmmoLaunchData data;
    data.uAmmoTypeNameHash = Hash("Shield");
    data.uItemCounter = 0x1234;
    shield.SetLaunchData(data);
    // The hashes shrink to short numbers, 5 bits for the gadget and 4 for the ammo, followed by
    // the 16-bit counter. With the type and a 4-bit racer that makes 34; a shield sends no target,
    // position or speed.
    EXPECT_EQ(Golden(shield, 34), "0942448d00");
}

TEST(GameplayEventWire, AFinalResultAlwaysCarriesAllEightEntries)
{
    NetworkArbitrateResultsEvent results;
    results.m_uRacerID[0] = 3;
    results.m_uiTotalRaceTime[0] = 90000;
    results.m_uFinishPosition[1] = 1;
    uint32_t bits = 0;
    const auto back = RoundTrip(results, &bits);
    // 448 is 56 bits for each of the eight entries, filled in or not; entry 7 was left alone and
    // comes back as zero.
    EXPECT_EQ(bits, 5u + 448);
    EXPECT_EQ(back->m_uRacerID[0], 3);
    EXPECT_EQ(back->m_uiTotalRaceTime[0], 90000u);
    EXPECT_EQ(back->m_uFinishPosition[1], 1u);
    EXPECT_EQ(back->m_uiTotalRaceTime[7], 0u);
}

TEST(GameplayEventWire, ADashSendsOnlyItsTypeRacerAndGadget)
{
    NetworkItemActivateEvent dash;
    dash.m_uRacerID = 2;
    dash.m_uGadgetTypeHash = Hash("Gadget_Dash_Single");
    dash.m_bSteerDown = true; // not part of a dash
    uint32_t bits = 0;
    const auto back = RoundTrip(dash, &bits);
    // 5 bits of type, 4 of racer and 5 of gadget; the steering flag is left out, so the receiver
    // keeps its default false.
    EXPECT_EQ(bits, 14u);
    EXPECT_EQ(back->m_uGadgetTypeHash, Hash("Gadget_Dash_Single"));
    EXPECT_FALSE(back->m_bSteerDown);
}

TEST(GameplayEventWire, AnItemsLaunchCarriesTheLauncherAndEveryPart)
{
    NetworkItemActivateEvent launch(EVENT_ITEM_ACTIVATE_ITEM);
    // The no-racer value has to fit the racer's 4 bits, or it would come back changed.
    launch.m_uRacerID = NetworkItemActivateEvent::kNoRacer;
    launch.m_launchItemID = 0xF80A;
    AmmoLaunchData data;
    data.uAmmoTypeNameHash = Hash("Rocket_Standard");
    data.uItemCounter = 0xBEEF;
    data.uTargetRacerIdx = AmmoLaunchData::kNoTarget;
    data.bFiredBackDownTrack = true;
    data.bSuperLaunch = true;
    data.vLaunchPosition = KoVector3(300.0f, -40.0f, 1200.0f);
    data.vLaunchUpVector = KoVector3(0.0f, 1.0f, 0.0f);
    data.vLinearVelocity = KoVector3(0.0f, 0.0f, 3.0f);
    data.fLaunchSpeed = KoFloatInVec(5.0f);
    data.fMaxSpeed = KoFloatInVec(10.0f);
    launch.SetLaunchData(data);
    launch.CompressAmmoLaunchData();
    uint32_t bits = 0;
    auto back = RoundTrip(launch, &bits);
    // The first 16 is the launcher's id; an event for a gadget has its 5-bit gadget number in that
    // place and is 11 bits shorter, 182 instead of 193.
    EXPECT_EQ(bits, 5u + 4 + 16 + 1 + 1 + 4 + 16 + 4 + 5 + 29 + 24 + 32 + 8 + 8 + 36);
    EXPECT_EQ(back->m_uRacerID, NetworkItemActivateEvent::kNoRacer);
    EXPECT_EQ(back->m_launchItemID, 0xF80A);
    back->DecompressAmmoLaunchData();
    const AmmoLaunchData& got = back->GetLaunchData();
    EXPECT_EQ(got.uAmmoTypeNameHash, Hash("Rocket_Standard"));
    EXPECT_EQ(got.uItemCounter, 0xBEEF);
    EXPECT_EQ(got.uTargetRacerIdx, AmmoLaunchData::kNoTarget);
    EXPECT_TRUE(got.bFiredBackDownTrack);
    EXPECT_TRUE(got.bSuperLaunch);
    EXPECT_FALSE(got.bLaunchedBackwards);
    // Packing rounds, so positions are compared within 2 units and velocity and launch speed
    // within 0.05.
    EXPECT_NEAR(got.vLaunchPosition.x, 300.0f, 2.0f);
    EXPECT_NEAR(got.vLaunchPosition.z, 1200.0f, 2.0f);
    EXPECT_NEAR(got.vLinearVelocity.z, 3.0f, 0.05f);
    EXPECT_NEAR(got.vLaunchUpVector.y, 1.0f, 0.001f);
    EXPECT_NEAR(got.fLaunchSpeed.v, 5.0f, 0.05f);
    EXPECT_FLOAT_EQ(got.fMaxSpeed.v, 10.0f);

    // The sender decompresses its own record as well: both sides then agree.
    launch.DecompressAmmoLaunchData();
    EXPECT_EQ(launch.GetLaunchData().vLaunchPosition.x, got.vLaunchPosition.x);
    EXPECT_EQ(launch.GetLaunchData().vLinearVelocity.z, got.vLinearVelocity.z);
}

TEST(GameplayEventWire, AnUnknownGadgetTravelsAsNoGadgetWithEveryPart)
{
    NetworkItemActivateEvent use;
    use.m_uRacerID = 1;
    // A hash that is no known gadget is sent as none, so the full launch data goes along instead
    // of a short form, and the receiver gets hash 0.
    use.m_uGadgetTypeHash = Hash("Gadget_Nobody_Knows");
    AmmoLaunchData data;
    data.uTargetRacerIdx = 6;
    use.SetLaunchData(data);
    use.m_bSteerUp = true;
    uint32_t bits = 0;
    const auto back = RoundTrip(use, &bits);
    EXPECT_EQ(bits, 5u + 4 + 5 + 1 + 1 + 4 + 16 + 4 + 5 + 29 + 24 + 32 + 8 + 8 + 36);
    EXPECT_EQ(back->m_uGadgetTypeHash, 0u);
    EXPECT_TRUE(back->m_bSteerUp);
    EXPECT_EQ(back->GetLaunchData().uTargetRacerIdx, 6u);
}

TEST(GameplayEventWire, TheRegisteredClassesAreMadeByTheFactory)
{
    // Registration has to come before Create, which returns null for a type without a class.
    RegisterGameplayEvents();
    const DeterministicEventFactory factory;
    for (const EventType type :
         {EVENT_TRANSFER_TICKING_BOMB, EVENT_OPEN_DOOR, EVENT_CLOSE_DOOR, EVENT_RACER_FINISHED, EVENT_ARBITRATE_RESULTS}) {
        DeterministicEvent* event = factory.Create(type);
        ASSERT_NE(event, nullptr) << type;
        EXPECT_EQ(event->GetType(), type);
        factory.Destroy(event);
    }
    NetworkTransferTickingBombEvent bomb;
    bomb.m_uCompressedTimeRemaining = 255;
    bomb.DecompressTimeRemaining();
    // 255, the top of the 8-bit range, stands for 20.
    EXPECT_FLOAT_EQ(bomb.m_fTimeRemaining, 20.0f);
}

} // namespace

namespace {

// A body's packed id: owning racer in bits 11-15 (31 none), index below.
constexpr uint16_t Body(uint16_t owner, uint16_t index) { return static_cast<uint16_t>(owner << 11 | index); }
// All 11 index bits set mark the racer's own body, not one of its items: Body(2, kRacerBody) is
// 0x1000 + 0x7FF = 0x17FF.
constexpr uint16_t kRacerBody = 0x7FF;

} // namespace

// Every kind of event names the console that may send it: the one driving
// the racer it is about, the host, or none. A collision is decided by the
// racer in it, else by the lower of the items' owners; a trigger by the
// racer that set it off; a target change by the item's owner.
TEST(GameplayEventSender, EveryKindNamesTheConsoleThatMaySendIt)
{
    struct Case {
        const char* what;
        std::unique_ptr<DeterministicEvent> event;
        int32_t sender;
    };
    // Filled with push_back, since the events can't be copied out of an initializer list.
    std::vector<Case> cases;
    const auto collided = [](uint16_t a, uint16_t b) {
        auto event = std::make_unique<NetworkCollidedEvent>();
        event->m_collidableID1 = a;
        event->m_collidableID2 = b;
        return event;
    };
    cases.push_back({"racer and item", collided(Body(4, 17), Body(2, kRacerBody)), 2});
    cases.push_back({"traffic car and world item", collided(Body(9, kRacerBody), Body(31, 5)), 9});
    cases.push_back({"two items", collided(Body(6, 1), Body(3, 2)), 3});
    cases.push_back({"an item and a world item", collided(Body(31, 1), Body(5, 2)), 5});
    cases.push_back({"two world items", collided(Body(31, 1), Body(31, 2)), DeterministicEvent::kNoConsole});
    // 0xFFFF unpacks to owner 31 and index 0x7FF: the index of a racer's body, but no owner.
    cases.push_back({"no bodies", collided(0xFFFF, 0xFFFF), DeterministicEvent::kNoConsole});
    auto trigger = std::make_unique<NetworkActivateTriggerEvent>();
    trigger->m_triggeredByID = Body(7, kRacerBody);
    cases.push_back({"trigger", std::move(trigger), 7});
    auto itemTrigger = std::make_unique<NetworkActivateTriggerEvent>();
    itemTrigger->m_triggeredByID = Body(7, 3);
    // The owner is 7 here too, but index 3 is an item, and an item gives no sender.
    cases.push_back({"trigger set off by an item", std::move(itemTrigger), DeterministicEvent::kNoConsole});
    auto target = std::make_unique<NetworkItemChangeTargetRacerEvent>();
    target->m_itemID = Body(1, 40);
    cases.push_back({"target change", std::move(target), 1});
    auto worldTarget = std::make_unique<NetworkItemChangeTargetItemEvent>();
    worldTarget->m_itemID = Body(31, 40);
    cases.push_back({"world item's target change", std::move(worldTarget), DeterministicEvent::kNoConsole});
    cases.push_back({"door", std::make_unique<NetworkOpenDoorEvent>(Determinism::EVENT_CLOSE_DOOR),
                     DeterministicEvent::kHostOnly});
    auto bomb = std::make_unique<NetworkTransferTickingBombEvent>();
    bomb->m_uFromRacerID = 3;
    bomb->m_uToRacerID = 5;
    // The sender is the racer that hands the bomb on, not the one that gets it.
    cases.push_back({"ticking bomb", std::move(bomb), 3});
    for (const auto type : {Determinism::EVENT_RACER_ACTIVATE_ITEM, Determinism::EVENT_RACER_ACTIVATE_BAD_ITEM,
                            Determinism::EVENT_RACEROWNEDITEM_ACTIVATE_ITEM, Determinism::EVENT_ITEM_ACTIVATE_ITEM}) {
        auto use = std::make_unique<NetworkItemActivateEvent>(type);
        use->m_uRacerID = 6;
        // Racer 6 is set for all four types, yet the last one is left to the host.
        cases.push_back({"item use or launch", std::move(use),
                         type == Determinism::EVENT_ITEM_ACTIVATE_ITEM ? DeterministicEvent::kHostOnly : 6});
    }
    auto pickup = std::make_unique<NetworkItemPickupEvent>();
    pickup->m_uRacerID = 2;
    cases.push_back({"pickup", std::move(pickup), 2});
    auto finished = std::make_unique<NetworkRacerFinishedEvent>();
    finished->m_uRacerID = 4;
    cases.push_back({"finished", std::move(finished), 4});
    cases.push_back({"final results", std::make_unique<NetworkArbitrateResultsEvent>(), DeterministicEvent::kHostOnly});
    for (const Case& c : cases)
        EXPECT_EQ(c.event->GetSender(), c.sender) << c.what;
}
