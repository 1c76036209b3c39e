/*
 * Returns a racer's network state to its starting values and hands its cleanup and regular updates
 * to RacerNetServices.
 */
#include "racer/Racer.h"
#include "racer/services/RacerNetServices.h"

void Racer::NetworkReset()
{
    m_iNumPhysicsUpdates = 0;
    m_iOutOfSyncTime = 0;
    m_iStartPacket = 0;
    m_bReceivedRaceResults = false;
    m_bReceivedArbitratedRaceResults = false;
    // -1 means that no packet has been seen, here and in the buffer slots, because 0 could be a
    // real time or number.
    m_iLastPacketTime = -1;
    m_iNewestPacket = -1;
    m_iLastPacket = -1;
    for (PacketBuffer& slot : m_DataPackets)
        slot.time = -1;
    // Clears the interpolators, so motion after a reset does not blend from an old pose.
    m_InterpolateOrientation.Reset();
    m_InterpolatePosition.Reset();

    // With these flags down, the zeroed values below are not marked as data.
    m_PackedPacketHeader.mbHasPositionData.m_Data = false;
    m_PackedPacketHeader.mbHasOrientationData.m_Data = false;
    m_PackedPacketHeader.mbHasControlData.m_Data = false;
    m_PositionState.mLength.m_Data = 0.0f;
    m_PositionState.mNormalisedPosition.m_Data = KoVector3(0.0f, 0.0f, 0.0f);
    m_OrientationState.mOrientation.m_Data = KoQuaternionConstants::g_ALLZERO;
    m_PackedControlData.mfLeftRight.m_Data = 0.0f;
    m_PackedControlData.mfUpDown.m_Data = 0.0f;
    m_PackedControlData.mfAccelerator.m_Data = 0.0f;
    m_PackedControlData.mfBrake.m_Data = 0.0f;
    m_PackedControlData.mbDoHorn.m_Data = false;
    m_PackedControlData.mbIsDrifting.m_Data = false;
    m_PackedControlData.mbInStunt.m_Data = false;
}

void Racer::NetworkCleanup() { RacerNetServices::Get().NetworkCleanup(*this); }

void Racer::UpdateNetwork()
{
    RacerNetServices::Get().UpdateNetwork(*this);
    // Comes second, so the direction follows whatever the network update changed.
    CalculateTravelDirection();
}
