/*
 * Registers the packed members of each record part with its codec, in declaration order; the
 * number of AddElement calls matches the CompressCodec argument, so a new member changes both.
 */
#include "racer/net/RacerNetRecord.h"

PackedPacketHeader::PackedPacketHeader()
{
    AddElement(&muiPadding);
    AddElement(&mbHasPositionData);
    AddElement(&mbHasOrientationData);
    AddElement(&mbHasControlData);
}

PackedPositionState::PackedPositionState()
{
    AddElement(&mLength);
    AddElement(&mNormalisedPosition);
}

PackedOrientationState::PackedOrientationState() { AddElement(&mOrientation); }

PackedControlData::PackedControlData()
{
    AddElement(&mfLeftRight);
    AddElement(&mfUpDown);
    AddElement(&mfAccelerator);
    AddElement(&mfBrake);
    AddElement(&mbDoHorn);
    AddElement(&mbIsDrifting);
    AddElement(&mbInStunt);
}
