#pragma once

#include <cstdint>

#include "foundation/bits/CompressCodec.h"
#include "foundation/bits/PackedFloat.h"
#include "foundation/bits/PackedUInt.h"
#include "foundation/bits/PackedVector3.h"

// The gadget states an item sends to the other consoles, one codec per
// kind of gadget, each with a buffer of its packed size. Most carry one
// flag; a single mine carries where it lies as its distance from the world
// origin (16 bits over 0 to 10,000 m) and the unit direction to it (32 bits).

struct PackedItemFlagState : CompressCodec<1> {
    PackedUInt<bool, 1, true> mbState;
    uint8_t mBuffer[1] = {};

    PackedItemFlagState() { AddElement(&mbState); }
};

struct PackedItem_Mine_Single : CompressCodec<2> {
    PackedFloat<float, 16, 0, 10000, true> mLength;
    PackedVector3<32, 2, true> mNormalisedPosition;
    uint8_t mBuffer[6] = {};

    PackedItem_Mine_Single()
    {
        AddElement(&mLength);
        AddElement(&mNormalisedPosition);
    }
};

using PackedItem_Bullit_Single = PackedItemFlagState;
using PackedItem_Bullit_3_Shot = PackedItemFlagState;
using PackedItem_Rocket_3_Shot = PackedItemFlagState;
using PackedItem_Rocket_Manual = PackedItemFlagState;
using PackedItem_Mine_3_Shot = PackedItemFlagState;
using PackedItem_Rainbow_Single = PackedItemFlagState;
using PackedItem_Dash_Single = PackedItemFlagState;
using PackedItem_Dash_3_Shot = PackedItemFlagState;
using PackedItem_Dash_Super = PackedItemFlagState;
using PackedItem_Super_Horn_Single = PackedItemFlagState;
using PackedItem_Shield = PackedItemFlagState;

// The twelve, in their fixed order.
struct ItemPackedStates {
    PackedItem_Bullit_Single m_PackedItem_Bullit_Single;
    PackedItem_Bullit_3_Shot m_PackedItem_Bullit_3_Shot;
    PackedItem_Rocket_3_Shot m_PackedItem_Rocket_3_Shot;
    PackedItem_Rocket_Manual m_PackedItem_Rocket_Manual;
    PackedItem_Mine_Single m_PackedItem_Mine_Single;
    PackedItem_Mine_3_Shot m_PackedItem_Mine_3_Shot;
    PackedItem_Rainbow_Single m_PackedItem_Rainbow_Single;
    PackedItem_Dash_Single m_PackedItem_Dash_Single;
    PackedItem_Dash_3_Shot m_PackedItem_Dash_3_Shot;
    PackedItem_Dash_Super m_PackedItem_Dash_Super;
    PackedItem_Super_Horn_Single m_PackedItem_Super_Horn_Single;
    PackedItem_Shield m_PackedItem_Shield;
};
