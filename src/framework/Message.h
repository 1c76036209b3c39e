#pragma once

#include <cstdint>

#include "framework/MsgID.h"

class MessageReceiver;
class Racer;
namespace Viff::NavData {
struct NavTrackMarker;
}

// One queued notice. Records come from the bus's pools; the bus fills every
// field in MessageManager::Send, and a sender fills the extra field of the
// two larger kinds on the record Send returns (it is null until then).
struct Message {
    MsgID m_eType;
    uint32_t m_uiDeliveryFrame; // the bus step after which it is due
    void* m_pFrom;              // for information only; may be null
    MessageReceiver* m_pTo;     // null for a message delivered by group only
    uint32_t m_uiToGroups;      // receivers sharing a bit also get it; 0 for none
    Message* m_pNext;           // next in the queue
};

// MSG_RACER_COLLISION
struct Message_RacerCollision : Message {
    Racer* m_pHitByRacer;
};

// MSG_RACER_JUMP_ENCOUNTERED
struct Message_JumpEncountered : Message {
    Viff::NavData::NavTrackMarker* m_pNavTrackMarkerJump;
};
