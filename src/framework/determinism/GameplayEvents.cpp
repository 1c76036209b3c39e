/*
 * Turns gameplay events into packed bits and back. Each Write has a Read that takes the same
 * fields in the same order and widths, since the packet carries no field names or lengths. Item
 * activations are the intricate case: the event type and gadget decide which launch fields travel,
 * and vectors, rotation and speeds go as short codes. CompressAmmoLaunchData must therefore run
 * before Write, and DecompressAmmoLaunchData after Read, or the codes and the launch data
 * disagree.
 */
#include "framework/determinism/GameplayEvents.h"

#include <cmath>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/bits/NetCompress.h"
#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"
#include "framework/determinism/DeterministicEventFactory.h"

namespace {

constexpr uint32_t kIdBits = 16;
// Four bits leave 0-14 for real racers, because 15 stands for none in the activation event.
constexpr uint32_t kRacerBits = 4;
// The top code, 31, marks a gadget that is not in the table, so the table must not grow past 31
// entries.
constexpr uint32_t kGadgetBits = 5;
// Here 15 marks an unknown ammunition type, which limits that table to 15 entries.
constexpr uint32_t kAmmoBits = 4;
constexpr uint32_t kTargetBits = 4;
constexpr uint32_t kDirectionBits = 24;
constexpr uint32_t kRotationBits = 29;
// 256 codes over 0 to 10 lie about 0.04 apart on average.
constexpr uint32_t kSpeedBits = 8;
// 4096 codes over 0 to 4000 lie about one unit apart on average, so a received launch position is
// only approximate.
constexpr uint32_t kPositionBits = 12;
constexpr float kSpeedRange = 10.0f;
constexpr float kDistanceRange = 4000.0f;
// The code for the bomb's time must be made with this same upper limit, or the decoded time is
// scaled wrongly.
constexpr float kMaxBombSeconds = 20.0f;
// The no-racer owner and the no-target index travel in 4 bits as 15.
constexpr uint32_t kFourBitNone = 15;

// An entry's position is its number on the wire. Moving or inserting entries changes what a packet
// means, so consoles that race together need the same table.
constexpr uint32_t kGadgetHashes[NetworkItemActivateEvent::kGadgets] = {
    Hash("Gadget_Bullit_Single"), Hash("Gadget_Bullit_3_Shot"), Hash("Gadget_Rocket_Single"),
    Hash("Gadget_Rocket_3_Shot"), Hash("Gadget_Rocket_Manual"), Hash("Gadget_Rocket_Detonator"),
    Hash("Gadget_Screen_Flip_Single"), Hash("Gadget_Mortar_Single"), Hash("Gadget_Mortar_3_Shot"),
    Hash("Gadget_Mine_Single"), Hash("Gadget_Mine_3_Shot"), Hash("Gadget_Rainbow_Single"),
    Hash("Gadget_Dash_Single"), Hash("Gadget_Dash_3_Shot"), Hash("Gadget_Dash_Super"),
    Hash("Gadget_Super_Horn_Single"), Hash("Gadget_Shield"), Hash("Gadget_Item_Seal"),
    Hash("Gadget_Revenge"), Hash("Gadget_Randomiser"), 0xF005C29Du,
    Hash("Gadget_Ticking_Bomb"), 0x94749A0Fu,
};

// Positions are wire numbers here too, so the order matters as it does for the gadgets.
constexpr uint32_t kAmmoHashes[NetworkItemActivateEvent::kAmmoTypes] = {
    Hash("Bullit_Standard"), 0x9145B805u, Hash("Rocket_Standard"), Hash("Rocket_Manual"), 0xD86D4D61u,
    Hash("Mortar_Standard"), Hash("Mine_Standard"), 0x831875D1u, 0x5C647F4Bu, Hash("Shield"),
};

// Linear search that returns N when the hash is absent; callers compare the result with the table
// size before using it.
template <size_t N>
uint32_t IndexIn(const uint32_t (&table)[N], uint32_t hash)
{
    for (uint32_t i = 0; i < N; ++i)
        if (table[i] == hash)
            return i;
    return N;
}

void WriteFlag(NetOutPacket& packet, bool flag) { packet.Write(flag ? 1u : 0u, 1); }
bool ReadFlag(NetInPacket& packet) { return packet.Read(1) != 0; }

// A vector as a direction code and a length code; a zero vector has no
// direction and travels as the code of +x with length 0.
void SplitVector(const KoVector3& v, float maxLength, uint32_t lengthBits, uint32_t* direction, uint32_t* length)
{
    const float squared = v.GetLengthSquared().v;
    KoVector3 unit(1.0f, 0.0f, 0.0f);
    float magnitude = 0.0f;
    // Guards the division by the length. For (3, 0, 4) the square is 25, the magnitude 5 and the
    // unit vector (0.6, 0, 0.8).
    if (squared > 0.0f) {
        magnitude = std::sqrt(squared);
        unit = v * KoFloatInVec(1.0f / magnitude);
    }
    Net3DVectorCompress2(kDirectionBits, unit, direction);
    *length = NetFloatCompress(lengthBits, magnitude, 0.0f, maxLength);
}

// Undoes SplitVector up to rounding. The length range and bit count must be the ones used for
// splitting, or the result is scaled wrongly.
KoVector3 JoinVector(uint32_t direction, uint32_t length, float maxLength, uint32_t lengthBits)
{
    KoVector3 unit;
    Net3DVectorDecompress2(kDirectionBits, direction, &unit);
    return unit * KoFloatInVec(NetFloatDecompress(lengthBits, length, 0.0f, maxLength));
}

} // namespace

// --- collisions, triggers, targets, pick-ups ---------------------------------------------

void NetworkCollidedEvent::Write(NetOutPacket& packet) const
{
    // The event takes 54 bits: 5 for the type, two ids of 16, 8 for the seed, two indices of 3 and
    // three flags.
    DeterministicEvent::Write(packet);
    packet.Write(m_collidableID1, kIdBits);
    packet.Write(m_collidableID2, kIdBits);
    packet.Write(m_uRandSeed, 8);
    // Three bits hold 0-7, so a collision object index must stay below 8.
    packet.Write(m_uCollisionObjectIndex1, 3);
    packet.Write(m_uCollisionObjectIndex2, 3);
    WriteFlag(packet, m_bInvulnerableFromRespot);
    WriteFlag(packet, m_bInvulnerableAttackBoost);
    WriteFlag(packet, m_bInvulnerableJoltBoost);
}

void NetworkCollidedEvent::Read(NetInPacket& packet)
{
    // Steps over the type first; without it the ids below would be read 5 bits too early.
    DeterministicEvent::Read(packet);
    m_collidableID1 = static_cast<uint16_t>(packet.Read(kIdBits));
    m_collidableID2 = static_cast<uint16_t>(packet.Read(kIdBits));
    m_uRandSeed = static_cast<uint8_t>(packet.Read(8));
    m_uCollisionObjectIndex1 = static_cast<uint8_t>(packet.Read(3));
    m_uCollisionObjectIndex2 = static_cast<uint8_t>(packet.Read(3));
    m_bInvulnerableFromRespot = ReadFlag(packet);
    m_bInvulnerableAttackBoost = ReadFlag(packet);
    m_bInvulnerableJoltBoost = ReadFlag(packet);
}

int32_t NetworkCollidedEvent::GetSender() const
{
    // A vehicle's own body decides before any item does, and the first id before the second. Racer
    // 2's own body is 2 << 11 | 0x7FF = 0x17FF, which gives 2.
    if (IsRacerBody(m_collidableID1))
        return OwnerOf(m_collidableID1);
    if (IsRacerBody(m_collidableID2))
        return OwnerOf(m_collidableID2);
    // Neither id is a vehicle's own body, so the owners of the two bodies decide.
    const int32_t first = OwnerOf(m_collidableID1), second = OwnerOf(m_collidableID2);
    // With one owner, that owner sends. With none, the result is kNoConsole and no console may
    // send the collision.
    if (first == kNoConsole || second == kNoConsole)
        return first == kNoConsole ? second : first;
    // The lower index wins, whichever way round the ids are: bodies owned by racers 3 and 1 give
    // 1.
    return first < second ? first : second;
}

void NetworkActivateTriggerEvent::Write(NetOutPacket& packet) const
{
    DeterministicEvent::Write(packet);
    packet.Write(m_triggerItemID, kIdBits);
    packet.Write(m_triggeredByID, kIdBits);
}

void NetworkActivateTriggerEvent::Read(NetInPacket& packet)
{
    DeterministicEvent::Read(packet);
    m_triggerItemID = static_cast<uint16_t>(packet.Read(kIdBits));
    m_triggeredByID = static_cast<uint16_t>(packet.Read(kIdBits));
}

void NetworkItemChangeTargetEvent::Write(NetOutPacket& packet) const
{
    DeterministicEvent::Write(packet);
    packet.Write(m_itemID, kIdBits);
    packet.Write(m_targetID, kIdBits);
    // Travels last, after the two ids, for both kinds of target change.
    WriteFlag(packet, m_bExpire);
}

void NetworkItemChangeTargetEvent::Read(NetInPacket& packet)
{
    DeterministicEvent::Read(packet);
    m_itemID = static_cast<uint16_t>(packet.Read(kIdBits));
    m_targetID = static_cast<uint16_t>(packet.Read(kIdBits));
    m_bExpire = ReadFlag(packet);
}

void NetworkItemPickupEvent::Write(NetOutPacket& packet) const
{
    DeterministicEvent::Write(packet);
    // The racer takes a full byte here, unlike the 4 bits of an activation, so no marker has to be
    // translated.
    packet.Write(m_uRacerID, 8);
    packet.Write(m_uGadgetTypeHash, 32);
    packet.Write(m_uGadgetAmmoAlreadyUsed, 32);
}

void NetworkItemPickupEvent::Read(NetInPacket& packet)
{
    DeterministicEvent::Read(packet);
    m_uRacerID = static_cast<uint8_t>(packet.Read(8));
    m_uGadgetTypeHash = packet.Read(32);
    m_uGadgetAmmoAlreadyUsed = packet.Read(32);
}

// --- item activations ---------------------------------------------------------------

uint32_t NetworkItemActivateEvent::GadgetIndex(uint32_t gadgetHash) { return IndexIn(kGadgetHashes, gadgetHash); }
uint32_t NetworkItemActivateEvent::AmmoIndex(uint32_t ammoHash) { return IndexIn(kAmmoHashes, ammoHash); }

// Chooses the optional fields from the gadget alone. Writer and reader both work this out for
// themselves, so no field mask is sent; changing a case changes the packet layout for both.
uint32_t NetworkItemActivateEvent::FieldSet(uint32_t gadgetHash)
{
    switch (gadgetHash) {
    case Hash("Gadget_Rocket_Detonator"):
        // 29 bits of rotation and 24 + 12 of position, after 5 + 4 + 5 bits of type, racer and
        // gadget, make 79 bits.
        return kLaunchRotation | kLaunchPosition;
    case Hash("Gadget_Shield"):
    case Hash("Gadget_Super_Horn_Single"):
        return kAmmoType | kItemCounter;
    case Hash("Gadget_Dash_3_Shot"):
        return kSuperLaunch;
    case Hash("Gadget_Dash_Single"):
    case Hash("Gadget_Dash_Super"):
    case Hash("Gadget_Item_Seal"):
    case Hash("Gadget_Revenge"):
    case Hash("Gadget_Randomiser"):
    case Hash("Gadget_Ticking_Bomb"):
        // Nothing beyond type, racer and gadget is sent: 5 + 4 + 5 = 14 bits.
        return 0;
    default:
        // A gadget added to the table without a case here sends everything, which costs bits but
        // loses no field.
        return kAllFields;
    }
}

// An item's launch names no gadget and carries everything; a gadget the
// table lacks travels as no gadget, so both sides use everything too.
uint32_t NetworkItemActivateEvent::Fields() const
{
    if (m_eType == Determinism::EVENT_ITEM_ACTIVATE_ITEM || GadgetIndex(m_uGadgetTypeHash) == kGadgets)
        return kAllFields;
    return FieldSet(m_uGadgetTypeHash);
}

void NetworkItemActivateEvent::Write(NetOutPacket& packet) const
{
    DeterministicEvent::Write(packet);
    // A racer index of 15 would arrive as no racer, so real indices must stay below it.
    packet.Write(m_uRacerID == kNoRacer ? kFourBitNone : m_uRacerID, kRacerBits);
    if (m_eType == Determinism::EVENT_ITEM_ACTIVATE_ITEM) {
        packet.Write(m_launchItemID, kIdBits);
    } else {
        const uint32_t index = GadgetIndex(m_uGadgetTypeHash);
        // (1 << 5) - 1 = 31 tells the reader that the table has no such gadget.
        packet.Write(index == kGadgets ? (1u << kGadgetBits) - 1 : index, kGadgetBits);
    }
    // From here on the order of the tests is the wire order, and Read repeats it line for line.
    const uint32_t fields = Fields();
    const AmmoLaunchData& d = m_LaunchData;
    if (fields & kSteerDown)
        WriteFlag(packet, m_bSteerDown);
    if (fields & kSteerUp)
        WriteFlag(packet, m_bSteerUp);
    if (fields & kAmmoType) {
        const uint32_t index = AmmoIndex(d.uAmmoTypeNameHash);
        // An ammunition type missing from the table goes out as 15, and its hash is lost to the
        // receiver.
        packet.Write(index == kAmmoTypes ? (1u << kAmmoBits) - 1 : index, kAmmoBits);
    }
    if (fields & kItemCounter) {
        // High byte first, whatever the machine's byte order: 0x1234 goes out as 0x12, 0x34.
        const uint8_t bytes[2] = {static_cast<uint8_t>(d.uItemCounter >> 8), static_cast<uint8_t>(d.uItemCounter)};
        packet.WriteBytes(bytes, 2);
    }
    if (fields & kTargetRacer)
        packet.Write(d.uTargetRacerIdx == AmmoLaunchData::kNoTarget ? kFourBitNone : d.uTargetRacerIdx, kTargetBits);
    if (fields & kLaunchedBackwards)
        WriteFlag(packet, d.bLaunchedBackwards);
    if (fields & kFiredBackDownTrack)
        WriteFlag(packet, d.bFiredBackDownTrack);
    if (fields & kForceToGround)
        WriteFlag(packet, d.bForceToGround);
    if (fields & kFaceTravelDirection)
        WriteFlag(packet, d.bFaceTravelDirection);
    if (fields & kSuperLaunch)
        WriteFlag(packet, d.bSuperLaunch);
    // From here on Write sends the stored codes, not the values in m_LaunchData; a change made
    // after compressing does not travel.
    if (fields & kLaunchRotation)
        packet.Write(m_iCompressedLaunchRotation, kRotationBits);
    if (fields & kUpVector)
        packet.Write(m_iCompressedUpVector, kDirectionBits);
    if (fields & kLinearVelocity) {
        packet.Write(m_iCompressedLinearVelNorm, kDirectionBits);
        packet.Write(m_uCompressedLinearVelMag, kSpeedBits);
    }
    if (fields & kLaunchSpeed)
        packet.Write(m_uCompressedLaunchSpeed, kSpeedBits);
    if (fields & kMaxSpeed)
        packet.Write(m_uCompressedMaxSpeed, kSpeedBits);
    if (fields & kLaunchPosition) {
        packet.Write(m_iCompressedLaunchPositionNorm, kDirectionBits);
        packet.Write(m_uCompressedLaunchPositionMag, kPositionBits);
    }
    DebugTTYPrint(tty::kNetwork, "Use item packet size: %u bytes.\n", packet.GetByteSize());
}

void NetworkItemActivateEvent::Read(NetInPacket& packet)
{
    DeterministicEvent::Read(packet);
    const uint32_t racer = packet.Read(kRacerBits);
    m_uRacerID = static_cast<uint8_t>(racer == kFourBitNone ? kNoRacer : racer);
    if (m_eType == Determinism::EVENT_ITEM_ACTIVATE_ITEM) {
        m_launchItemID = static_cast<uint16_t>(packet.Read(kIdBits));
        // Cleared because an item's launch sends no gadget, so no earlier hash remains in the
        // event.
        m_uGadgetTypeHash = 0;
    } else {
        const uint32_t index = packet.Read(kGadgetBits);
        // The 5 bits can hold numbers past the table's end; the test keeps them from indexing
        // outside it and gives 0 instead.
        m_uGadgetTypeHash = index < kGadgets ? kGadgetHashes[index] : 0;
    }
    // Has to wait until the type and gadget are known, since both decide the set. Fields outside
    // it keep the values the object already had.
    const uint32_t fields = Fields();
    AmmoLaunchData& d = m_LaunchData;
    if (fields & kSteerDown)
        m_bSteerDown = ReadFlag(packet);
    if (fields & kSteerUp)
        m_bSteerUp = ReadFlag(packet);
    if (fields & kAmmoType) {
        const uint32_t index = packet.Read(kAmmoBits);
        // The same bound for ammunition: a number past the table, the marker 15 included, becomes
        // hash 0.
        d.uAmmoTypeNameHash = index < kAmmoTypes ? kAmmoHashes[index] : 0;
    }
    if (fields & kItemCounter) {
        uint8_t bytes[2];
        packet.ReadBytes(bytes, 2);
        // The bytes widen to int before the shift, so 0x12 and 0x34 join to 0x1234 without losing
        // the high part.
        d.uItemCounter = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    }
    if (fields & kTargetRacer) {
        const uint32_t target = packet.Read(kTargetBits);
        // Widens the 4-bit marker 15 back to the 32-bit kNoTarget; other values are racer indices
        // as they stand.
        d.uTargetRacerIdx = target == kFourBitNone ? AmmoLaunchData::kNoTarget : target;
    }
    if (fields & kLaunchedBackwards)
        d.bLaunchedBackwards = ReadFlag(packet);
    if (fields & kFiredBackDownTrack)
        d.bFiredBackDownTrack = ReadFlag(packet);
    if (fields & kForceToGround)
        d.bForceToGround = ReadFlag(packet);
    if (fields & kFaceTravelDirection)
        d.bFaceTravelDirection = ReadFlag(packet);
    if (fields & kSuperLaunch)
        d.bSuperLaunch = ReadFlag(packet);
    if (fields & kLaunchRotation)
        m_iCompressedLaunchRotation = packet.Read(kRotationBits);
    if (fields & kUpVector)
        m_iCompressedUpVector = packet.Read(kDirectionBits);
    if (fields & kLinearVelocity) {
        m_iCompressedLinearVelNorm = packet.Read(kDirectionBits);
        m_uCompressedLinearVelMag = static_cast<uint8_t>(packet.Read(kSpeedBits));
    }
    if (fields & kLaunchSpeed)
        m_uCompressedLaunchSpeed = static_cast<uint8_t>(packet.Read(kSpeedBits));
    if (fields & kMaxSpeed)
        m_uCompressedMaxSpeed = static_cast<uint8_t>(packet.Read(kSpeedBits));
    if (fields & kLaunchPosition) {
        m_iCompressedLaunchPositionNorm = packet.Read(kDirectionBits);
        m_uCompressedLaunchPositionMag = static_cast<uint16_t>(packet.Read(kPositionBits));
    }
}

// Fills just the codes that Write will send, so the event's type and gadget hash must be set
// before this call as well as the launch data.
void NetworkItemActivateEvent::CompressAmmoLaunchData()
{
    const uint32_t fields = Fields();
    const AmmoLaunchData& d = m_LaunchData;
    // Only a direction code is kept for the up vector; its length does not travel.
    if (fields & kUpVector)
        Net3DVectorCompress2(kDirectionBits, d.vLaunchUpVector, &m_iCompressedUpVector);
    if (fields & kLaunchRotation)
        NetQuaternionCompress4(kRotationBits, d.qLaunchRotation, &m_iCompressedLaunchRotation);
    // The range starts at 0, so a speed is a plain magnitude and has no code for a negative value.
    if (fields & kLaunchSpeed)
        m_uCompressedLaunchSpeed = static_cast<uint8_t>(NetFloatCompress(kSpeedBits, d.fLaunchSpeed.v, 0.0f, kSpeedRange));
    if (fields & kMaxSpeed)
        m_uCompressedMaxSpeed = static_cast<uint8_t>(NetFloatCompress(kSpeedBits, d.fMaxSpeed.v, 0.0f, kSpeedRange));
    // Scratch for both vectors below: SplitVector gives 32 bits, which are then narrowed to the
    // 8-bit and 16-bit members.
    uint32_t length = 0;
    if (fields & kLinearVelocity) {
        SplitVector(d.vLinearVelocity, kSpeedRange, kSpeedBits, &m_iCompressedLinearVelNorm, &length);
        m_uCompressedLinearVelMag = static_cast<uint8_t>(length);
    }
    if (fields & kLaunchPosition) {
        // The position goes as a direction from the origin and a distance: (300, 0, 400) becomes
        // (0.6, 0, 0.8) and 500. A rounding error in the direction therefore shifts far positions
        // more than near ones.
        SplitVector(d.vLaunchPosition, kDistanceRange, kPositionBits, &m_iCompressedLaunchPositionNorm, &length);
        m_uCompressedLaunchPositionMag = static_cast<uint16_t>(length);
    }
}

// Rebuilds the launch data from the codes. Run on the sender after compressing, it replaces the
// exact values with the rounded ones that receivers get.
void NetworkItemActivateEvent::DecompressAmmoLaunchData()
{
    const uint32_t fields = Fields();
    AmmoLaunchData& d = m_LaunchData;
    if (fields & kUpVector)
        Net3DVectorDecompress2(kDirectionBits, m_iCompressedUpVector, &d.vLaunchUpVector);
    if (fields & kLaunchRotation)
        NetQuaternionDecompress4(kRotationBits, m_iCompressedLaunchRotation, &d.qLaunchRotation);
    if (fields & kLaunchSpeed)
        d.fLaunchSpeed = KoFloatInVec(NetFloatDecompress(kSpeedBits, m_uCompressedLaunchSpeed, 0.0f, kSpeedRange));
    if (fields & kMaxSpeed)
        d.fMaxSpeed = KoFloatInVec(NetFloatDecompress(kSpeedBits, m_uCompressedMaxSpeed, 0.0f, kSpeedRange));
    // Range and bit count must match those in CompressAmmoLaunchData; the same holds for the
    // position below.
    if (fields & kLinearVelocity)
        d.vLinearVelocity = JoinVector(m_iCompressedLinearVelNorm, m_uCompressedLinearVelMag, kSpeedRange, kSpeedBits);
    if (fields & kLaunchPosition)
        d.vLaunchPosition =
            JoinVector(m_iCompressedLaunchPositionNorm, m_uCompressedLaunchPositionMag, kDistanceRange, kPositionBits);
}

// --- results ----------------------------------------------------------------------------

void NetworkRacerFinishedEvent::Write(NetOutPacket& packet) const
{
    DeterministicEvent::Write(packet);
    packet.Write(m_uRacerID, 8);
    packet.Write(m_uiTotalRaceTime, 32);
    // Reason and position are wider in the event than on the wire, so they must stay below 256 to
    // arrive whole.
    packet.Write(m_uiReasonForFinish, 8);
    packet.Write(m_uiFinishPosition, 8);
}

void NetworkRacerFinishedEvent::Read(NetInPacket& packet)
{
    DeterministicEvent::Read(packet);
    m_uRacerID = static_cast<uint8_t>(packet.Read(8));
    m_uiTotalRaceTime = packet.Read(32);
    m_uiReasonForFinish = packet.Read(8);
    m_uiFinishPosition = packet.Read(8);
}

void NetworkArbitrateResultsEvent::Write(NetOutPacket& packet) const
{
    DeterministicEvent::Write(packet);
    // Every slot is sent, filled or not, and no count goes with them; each takes 8 + 32 + 8 + 8 =
    // 56 bits, so the packet's size is fixed by kMaxRacers.
    for (uint32_t i = 0; i < kMaxRacers; ++i) {
        packet.Write(m_uRacerID[i], 8);
        packet.Write(m_uiTotalRaceTime[i], 32);
        packet.Write(m_uReasonForFinish[i], 8);
        packet.Write(m_uFinishPosition[i], 8);
    }
}

void NetworkArbitrateResultsEvent::Read(NetInPacket& packet)
{
    DeterministicEvent::Read(packet);
    for (uint32_t i = 0; i < kMaxRacers; ++i) {
        m_uRacerID[i] = static_cast<uint8_t>(packet.Read(8));
        m_uiTotalRaceTime[i] = packet.Read(32);
        m_uReasonForFinish[i] = packet.Read(8);
        m_uFinishPosition[i] = packet.Read(8);
    }
}

// --- the ticking bomb and doors ---------------------------------------------------------

void NetworkTransferTickingBombEvent::Write(NetOutPacket& packet) const
{
    DeterministicEvent::Write(packet);
    // Both racers go as plain 4-bit numbers; 15 is not translated here as it is in an activation.
    packet.Write(m_uFromRacerID, kRacerBits);
    packet.Write(m_uToRacerID, kRacerBits);
    packet.Write(m_uCompressedTimeRemaining, 8);
}

void NetworkTransferTickingBombEvent::Read(NetInPacket& packet)
{
    DeterministicEvent::Read(packet);
    m_uFromRacerID = packet.Read(kRacerBits);
    m_uToRacerID = packet.Read(kRacerBits);
    // Only the code is stored; m_fTimeRemaining is not set until DecompressTimeRemaining runs.
    m_uCompressedTimeRemaining = static_cast<uint8_t>(packet.Read(8));
}

void NetworkTransferTickingBombEvent::DecompressTimeRemaining()
{
    // The 8 bits cover 0 to 20 seconds, so neighbouring codes lie about 0.08 seconds apart on
    // average.
    m_fTimeRemaining = NetFloatDecompress(8, m_uCompressedTimeRemaining, 0.0f, kMaxBombSeconds);
}

void NetworkOpenDoorEvent::Write(NetOutPacket& packet) const
{
    // Opening and closing share this layout; the type written here is what tells them apart.
    DeterministicEvent::Write(packet);
    packet.Write(m_doorID, kIdBits);
}

void NetworkOpenDoorEvent::Read(NetInPacket& packet)
{
    DeterministicEvent::Read(packet);
    m_doorID = static_cast<uint16_t>(packet.Read(kIdBits));
}

// Must run before events of these types are received, because the factory gives null for a type
// without a creator. Calling it again just sets the same creators.
void RegisterGameplayEvents()
{
    RegisterDeterministicEvent<NetworkTransferTickingBombEvent>(Determinism::EVENT_TRANSFER_TICKING_BOMB);
    // One class is registered for two types; the factory's New passes the type on to a constructor
    // that takes one.
    RegisterDeterministicEvent<NetworkOpenDoorEvent>(Determinism::EVENT_OPEN_DOOR);
    RegisterDeterministicEvent<NetworkOpenDoorEvent>(Determinism::EVENT_CLOSE_DOOR);
    RegisterDeterministicEvent<NetworkRacerFinishedEvent>(Determinism::EVENT_RACER_FINISHED);
    RegisterDeterministicEvent<NetworkArbitrateResultsEvent>(Determinism::EVENT_ARBITRATE_RESULTS);
}
