/*
 * Packs a racer's position, orientation and controls into a bit record for the network, and
 * unpacks such records into the racer's packet slots and interpolators. A header of presence flags
 * leads each record, so the reader can work out its length before taking anything. Both directions
 * use the codec members of the Racer as working storage, and parts a record leaves out keep their
 * former values there. WidenTime rebuilds a full time from a 16-bit stamp. Reset puts the
 * receiving state back to empty.
 */
#include "online/racer/NetRacerRecord.h"

#include <cmath>
#include <cstring>

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"
#include "online/NetLog.h"
#include "online/transport/NetRejectCounters.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"

namespace {

constexpr float kOriginSquared = 1e-7f;
constexpr uint32_t kStampBits = 16;

// A codec packed MSB first into its buffer, appended to the packet: its
// last partial byte right-aligned, as the packet's bit streams hold them.
template <typename Codec>
uint32_t Append(const Codec& codec, uint8_t* buffer, uint32_t size, NetOutPacket& packet)
{
    codec.Pack(buffer, size);
    const uint32_t bits = codec.GetNumPackedBits();
    // The packed form must fit these 8 bytes, since the copy below is not bounded.
    uint8_t copy[8];
    std::memcpy(copy, buffer, codec.GetNumPackedBytes());
    // For 13 bits the spare is 3, so the second byte moves right by 3. The outer remainder gives 0
    // for whole bytes; otherwise a full 8 would touch the byte after the last one.
    if (const uint32_t spare = (8 - bits % 8) % 8)
        copy[bits / 8] = static_cast<uint8_t>(copy[bits / 8] >> spare);
    packet.WriteBitStream(copy, bits);
    return bits;
}

// The codec's bits from the packet, left-aligned back into its buffer.
template <typename Codec>
uint32_t Take(Codec& codec, uint8_t* buffer, NetInPacket& packet)
{
    const uint32_t bits = codec.GetNumPackedBits();
    const uint32_t bytes = codec.GetNumPackedBytes();
    packet.ReadBitStream(buffer, bits);
    // Undoes the shift made by Append, because the codec unpacks from the top bit of each byte. It
    // must come before UnPack.
    if (const uint32_t spare = (8 - bits % 8) % 8)
        buffer[bits / 8] = static_cast<uint8_t>(buffer[bits / 8] << spare);
    codec.UnPack(buffer, bytes);
    return bits;
}

void FillControls(Racer& racer)
{
    // A racer without a control object keeps the values its codec last held.
    if (racer.m_pControl == nullptr)
        return;
    const ControlData& control = racer.m_pControl->m_ControlData;
    PackedControlData& codec = racer.m_PackedControlData;
    codec.mfLeftRight.m_Data = control.GetLeftRightFloat();
    codec.mfUpDown.m_Data = control.GetUpDownFloat();
    codec.mfAccelerator.m_Data = control.GetAcceleratorFloat();
    codec.mfBrake.m_Data = control.GetBrakeFloat();
    codec.mbDoHorn.m_Data =
        control.IsButtonPressed(ControlData::BUTTON_FIRE) || control.IsButtonHeld(ControlData::BUTTON_FIRE);
    codec.mbIsDrifting.m_Data = racer.m_bNetDrifting;
    codec.mbInStunt.m_Data = control.IsButtonPressed(ControlData::BUTTON_STUNT) ||
                             control.IsButtonHeld(ControlData::BUTTON_STUNT) || racer.m_bIsInStunt;
}

} // namespace

namespace NetRacerRecord {

uint32_t CompressPacket(Racer& racer, int32_t networkTime, NetOutPacket& packet)
{
    // Position goes into every record, orientation into every fourth and controls into every
    // third. Record 12 carries all three, 8 adds orientation only, 9 adds controls only, and 13
    // has the position alone.
    const int32_t q = networkTime / kTicksPerRecord;
    PackedPacketHeader& header = racer.m_PackedPacketHeader;
    header.muiPadding.m_Data = 0;
    header.mbHasPositionData.m_Data = true;
    header.mbHasOrientationData.m_Data = q % 4 == 0;
    header.mbHasControlData.m_Data = q % 3 == 0;
    uint32_t bits = Append(header, header.mPackedPacketHeaderDataBuffer, sizeof header.mPackedPacketHeaderDataBuffer,
                           packet);

    PackedPositionState& position = racer.m_PositionState;
    const KoVector3& at = racer.m_vPosition;
    const float squared = at.GetLengthSquared().v;
    // A position is sent as a direction and a length. This close to the origin the division is
    // skipped; the length of 0 brings the reader back to the origin whatever the direction.
    if (squared <= kOriginSquared) {
        position.mLength.m_Data = 0.0f;
        position.mNormalisedPosition.m_Data = at;
    } else {
        const float length = std::sqrt(squared);
        position.mLength.m_Data = length;
        position.mNormalisedPosition.m_Data = at * KoFloatInVec(1.0f / length);
    }
    bits += Append(position, position.mPositionStateBuffer, sizeof position.mPositionStateBuffer, packet);

    PackedOrientationState& orientation = racer.m_OrientationState;
    orientation.mOrientation.m_Data = racer.m_qRotation;
    if (header.mbHasOrientationData.m_Data)
        bits += Append(orientation, orientation.mOrientationStateBuffer, sizeof orientation.mOrientationStateBuffer,
                       packet);

    FillControls(racer);
    if (header.mbHasControlData.m_Data) {
        PackedControlData& controls = racer.m_PackedControlData;
        bits += Append(controls, controls.mPackedControlDataBuffer, sizeof controls.mPackedControlDataBuffer, packet);
    }
    return bits;
}

int32_t WidenTime(uint16_t stamp, int32_t now)
{
    // Borrows the high bits of `now`, then moves by one 16-bit period if the result is over half a
    // period away. With now 0x1FFF0 and stamp 0x0005, the first guess 0x10005 is too old and
    // becomes 0x20005. With now 0x20005 and stamp 0xFFF0, the guess 0x2FFF0 is too new and becomes
    // 0x1FFF0.
    const int32_t base = now & ~0xFFFF;
    int32_t time = base | stamp;
    if (time - now > 0x8000)
        time -= 0x10000;
    else if (now - time > 0x8000)
        time += 0x10000;
    // Early in a match the step back can go below zero: now 5 with stamp 0xFFF0 gives -16, so the
    // bare stamp is returned instead.
    return time < 0 ? stamp : time;
}

uint32_t ReadPacket(Racer& racer, int32_t time, NetInPacket& packet)
{
    if (packet.GetBitsLeft() <= 0)
        return 0;
    const uint32_t available = static_cast<uint32_t>(packet.GetBitsLeft());
    // The header says how long the record is, whether it is taken or not.
    const uint32_t flags = packet.Peek(kHeaderBits);
    const bool hasPosition = (flags & 4) != 0, hasOrientation = (flags & 2) != 0, hasControls = (flags & 1) != 0;
    const uint32_t size = kHeaderBits + (hasPosition ? racer.m_PositionState.GetNumPackedBits() : 0) +
                          (hasOrientation ? racer.m_OrientationState.GetNumPackedBits() : 0) +
                          (hasControls ? racer.m_PackedControlData.GetNumPackedBits() : 0);
    if (size > available) {
        // Cut short: nothing of it is taken, and its racer is not heard.
        ++g_NetRejectCounters.truncated;
        packet.DiscardBits(available);
        return available;
    }
    const int32_t number = time / kTicksPerRecord;
    PacketBuffer& slot = racer.m_DataPackets[number % static_cast<int32_t>(Racer::kNumDataPackets)];
    // The slot already holds this record or a later one, so this is a duplicate or out of date.
    // Its bits are still skipped by the size from the header, which leaves the packet at whatever
    // follows the record.
    if (slot.time != -1 && slot.time >= time) {
        packet.DiscardBits(size);
        return size;
    }
    slot.time = time;
    racer.m_iLastPacketTime = time;

    PackedPacketHeader& header = racer.m_PackedPacketHeader;
    uint32_t bits = Take(header, header.mPackedPacketHeaderDataBuffer, packet);
    if (hasPosition)
        bits += Take(racer.m_PositionState, racer.m_PositionState.mPositionStateBuffer, packet);
    if (hasOrientation)
        bits += Take(racer.m_OrientationState, racer.m_OrientationState.mOrientationStateBuffer, packet);
    if (hasControls)
        bits += Take(racer.m_PackedControlData, racer.m_PackedControlData.mPackedControlDataBuffer, packet);

    // Multiplies the direction by the length to get the position back. A part missing from this
    // record is filled from the codec's last value, so the slot is always complete; the
    // interpolators below get only what really arrived.
    slot.data.position =
        racer.m_PositionState.mNormalisedPosition.m_Data * KoFloatInVec(racer.m_PositionState.mLength.m_Data);
    slot.data.orientation = racer.m_OrientationState.mOrientation.m_Data;
    if (hasPosition)
        racer.m_InterpolatePosition.PushBackPosition(static_cast<uint32_t>(time), slot.data.position);
    if (hasOrientation) {
        racer.m_InterpolateOrientation.PushBack(static_cast<uint32_t>(time), slot.data.orientation);
        ++racer.m_iNumPhysicsUpdates;
    }
    // The record is already stored by now; this test only keeps m_iNewestPacket from moving
    // backwards. A late record whose slot was empty or older therefore still reaches the slot and
    // the interpolators.
    if (number > racer.m_iNewestPacket)
        racer.m_iNewestPacket = number;
    else
        net_printf("Discarding Old Packet(%d,%d), m_uRacerId(%u)\n", time, number, racer.m_uRacerID);
    return bits;
}

void Reset(Racer& racer)
{
    racer.m_iNumPhysicsUpdates = 0;
    racer.m_iOutOfSyncTime = 0;
    racer.m_iStartPacket = 0;
    racer.m_bReceivedRaceResults = false;
    racer.m_bReceivedArbitratedRaceResults = false;
    racer.m_iLastPacketTime = racer.m_iNewestPacket = racer.m_iLastPacket = -1;
    // A time of -1 marks a slot as empty, so ReadPacket accepts the first record that falls into
    // it, whatever its time.
    for (PacketBuffer& slot : racer.m_DataPackets)
        slot.time = -1;
    racer.m_InterpolatePosition.Reset();
    racer.m_InterpolateOrientation.Reset();
    PackedPacketHeader& header = racer.m_PackedPacketHeader;
    header.mbHasPositionData.m_Data = header.mbHasOrientationData.m_Data = header.mbHasControlData.m_Data = false;
    // These values stand in for parts not yet received: until an orientation arrives, slots are
    // filled with the zero quaternion set here.
    racer.m_PositionState.mLength.m_Data = 0.0f;
    racer.m_PositionState.mNormalisedPosition.m_Data = KoVector3(0.0f, 0.0f, 0.0f);
    racer.m_OrientationState.mOrientation.m_Data = KoQuaternion(KoVector4(0.0f, 0.0f, 0.0f, 0.0f));
    PackedControlData& controls = racer.m_PackedControlData;
    controls.mfLeftRight.m_Data = controls.mfUpDown.m_Data = controls.mfAccelerator.m_Data = controls.mfBrake.m_Data =
        0.0f;
    controls.mbDoHorn.m_Data = controls.mbIsDrifting.m_Data = controls.mbInStunt.m_Data = false;
}

} // namespace NetRacerRecord
