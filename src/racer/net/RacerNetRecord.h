#pragma once

#include <cstdint>

#include "foundation/bits/CompressCodec.h"
#include "foundation/bits/PackedFloat.h"
#include "foundation/bits/PackedQuaternion.h"
#include "foundation/bits/PackedUInt.h"
#include "foundation/bits/PackedVector3.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"

// The parts of a racer's state record as one console sends it to the others:
// a header saying which parts follow, then the position, the orientation
// and the controls, each a codec over its packed values with a buffer of
// its packed size. Members pack in declaration order.

struct PackedPacketHeader : CompressCodec<4> {
    PackedUInt<uint32_t, 5, true> muiPadding; // always 0
    PackedUInt<bool, 1, true> mbHasPositionData;
    PackedUInt<bool, 1, true> mbHasOrientationData;
    PackedUInt<bool, 1, true> mbHasControlData;
    uint8_t mPackedPacketHeaderDataBuffer[1] = {};

    PackedPacketHeader();
};

// The position as its distance from the world origin and the unit
// direction to it.
struct PackedPositionState : CompressCodec<2> {
    PackedFloat<float, 16, 0, 10000, true> mLength;
    PackedVector3<32, 2, true> mNormalisedPosition;
    uint8_t mPositionStateBuffer[6] = {};

    PackedPositionState();
};

struct PackedOrientationState : CompressCodec<1> {
    PackedQuaternion<32, 4, true> mOrientation;
    uint8_t mOrientationStateBuffer[4] = {};

    PackedOrientationState();
};

// On a remote racer: the controls last received.
struct PackedControlData : CompressCodec<7> {
    PackedFloat<float, 5, -1, 1, true> mfLeftRight;
    PackedFloat<float, 6, -1, 1, true> mfUpDown;
    PackedFloat<float, 3, 0, 1, true> mfAccelerator;
    PackedFloat<float, 2, 0, 1, true> mfBrake;
    PackedUInt<bool, 1, true> mbDoHorn;
    PackedUInt<bool, 1, true> mbIsDrifting;
    PackedUInt<bool, 1, true> mbInStunt;
    uint8_t mPackedControlDataBuffer[3] = {};

    PackedControlData();
};

// The work buffer in which a whole record is assembled or read: a
// racer-state message never holds more than its 2,048 bits.
struct PackedPlayerData {
    static constexpr uint32_t kSizePacketTempBuffer = 256;
    uint8_t mPacketTempBuffer[kSizePacketTempBuffer] = {};
};

struct RacerPacketOut {
    KoVector3 position{0.0f, 0.0f, 0.0f};
    KoQuaternion orientation = KoQuaternionConstants::g_IDENTITY;
};

// A received record, filed by its record number; time -1 marks a free slot.
struct PacketBuffer {
    int32_t time = -1;
    RacerPacketOut data;
};

// Where a remote racer is predicted to be at a network time.
struct Prediction {
    int32_t time = 0;
    KoVector3 position{0.0f, 0.0f, 0.0f};
    KoQuaternion orientation = KoQuaternionConstants::g_IDENTITY;
};
